// CoreInitializeResponse: how the plugin describes one initialised app to the
// Dart side. Its list form, a wire contract read by position, is
//
//   0 name (string)   1 options (CoreFirebaseOptions, as a custom value)
//   2 automaticDataCollectionEnabled (boolean or null)   3 extras (map)
//
// A plain copyable value that owns its options; not synchronised.
#ifndef FIREBASE_CORE_CORE_INITIALIZE_RESPONSE_H_
#define FIREBASE_CORE_CORE_INITIALIZE_RESPONSE_H_

#include <cstddef>
#include <optional>
#include <string>

#include "firebase_core/core_firebase_options.h"
#include "flutter/encodable_value.h"

namespace firebase_core_windows {

class CoreInitializeResponse {
 public:
  // Number of entries in the list form.
  static constexpr std::size_t kEntryCount = 4;

  // automaticDataCollectionEnabled starts absent.
  CoreInitializeResponse(std::string name, CoreFirebaseOptions options, flutter::ValueMap extras);

  const std::string& name() const { return name_; }
  void setName(std::string value) { name_ = std::move(value); }
  const CoreFirebaseOptions& options() const { return options_; }
  void setOptions(CoreFirebaseOptions value) { options_ = std::move(value); }
  const std::optional<bool>& automaticDataCollectionEnabled() const {
    return automaticDataCollectionEnabled_;
  }
  void setAutomaticDataCollectionEnabled(std::optional<bool> value) {
    automaticDataCollectionEnabled_ = value;
  }
  const flutter::ValueMap& extras() const { return extras_; }
  void setExtras(flutter::ValueMap value) { extras_ = std::move(value); }

  // Exactly kEntryCount entries; the options go in as a CustomValue holding a
  // copy, so that the plugin's serializer writes them with their own tag.
  flutter::ValueList ToValueList() const;

  // Rebuilds the record from its list form; entries after the fourth are
  // ignored. Checks, in this order: the length (std::out_of_range when
  // shorter than kEntryCount), entry 3 a map and entry 1 a custom value
  // (std::bad_variant_access), the custom value holding a CoreFirebaseOptions
  // (std::bad_cast), entry 0 a string and entry 2 a boolean or null
  // (std::bad_variant_access). The entries are moved out of `list`: the
  // extras may hold a value of any size, and the decoder hands over a list
  // it no longer needs rather than hold the extras twice.
  static CoreInitializeResponse FromValueList(flutter::ValueList list);

 private:
  std::string name_;
  CoreFirebaseOptions options_;
  std::optional<bool> automaticDataCollectionEnabled_;
  flutter::ValueMap extras_;
};

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_CORE_INITIALIZE_RESPONSE_H_
