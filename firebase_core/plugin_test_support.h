// Test support for the plugin: a fresh temporary working directory per test
// (where the configuration file is looked for), and a configuration file.
#ifndef FIREBASE_CORE_PLUGIN_TEST_SUPPORT_H_
#define FIREBASE_CORE_PLUGIN_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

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

// Runs each test in a new empty directory under the system's temporary
// folder and goes back afterwards.
class TemporaryWorkingDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::random_device random;
    directory_ = std::filesystem::temp_directory_path() /
                 ("corvane-plugin-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(directory_);
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  void WriteConfigurationFile(const char* name = "virore-services-desktop.json") {
    std::ofstream(directory_ / name) << kConfigurationJson;
  }

  std::filesystem::path directory_;

 private:
  std::filesystem::path previous_;
};

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_PLUGIN_TEST_SUPPORT_H_
