// The core plugin's records for ValueGenerator (flutter/testing/
// generated_values.h): options whose optional fields are each absent, empty
// or set, or a response around such options with or without its flag and
// with generated extras. Header-only on the records' public interface, like
// the generator, so that a tool can compile it against older trees.
#ifndef FIREBASE_CORE_TESTING_GENERATED_RECORDS_H_
#define FIREBASE_CORE_TESTING_GENERATED_RECORDS_H_

#include <optional>
#include <string>
#include <utility>

#include "firebase_core/core_firebase_options.h"
#include "firebase_core/core_initialize_response.h"
#include "flutter/encodable_value.h"
#include "flutter/testing/generated_values.h"

namespace firebase_core_windows {
namespace codec_testing {

inline flutter::EncodableValue MakeRecord(flutter::codec_testing::ValueGenerator& generator) {
  std::string required[4];
  for (std::string& field : required) field = generator.Text();
  CoreFirebaseOptions options(required[0], required[1], required[2], required[3]);
  using Setter = void (CoreFirebaseOptions::*)(std::optional<std::string>);
  const Setter setters[] = {
      &CoreFirebaseOptions::setExtraOption4,  &CoreFirebaseOptions::setDatabaseUrl,
      &CoreFirebaseOptions::setStorageBucket, &CoreFirebaseOptions::setExtraOption7,
      &CoreFirebaseOptions::setTrackingId,    &CoreFirebaseOptions::setExtraOption9,
      &CoreFirebaseOptions::setExtraOption10, &CoreFirebaseOptions::setExtraOption11,
      &CoreFirebaseOptions::setExtraOption12, &CoreFirebaseOptions::setExtraOption13,
  };
  for (Setter set : setters) {
    switch (generator.Below(3)) {
      case 0:
        break;
      case 1:
        (options.*set)(std::string());
        break;
      default:
        (options.*set)(generator.Text());
    }
  }
  if (generator.OneIn(2)) return flutter::EncodableValue(flutter::CustomValue(options));
  std::string name = generator.Text();
  CoreInitializeResponse response(std::move(name), options, generator.Map(1));
  if (generator.OneIn(2)) response.setAutomaticDataCollectionEnabled(generator.OneIn(2));
  return flutter::EncodableValue(flutter::CustomValue(response));
}

}  // namespace codec_testing
}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_TESTING_GENERATED_RECORDS_H_
