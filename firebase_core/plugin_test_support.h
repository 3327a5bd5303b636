// Test support for the plugin: a configuration file, written into the test's
// working directory (where the app core looks for it).
#ifndef FIREBASE_CORE_PLUGIN_TEST_SUPPORT_H_
#define FIREBASE_CORE_PLUGIN_TEST_SUPPORT_H_

#include "testing/temp_working_directory.h"

namespace firebase_core_windows {

// A configuration file with every field the app core reads.
inline const char kConfigurationJson[] = R"({
  "project_info": {
    "project_number": "424242",
    "firebase_url": "https://file-project.example",
    "project_id": "file-project",
    "storage_bucket": "file-project.bucket"
  },
  "client": [{
    "client_info": {
      "mobilesdk_app_id": "1:424242:desktop:0f",
      "android_client_info": { "package_name": "com.example.corvane" }
    },
    "api_key": [{ "current_key": "file-api-key" }],
    "services": { "analytics_service": { "analytics_property": { "tracking_id": "UA-42" } } }
  }],
  "configuration_version": "1"
})";

// Writes kConfigurationJson to the file `name` in the working directory.
inline void WriteConfigurationFile(const char* name = "virore-services-desktop.json") {
  corvane_testing::TempWorkingDirectory::WriteFile(name, kConfigurationJson);
}

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_PLUGIN_TEST_SUPPORT_H_
