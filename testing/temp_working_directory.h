#ifndef TESTING_TEMP_WORKING_DIRECTORY_H_
#define TESTING_TEMP_WORKING_DIRECTORY_H_

// For tests: makes a fresh empty folder under the system's temporary folder
// the process's working directory for the object's lifetime, then restores
// the previous working directory and removes the folder with everything in
// it. A name that is taken already is never reused: another one is drawn.
// The working directory is process-wide: one at a time, on the test's thread.

#include <filesystem>
#include <string>

namespace corvane_testing {

class TempWorkingDirectory {
 public:
  TempWorkingDirectory();
  ~TempWorkingDirectory();

  TempWorkingDirectory(const TempWorkingDirectory&) = delete;
  TempWorkingDirectory& operator=(const TempWorkingDirectory&) = delete;

  // The folder.
  const std::filesystem::path& path() const { return path_; }

  // Writes `content` byte for byte to the file `name` (UTF-8, relative to the
  // working directory), replacing what was there.
  static void WriteFile(const std::string& name, const std::string& content);

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace corvane_testing

#endif  // TESTING_TEMP_WORKING_DIRECTORY_H_
