/*
 * Converts a response to and from a list read by position, so ToValueList, FromValueList and
 * kEntryCount have to change together.
 */
#include "firebase_core/core_initialize_response.h"

#include <stdexcept>
#include <utility>
#include <variant>

namespace firebase_core_windows {

CoreInitializeResponse::CoreInitializeResponse(std::string name, CoreFirebaseOptions options,
                                               flutter::ValueMap extras)
    : name_(std::move(name)), options_(std::move(options)), extras_(std::move(extras)) {}

flutter::ValueList CoreInitializeResponse::ToValueList() const {
  flutter::ValueList list;
  list.reserve(kEntryCount);
  list.emplace_back(name_);
  list.emplace_back(flutter::CustomValue(options_));
  // An absent flag still takes its place, as null; leaving it out would shift the extras from
  // index 3 to index 2.
  list.push_back(automaticDataCollectionEnabled_
                     ? flutter::EncodableValue(*automaticDataCollectionEnabled_)
                     : flutter::EncodableValue());
  list.emplace_back(extras_);
  return list;
}

CoreInitializeResponse CoreInitializeResponse::FromValueList(flutter::ValueList list) {
  if (list.size() < kEntryCount) {
    throw std::out_of_range("response list too short");
  }
  // These three lines only bind references, and their order decides which exception a list with
  // several bad entries raises: four nulls fail here, on entry 3. Nothing is moved until entry 2
  // has passed as well.
  auto& extras = std::get<flutter::ValueMap>(list[3]);
  auto& options = std::get<flutter::CustomValue>(list[1]).Get<CoreFirebaseOptions>();
  auto& name = std::get<std::string>(list[0]);
  std::optional<bool> flag;
  if (!list[2].IsNull()) {
    flag = std::get<bool>(list[2]);
  }
  CoreInitializeResponse response(std::move(name), std::move(options), std::move(extras));
  response.setAutomaticDataCollectionEnabled(flag);
  return response;
}

}  // namespace firebase_core_windows
