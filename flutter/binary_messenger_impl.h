// BinaryMessenger over the engine's C messenger. Several of these may wrap
// the same engine messenger; the engine keeps, per channel, only the handler
// registered last through any of them. When the process records its session
// (session_recorder.h), every message delivered to a handler installed here
// is recorded, and so is each reply that is really sent.
#ifndef FLUTTER_BINARY_MESSENGER_IMPL_H_
#define FLUTTER_BINARY_MESSENGER_IMPL_H_

#include <map>
#include <memory>
#include <string>

#include "flutter/binary_messenger.h"
#include "flutter/flutter_windows.h"

namespace flutter {

class BinaryMessengerImpl : public BinaryMessenger {
 public:
  // `messenger` belongs to the engine and must outlive every delivery on the
  // channels this object installs handlers for. The first one made in the
  // process reads the recording setting (session_recorder.h). Platform thread.
  explicit BinaryMessengerImpl(FlutterDesktopMessengerRef messenger);
  // Drops the handler table without unregistering it from the engine: the
  // owner guarantees that no message arrives on those channels afterwards.
  ~BinaryMessengerImpl() override;

  BinaryMessengerImpl(const BinaryMessengerImpl&) = delete;
  BinaryMessengerImpl& operator=(const BinaryMessengerImpl&) = delete;

  void Send(const std::string& channel, const uint8_t* message, size_t message_size,
            ByteReply reply) const override;

  // The engine is handed the address of the channel's table entry;
  // replacing a handler keeps that entry, so the engine is handed the same
  // address again.
  void SetHandler(const std::string& channel, ByteHandler handler) override;

 private:
  // One channel's entry in the handler table; its address is the callback
  // data the engine holds for the channel.
  struct HandlerEntry {
    // The table's key: the incoming record's own channel pointer is not
    // part of the engine's contract, so a recording takes the name from here.
    std::string channel;
    // Shared, so that a delivery keeps the running handler alive when the
    // handler replaces or removes itself.
    std::shared_ptr<const ByteHandler> handler;
  };

  // The engine's callback for every channel; `user_data` is the channel's
  // HandlerEntry. Nothing the handler throws leaves it: the exception is
  // reported on standard error and the message, unless answered already, gets
  // an empty response.
  static void DispatchIncoming(FlutterDesktopMessengerRef messenger,
                               const FlutterDesktopMessage* message, void* user_data);

  FlutterDesktopMessengerRef messenger_;
  // Node-based: an entry never moves while it is registered, and replacing a
  // handler reuses its entry.
  std::map<std::string, HandlerEntry> handlers_;
};

}  // namespace flutter

#endif  // FLUTTER_BINARY_MESSENGER_IMPL_H_
