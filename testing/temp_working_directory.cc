/*
 * Switches the process into a randomly named new folder and back; previous_ is read before the
 * switch, so the destructor knows where to return.
 */
#include "testing/temp_working_directory.h"

#include <fstream>
#include <random>

namespace corvane_testing {

TempWorkingDirectory::TempWorkingDirectory() : previous_(std::filesystem::current_path()) {
  std::random_device random;
  do {
    path_ = std::filesystem::temp_directory_path() /
            ("corvane-test-" + std::to_string(random()) + std::to_string(random()));
  } while (!std::filesystem::create_directory(path_));
  std::filesystem::current_path(path_);
}

TempWorkingDirectory::~TempWorkingDirectory() {
  // Goes first, since Windows does not remove a process's current directory.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempWorkingDirectory::WriteFile(const std::string& name, const std::string& content) {
  // Binary mode keeps "\n" from becoming "\r\n" on Windows.
  std::ofstream(std::filesystem::u8path(name), std::ios::binary | std::ios::trunc) << content;
}

}  // namespace corvane_testing
