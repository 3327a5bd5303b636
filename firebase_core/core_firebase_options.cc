/*
 * Converts the options record to and from its positional list and compares two records. One table
 * of member pointers sets the order of the optional fields for writing, reading and comparing, so
 * these cannot drift apart; the four required fields are spelled out by hand in each path.
 */
#include "firebase_core/core_firebase_options.h"

#include <stdexcept>
#include <utility>
#include <variant>

namespace firebase_core_windows {

// Index i here is list entry i + 4, so swapping two lines changes the wire format. Leaving one out
// still compiles but ends the table with a null member pointer.
const CoreFirebaseOptions::OptionalField CoreFirebaseOptions::kOptionalFields[kEntryCount - 4] = {
    &CoreFirebaseOptions::extraOption4_,  &CoreFirebaseOptions::databaseUrl_,
    &CoreFirebaseOptions::storageBucket_, &CoreFirebaseOptions::extraOption7_,
    &CoreFirebaseOptions::trackingId_,    &CoreFirebaseOptions::extraOption9_,
    &CoreFirebaseOptions::extraOption10_, &CoreFirebaseOptions::extraOption11_,
    &CoreFirebaseOptions::extraOption12_, &CoreFirebaseOptions::extraOption13_,
};

CoreFirebaseOptions::CoreFirebaseOptions(std::string apiKey, std::string appId,
                                         std::string messagingSenderId, std::string projectId)
    : apiKey_(std::move(apiKey)),
      appId_(std::move(appId)),
      messagingSenderId_(std::move(messagingSenderId)),
      projectId_(std::move(projectId)) {}

flutter::ValueList CoreFirebaseOptions::ToValueList() const {
  flutter::ValueList list;
  list.reserve(kEntryCount);
  VisitEntries([&list](const std::string* entry) {
    list.push_back(entry ? flutter::EncodableValue(*entry) : flutter::EncodableValue());
  });
  return list;
}

CoreFirebaseOptions CoreFirebaseOptions::FromValueList(const flutter::ValueList& list) {
  // Checked up front so that no entry is read past the end of a short list.
  if (list.size() < kEntryCount) {
    throw std::out_of_range("options list too short");
  }
  CoreFirebaseOptions options(std::get<std::string>(list[0]), std::get<std::string>(list[1]),
                              std::get<std::string>(list[2]), std::get<std::string>(list[3]));
  for (std::size_t i = 0; i < kEntryCount - 4; ++i) {
    // For i = 1 this is list[5], stored in databaseUrl_; a null entry leaves the field absent, as
    // constructed.
    const flutter::EncodableValue& entry = list[4 + i];
    if (!entry.IsNull()) {
      options.*kOptionalFields[i] = std::get<std::string>(entry);
    }
  }
  return options;
}

bool operator==(const CoreFirebaseOptions& a, const CoreFirebaseOptions& b) {
  if (a.apiKey_ != b.apiKey_ || a.appId_ != b.appId_ ||
      a.messagingSenderId_ != b.messagingSenderId_ || a.projectId_ != b.projectId_) {
    return false;
  }
  for (CoreFirebaseOptions::OptionalField field : CoreFirebaseOptions::kOptionalFields) {
    // Compares presence as well as text: an absent field differs from a present empty string.
    if (a.*field != b.*field) return false;
  }
  return true;
}

}  // namespace firebase_core_windows
