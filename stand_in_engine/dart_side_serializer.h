#ifndef STAND_IN_ENGINE_DART_SIDE_SERIALIZER_H_
#define STAND_IN_ENGINE_DART_SIDE_SERIALIZER_H_

// How the stand-in's Dart side reads and writes the core plugin's two records:
// like the Dart side itself, it knows them only as "a record with tag T and a
// list", without their fields. Any thread.

#include <cstdint>

#include "flutter/encodable_value.h"
#include "flutter/standard_codec_serializer.h"
#include "flutter/standard_message_codec.h"

namespace stand_in {

// The payload of an extension tag: the list written after the tag byte.
struct TaggedRecord {
  uint8_t tag = 0;
  flutter::ValueList entries;
};

constexpr uint8_t kOptionsTag = 129;   // the app options record
constexpr uint8_t kResponseTag = 130;  // the initialised-app record

// Writes a CustomValue holding a TaggedRecord of tag 129 or 130 as that tag
// and its list, and reads those tags back into one; everything else is the
// standard format. A tag 129 or 130 whose payload is not a list reads as null
// with one line on standard error.
class DartSideSerializer : public flutter::StandardCodecSerializer {
 public:
  // Process-lifetime singleton, never destroyed (codecs keep its address).
  static const DartSideSerializer& GetInstance();

  void WriteValue(const flutter::EncodableValue& value,
                  flutter::ByteStreamWriter* stream) const override;
  flutter::EncodableValue ReadValueOfType(uint8_t type,
                                          flutter::ByteStreamReader* stream) const override;
};

// The standard codec over DartSideSerializer.
const flutter::StandardMessageCodec& DartSideCodec();

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_DART_SIDE_SERIALIZER_H_
