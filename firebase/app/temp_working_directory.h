#ifndef FIREBASE_APP_TEMP_WORKING_DIRECTORY_H_
#define FIREBASE_APP_TEMP_WORKING_DIRECTORY_H_

// For tests: makes a fresh empty folder under the system's temporary folder
// the process's working directory for the object's lifetime, then restores
// the previous working directory and removes the folder. The working
// directory is process-wide: one at a time, on the test's thread.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace firebase {

class TempWorkingDirectory {
 public:
  TempWorkingDirectory() : previous_(std::filesystem::current_path()) {
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() /
              ("corvane-test-" + std::to_string(random()) + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
    std::filesystem::current_path(path_);
  }

  ~TempWorkingDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  TempWorkingDirectory(const TempWorkingDirectory&) = delete;
  TempWorkingDirectory& operator=(const TempWorkingDirectory&) = delete;

  // Writes `content` byte for byte to the file `name` (UTF-8) inside the
  // working directory.
  static void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(std::filesystem::u8path(name), std::ios::binary | std::ios::trunc) << content;
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_TEMP_WORKING_DIRECTORY_H_
