#ifndef FLUTTER_MESSAGE_CODEC_H_
#define FLUTTER_MESSAGE_CODEC_H_

// A codec between messages of type T and the bytes of one channel message.
// Implementations are immutable and may be used from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace flutter {

template <typename T>
class MessageCodec {
 public:
  virtual ~MessageCodec() = default;

  // The message held in [bytes, bytes + size), or null when the codec cannot
  // produce one. Never throws for malformed bytes; throws std::bad_alloc when
  // memory runs out.
  std::unique_ptr<T> DecodeMessage(const uint8_t* bytes, size_t size) const {
    return DecodeMessageInternal(bytes, size);
  }

  // The bytes of `message`, owned by the caller.
  std::unique_ptr<std::vector<uint8_t>> EncodeMessage(const T& message) const {
    return EncodeMessageInternal(message);
  }

 protected:
  MessageCodec() = default;
  MessageCodec(const MessageCodec&) = delete;
  MessageCodec& operator=(const MessageCodec&) = delete;

  virtual std::unique_ptr<T> DecodeMessageInternal(const uint8_t* bytes, size_t size) const = 0;
  virtual std::unique_ptr<std::vector<uint8_t>> EncodeMessageInternal(const T& message) const = 0;
};

}  // namespace flutter

#endif  // FLUTTER_MESSAGE_CODEC_H_
