#ifndef FLUTTER_STANDARD_MESSAGE_CODEC_H_
#define FLUTTER_STANDARD_MESSAGE_CODEC_H_

// The standard message codec: one EncodableValue per channel message, in the
// wire format of StandardCodecSerializer (or of an extension of it).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "flutter/encodable_value.h"
#include "flutter/message_codec.h"
#include "flutter/standard_codec_serializer.h"

namespace flutter {

class StandardMessageCodec : public MessageCodec<EncodableValue> {
 public:
  // The one codec for `serializer` (the default serializer when null). The
  // codecs live in a process-lifetime table, created on first use; neither
  // the table nor any codec is ever destroyed, so the returned reference
  // stays valid for the whole process. `serializer` must live as long as the
  // process too. Safe to call from any thread.
  static const StandardMessageCodec& GetInstance(
      const StandardCodecSerializer* serializer = nullptr);

  ~StandardMessageCodec() override = default;

 protected:
  // A null `bytes` decodes to null whatever `size`; anything else decodes to
  // the one value at the start of the range (bytes after it are ignored).
  // Returns null only when an extension of the serializer marked the message
  // undecodable (StandardCodecSerializer::MarkUndecodable); with the standard
  // serializer alone it never does.
  std::unique_ptr<EncodableValue> DecodeMessageInternal(const uint8_t* bytes,
                                                        size_t size) const override;
  std::unique_ptr<std::vector<uint8_t>> EncodeMessageInternal(
      const EncodableValue& message) const override;

 private:
  explicit StandardMessageCodec(const StandardCodecSerializer* serializer)
      : serializer_(serializer) {}

  const StandardCodecSerializer* serializer_;
};

}  // namespace flutter

#endif  // FLUTTER_STANDARD_MESSAGE_CODEC_H_
