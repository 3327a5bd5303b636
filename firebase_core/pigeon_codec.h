// The codec of every channel of the core plugin: the standard message codec
// extended by two records of the plugin's own.
//
//   tag 129 (0x81)  CoreFirebaseOptions     followed by its 14-entry list
//   tag 130 (0x82)  CoreInitializeResponse  followed by its 4-entry list,
//                                           whose entry 1 is again tag 129
//
// Records travel inside EncodableValues as CustomValues holding the record.
// A tag 129 or 130 whose contents do not make a record (not a list, too
// short, an entry of the wrong kind) prints one line on standard error and
// makes the whole message undecodable: DecodeMessage returns null and the
// channel answers with an empty response; no handler runs.
#ifndef FIREBASE_CORE_PIGEON_CODEC_H_
#define FIREBASE_CORE_PIGEON_CODEC_H_

#include <cstdint>

#include "flutter/byte_streams.h"
#include "flutter/encodable_value.h"
#include "flutter/standard_codec_serializer.h"
#include "flutter/standard_message_codec.h"

namespace firebase_core_windows {

class CoreFirebaseOptions;
class CoreInitializeResponse;

class PigeonInternalCodecSerializer : public flutter::StandardCodecSerializer {
 public:
  static constexpr uint8_t kCoreFirebaseOptionsTag = 129;
  static constexpr uint8_t kCoreInitializeResponseTag = 130;

  // The process-wide instance, created on first use (thread-safe) and never
  // destroyed, like the codec that holds its address. Stateless; any thread
  // may use it.
  static const PigeonInternalCodecSerializer& GetInstance();

  PigeonInternalCodecSerializer() = default;
  ~PigeonInternalCodecSerializer() override = default;

  // The two records get their own tags; every other value, a CustomValue of
  // any other type included, is written by the standard serializer.
  void WriteValue(const flutter::EncodableValue& value,
                  flutter::ByteStreamWriter* stream) const override;

  // Tags 129 and 130 decode into CustomValues of the records; every other tag
  // decodes as with the standard serializer.
  flutter::EncodableValue ReadValueOfType(uint8_t type,
                                          flutter::ByteStreamReader* stream) const override;

 private:
  // Each record's tag and then the bytes of its list form, written field by
  // field straight from the record, without building the list; the extras
  // map of a response goes through WriteValue.
  void WriteOptions(const CoreFirebaseOptions& options, flutter::ByteStreamWriter* stream) const;
  void WriteResponse(const CoreInitializeResponse& response,
                     flutter::ByteStreamWriter* stream) const;
};

// The plugin's codec: StandardMessageCodec::GetInstance over the serializer's
// process-wide instance. Every call returns the same codec object, which
// lives as long as the process. Any thread.
const flutter::StandardMessageCodec& PluginCodec();

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_PIGEON_CODEC_H_
