// A typed channel: turns a channel's bytes into EncodableValues and back with
// a codec, on top of a BinaryMessenger.
#ifndef FLUTTER_MESSAGE_CHANNEL_H_
#define FLUTTER_MESSAGE_CHANNEL_H_

#include <functional>
#include <string>

#include "flutter/binary_messenger.h"
#include "flutter/encodable_value.h"
#include "flutter/message_codec.h"

namespace flutter {

// Answers one typed message. May be copied, kept and called later from any
// thread; only the first answer through any copy is sent. Never throws: an
// answer that cannot be encoded (memory ran out) is reported on standard
// error and sent as an empty response.
using ValueReply = std::function<void(const EncodableValue& reply)>;

// Handles one typed message. `message` lives until the handler returns; a
// handler that answers later keeps its own copies of what it needs.
using ValueHandler = std::function<void(const EncodableValue& message, const ValueReply& reply)>;

class MessageChannel {
 public:
  // Neither `messenger` nor `codec` is owned; both must outlive every message
  // delivered to a handler installed through this channel. The channel object
  // itself may go at once: the handler stays installed in the messenger.
  MessageChannel(BinaryMessenger* messenger, std::string name,
                 const MessageCodec<EncodableValue>* codec);

  // Installs `handler` for this channel's messages (replacing any earlier
  // one); an empty handler removes it. A message the codec cannot decode, or
  // runs out of memory decoding, is reported on standard error and answered
  // with an empty response. As with BinaryMessenger::SetHandler, a handler may
  // replace or remove its own channel's handler while it runs. Platform thread
  // only.
  void SetValueHandler(ValueHandler handler) const;

 private:
  BinaryMessenger* messenger_;
  std::string name_;
  const MessageCodec<EncodableValue>* codec_;
};

}  // namespace flutter

#endif  // FLUTTER_MESSAGE_CHANNEL_H_
