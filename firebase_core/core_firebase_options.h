// CoreFirebaseOptions: the options of one Firebase app as the Dart side sends
// and receives them. Fourteen UTF-8 strings; the first four always present,
// the other ten optional, where a present empty string is distinct from an
// absent field. The entry order of ToValueList / FromValueList is a wire
// contract with the Dart side, which reads the list by position:
//
//   0 apiKey   1 appId   2 messagingSenderId   3 projectId
//   4 extraOption4   5 databaseUrl   6 storageBucket   7 extraOption7
//   8 trackingId   9..13 extraOption9 .. extraOption13
//
// A plain copyable value; not synchronised.
#ifndef FIREBASE_CORE_CORE_FIREBASE_OPTIONS_H_
#define FIREBASE_CORE_CORE_FIREBASE_OPTIONS_H_

#include <cstddef>
#include <optional>
#include <string>

#include "flutter/encodable_value.h"

namespace firebase_core_windows {

class CoreFirebaseOptions {
 public:
  // Number of entries in the list form.
  static constexpr std::size_t kEntryCount = 14;

  // The required fields; every optional field starts absent.
  CoreFirebaseOptions(std::string apiKey, std::string appId, std::string messagingSenderId,
                      std::string projectId);

  const std::string& apiKey() const { return apiKey_; }
  void setApiKey(std::string value) { apiKey_ = std::move(value); }
  const std::string& appId() const { return appId_; }
  void setAppId(std::string value) { appId_ = std::move(value); }
  const std::string& messagingSenderId() const { return messagingSenderId_; }
  void setMessagingSenderId(std::string value) { messagingSenderId_ = std::move(value); }
  const std::string& projectId() const { return projectId_; }
  void setProjectId(std::string value) { projectId_ = std::move(value); }

  // Optional fields: the getter yields the string or nothing; setting nothing
  // clears the field.
  const std::optional<std::string>& extraOption4() const { return extraOption4_; }
  void setExtraOption4(std::optional<std::string> value) { extraOption4_ = std::move(value); }
  const std::optional<std::string>& databaseUrl() const { return databaseUrl_; }
  void setDatabaseUrl(std::optional<std::string> value) { databaseUrl_ = std::move(value); }
  const std::optional<std::string>& storageBucket() const { return storageBucket_; }
  void setStorageBucket(std::optional<std::string> value) { storageBucket_ = std::move(value); }
  const std::optional<std::string>& extraOption7() const { return extraOption7_; }
  void setExtraOption7(std::optional<std::string> value) { extraOption7_ = std::move(value); }
  const std::optional<std::string>& trackingId() const { return trackingId_; }
  void setTrackingId(std::optional<std::string> value) { trackingId_ = std::move(value); }
  const std::optional<std::string>& extraOption9() const { return extraOption9_; }
  void setExtraOption9(std::optional<std::string> value) { extraOption9_ = std::move(value); }
  const std::optional<std::string>& extraOption10() const { return extraOption10_; }
  void setExtraOption10(std::optional<std::string> value) { extraOption10_ = std::move(value); }
  const std::optional<std::string>& extraOption11() const { return extraOption11_; }
  void setExtraOption11(std::optional<std::string> value) { extraOption11_ = std::move(value); }
  const std::optional<std::string>& extraOption12() const { return extraOption12_; }
  void setExtraOption12(std::optional<std::string> value) { extraOption12_ = std::move(value); }
  const std::optional<std::string>& extraOption13() const { return extraOption13_; }
  void setExtraOption13(std::optional<std::string> value) { extraOption13_ = std::move(value); }

  // Exactly kEntryCount entries: strings for the required fields, a string or
  // null for each optional one.
  flutter::ValueList ToValueList() const;

  // Calls visit(const std::string* entry) for each entry in list order; the
  // pointer is null for an absent optional field. ToValueList and the
  // plugin's codec, which writes the record without building its list, both
  // lay the record out through it.
  template <typename Visit>
  void VisitEntries(Visit&& visit) const {
    visit(&apiKey_);
    visit(&appId_);
    visit(&messagingSenderId_);
    visit(&projectId_);
    for (OptionalField field : kOptionalFields) {
      const std::optional<std::string>& value = this->*field;
      visit(value ? &*value : nullptr);
    }
  }

  // Rebuilds the record from its list form; entries after the fourteenth are
  // ignored. Throws std::out_of_range for a list shorter than kEntryCount and
  // std::bad_variant_access for a required entry that is not a string or an
  // optional entry that is neither a string nor null. The caller (the codec
  // extension) turns either into a decoding failure.
  static CoreFirebaseOptions FromValueList(const flutter::ValueList& list);

  friend bool operator==(const CoreFirebaseOptions& a, const CoreFirebaseOptions& b);
  friend bool operator!=(const CoreFirebaseOptions& a, const CoreFirebaseOptions& b) {
    return !(a == b);
  }

 private:
  using OptionalField = std::optional<std::string> CoreFirebaseOptions::*;
  // The optional fields in wire order, entries 4 to 13.
  static const OptionalField kOptionalFields[kEntryCount - 4];

  std::string apiKey_;
  std::string appId_;
  std::string messagingSenderId_;
  std::string projectId_;
  std::optional<std::string> extraOption4_;
  std::optional<std::string> databaseUrl_;
  std::optional<std::string> storageBucket_;
  std::optional<std::string> extraOption7_;
  std::optional<std::string> trackingId_;
  std::optional<std::string> extraOption9_;
  std::optional<std::string> extraOption10_;
  std::optional<std::string> extraOption11_;
  std::optional<std::string> extraOption12_;
  std::optional<std::string> extraOption13_;
};

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_CORE_FIREBASE_OPTIONS_H_
