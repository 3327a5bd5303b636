/*
 * Teaches the standard message codec two extra tags. A record is written as its tag byte followed
 * by its list as an ordinary value, and read back by wrapping that list with the tag that
 * introduced it.
 */
#include "stand_in_engine/dart_side_serializer.h"

#include <cstdio>

#include "base/no_destructor.h"

namespace stand_in {

const DartSideSerializer& DartSideSerializer::GetInstance() {
  static const base::NoDestructor<DartSideSerializer> instance;
  return *instance;
}

void DartSideSerializer::WriteValue(const flutter::EncodableValue& value,
                                    flutter::ByteStreamWriter* stream) const {
  if (const auto* custom = std::get_if<flutter::CustomValue>(&value)) {
    if (custom->Holds<TaggedRecord>()) {
      const TaggedRecord& record = custom->Get<TaggedRecord>();
      // A record with another tag goes to the base class, as any other custom value does.
      if (record.tag == kOptionsTag || record.tag == kResponseTag) {
        stream->WriteByte(record.tag);
        WriteValue(flutter::EncodableValue(record.entries), stream);
        return;
      }
    }
  }
  StandardCodecSerializer::WriteValue(value, stream);
}

flutter::EncodableValue DartSideSerializer::ReadValueOfType(
    uint8_t type, flutter::ByteStreamReader* stream) const {
  if (type != kOptionsTag && type != kResponseTag) {
    return StandardCodecSerializer::ReadValueOfType(type, stream);
  }
  // Reads the whole payload before checking its type, so the stream stands after it and later
  // values can still be read when it is not a list.
  flutter::EncodableValue payload = ReadValue(stream);
  auto* entries = std::get_if<flutter::ValueList>(&payload);
  if (entries == nullptr) {
    std::fprintf(stderr, "stand-in Dart side: tag %d is not followed by a list\n", type);
    return flutter::EncodableValue();
  }
  return flutter::EncodableValue(flutter::CustomValue(TaggedRecord{type, std::move(*entries)}));
}

const flutter::StandardMessageCodec& DartSideCodec() {
  return flutter::StandardMessageCodec::GetInstance(&DartSideSerializer::GetInstance());
}

}  // namespace stand_in
