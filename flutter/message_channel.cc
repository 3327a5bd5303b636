/*
 * Wraps a typed handler in a byte handler for the messenger. Each message is decoded, passed to
 * the typed handler with a reply function, and the answer is encoded and sent through the
 * messenger's byte reply. A failure in either direction ends in an empty response.
 */
#include "flutter/message_channel.h"

#include <exception>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace flutter {

namespace {
void ReportUnencodableReply(const char* what) {
  std::cerr << "Unable to encode reply message: " << what << "; sent an empty response instead"
            << std::endl;
}
}  // namespace

MessageChannel::MessageChannel(BinaryMessenger* messenger, std::string name,
                               const MessageCodec<EncodableValue>* codec)
    : messenger_(messenger), name_(std::move(name)), codec_(codec) {}

void MessageChannel::SetValueHandler(ValueHandler handler) const {
  // An empty handler must be caught here: wrapped in the lambda below it would look installed, and
  // calling it would throw.
  if (!handler) {
    messenger_->SetHandler(name_, nullptr);
    return;
  }
  const MessageCodec<EncodableValue>* codec = codec_;
  std::string name = name_;
  // Captures copies of the codec pointer and name, not `this`, because the lambda can outlive the
  // channel.
  messenger_->SetHandler(name_, [handler = std::move(handler), codec, name = std::move(name)](
                                    const uint8_t* message, size_t message_size,
                                    ByteReply byte_reply) {
    std::unique_ptr<EncodableValue> value;
    try {
      value = codec->DecodeMessage(message, message_size);
    } catch (...) {
      // Memory ran out (or the codec failed otherwise): as undecodable.
    }
    if (!value) {
      std::cerr << "Unable to decode message on channel " << name << std::endl;
      byte_reply(nullptr, 0);
      return;
    }
    // byte_reply is moved away here, so the undecodable branch has to answer before this point.
    ValueReply reply = [byte_reply = std::move(byte_reply), codec](const EncodableValue& answer) {
      // The reply may run on any thread, where an exception would end the
      // process; the Dart side gets an empty response instead.
      std::unique_ptr<std::vector<uint8_t>> bytes;
      try {
        bytes = codec->EncodeMessage(answer);
      } catch (const std::exception& failure) {
        ReportUnencodableReply(failure.what());
      } catch (...) {
        ReportUnencodableReply("unknown exception");
      }
      if (bytes == nullptr) {
        byte_reply(nullptr, 0);
        return;
      }
      byte_reply(bytes->data(), bytes->size());
    };
    handler(*value, reply);
  });
}

}  // namespace flutter
