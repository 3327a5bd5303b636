/*
 * Completes the three required identifiers of an option set from the default configuration and
 * reports whether all of them are present.
 */
#include "firebase/app/app_options.h"

#include "firebase/app/config_file.h"
#include "firebase/app/log.h"

namespace firebase {

bool AppOptions::PopulateMissingFromDefaults() {
  if (app_id_.empty() || api_key_.empty() || project_id_.empty()) {
    AppOptions defaults;
    if (LoadDefaultOptions(&defaults)) {
      if (app_id_.empty()) app_id_ = defaults.app_id_;
      if (api_key_.empty()) api_key_ = defaults.api_key_;
      if (project_id_.empty()) project_id_ = defaults.project_id_;
    } else {
      LogError("Failed to load default options when attempting to populate missing fields");
    }
  }
  // Reached after a failed load too, so that case logs both errors before returning false.
  if (app_id_.empty() || api_key_.empty() || project_id_.empty()) {
    LogError("App ID, API key, and Project ID must be specified in App options.");
    return false;
  }
  return true;
}

}  // namespace firebase
