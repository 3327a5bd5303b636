#include "flutter/message_channel.h"

#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace flutter {

MessageChannel::MessageChannel(BinaryMessenger* messenger, std::string name,
                               const MessageCodec<EncodableValue>* codec)
    : messenger_(messenger), name_(std::move(name)), codec_(codec) {}

void MessageChannel::SetValueHandler(ValueHandler handler) const {
  if (!handler) {
    messenger_->SetHandler(name_, nullptr);
    return;
  }
  const MessageCodec<EncodableValue>* codec = codec_;
  std::string name = name_;
  messenger_->SetHandler(
      name_, [handler = std::move(handler), codec, name = std::move(name)](
                 const uint8_t* message, size_t message_size, ByteReply byte_reply) {
        std::unique_ptr<EncodableValue> value = codec->DecodeMessage(message, message_size);
        if (!value) {
          std::cerr << "Unable to decode message on channel " << name << std::endl;
          byte_reply(nullptr, 0);
          return;
        }
        ValueReply reply = [byte_reply = std::move(byte_reply), codec](const EncodableValue& answer) {
          std::unique_ptr<std::vector<uint8_t>> bytes = codec->EncodeMessage(answer);
          byte_reply(bytes->data(), bytes->size());
        };
        handler(*value, reply);
      });
}

}  // namespace flutter
