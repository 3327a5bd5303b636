// The byte-level end of the platform channels: sends bytes on named channels
// and installs the handlers that receive and answer the Dart side's messages.
#ifndef FLUTTER_BINARY_MESSENGER_H_
#define FLUTTER_BINARY_MESSENGER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace flutter {

// Answers one message with (bytes, count); (null, 0) is a valid empty answer.
// The bytes are borrowed for the call. A reply given to a handler may be
// copied, kept and called later from any thread; every copy shares one answer,
// so only the first call through any of them is sent.
using ByteReply = std::function<void(const uint8_t* reply, size_t reply_size)>;

// Handles one incoming message: the bytes are valid for the call only.
using ByteHandler =
    std::function<void(const uint8_t* message, size_t message_size, ByteReply reply)>;

class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;

  // Sends `message` on `channel`. A non-empty `reply` is called once with the
  // Dart side's answer; it is dropped uncalled when the engine refuses the send.
  virtual void Send(const std::string& channel, const uint8_t* message, size_t message_size,
                    ByteReply reply) const = 0;

  // Installs `handler` for `channel`, replacing the one installed before; an
  // empty handler removes it. A handler may call this while it runs, for its
  // own channel too: it runs to its end with what it captured, and the next
  // message goes to the handler installed then (or to none). Platform thread
  // only.
  virtual void SetHandler(const std::string& channel, ByteHandler handler) = 0;
};

}  // namespace flutter

#endif  // FLUTTER_BINARY_MESSENGER_H_
