#include "firebase_core/pigeon_codec.h"

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/no_destructor.h"
#include "firebase_core/core_firebase_options.h"
#include "firebase_core/core_initialize_response.h"
#include "firebase_core/failure_text.h"

namespace firebase_core_windows {

namespace {

// Builds Record from the value that follows its tag, taking over what it can
// of that value; nothing, after printing one line that says why, when that
// value makes no such record.
template <typename Record>
std::optional<flutter::EncodableValue> DecodeRecord(const char* record_name,
                                                    flutter::EncodableValue contents) {
  try {
    return flutter::CustomValue(
        Record::FromValueList(std::move(std::get<flutter::ValueList>(contents))));
  } catch (const std::exception& failure) {
    std::cerr << "Unable to decode " << record_name << ": " << FailureText(failure) << std::endl;
    return std::nullopt;
  }
}

}  // namespace

const PigeonInternalCodecSerializer& PigeonInternalCodecSerializer::GetInstance() {
  // Never destroyed: the standard codec's table keeps this address for the
  // whole process, and code that runs during exit may still encode.
  static const base::NoDestructor<PigeonInternalCodecSerializer> instance;
  return *instance;
}

void PigeonInternalCodecSerializer::WriteValue(const flutter::EncodableValue& value,
                                               flutter::ByteStreamWriter* stream) const {
  if (const auto* custom = std::get_if<flutter::CustomValue>(&value)) {
    if (custom->Holds<CoreFirebaseOptions>()) {
      WriteOptions(custom->Get<CoreFirebaseOptions>(), stream);
      return;
    }
    if (custom->Holds<CoreInitializeResponse>()) {
      WriteResponse(custom->Get<CoreInitializeResponse>(), stream);
      return;
    }
  }
  flutter::StandardCodecSerializer::WriteValue(value, stream);
}

void PigeonInternalCodecSerializer::WriteOptions(const CoreFirebaseOptions& options,
                                                 flutter::ByteStreamWriter* stream) const {
  const std::string* entries[CoreFirebaseOptions::kEntryCount];
  size_t count = 0;
  options.VisitEntries([&entries, &count](const std::string* entry) { entries[count++] = entry; });
  stream->WriteByte(kCoreFirebaseOptionsTag);
  WriteStringList(entries, count, stream);
}

void PigeonInternalCodecSerializer::WriteResponse(const CoreInitializeResponse& response,
                                                  flutter::ByteStreamWriter* stream) const {
  stream->WriteByte(kCoreInitializeResponseTag);
  WriteListHeader(CoreInitializeResponse::kEntryCount, stream);
  WriteStringValue(response.name(), stream);
  WriteOptions(response.options(), stream);
  if (response.automaticDataCollectionEnabled()) {
    WriteValue(flutter::EncodableValue(*response.automaticDataCollectionEnabled()), stream);
  } else {
    WriteNullValue(stream);
  }
  WriteValue(flutter::EncodableValue(response.extras()), stream);
}

flutter::EncodableValue PigeonInternalCodecSerializer::ReadValueOfType(
    uint8_t type, flutter::ByteStreamReader* stream) const {
  std::optional<flutter::EncodableValue> record;
  switch (type) {
    case kCoreFirebaseOptionsTag:
      record = DecodeRecord<CoreFirebaseOptions>("CoreFirebaseOptions", ReadValue(stream));
      break;
    case kCoreInitializeResponseTag:
      record = DecodeRecord<CoreInitializeResponse>("CoreInitializeResponse", ReadValue(stream));
      break;
    default:
      return flutter::StandardCodecSerializer::ReadValueOfType(type, stream);
  }
  if (!record) {
    // Nothing of a half-read record may reach a handler: the whole message
    // decodes to nothing, which the channel answers with an empty response.
    MarkUndecodable(stream);
    return flutter::EncodableValue();
  }
  return std::move(*record);
}

const flutter::StandardMessageCodec& PluginCodec() {
  return flutter::StandardMessageCodec::GetInstance(&PigeonInternalCodecSerializer::GetInstance());
}

}  // namespace firebase_core_windows
