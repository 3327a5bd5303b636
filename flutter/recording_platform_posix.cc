// POSIX side of the recorder's platform part: getenv and unsetenv, a file
// made with O_EXCL and mode 0600, write(2) and ftruncate(2).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "flutter/recording_platform.h"

namespace flutter {
namespace internal {
namespace {

class PosixRecordingFile : public RecordingFile {
 public:
  explicit PosixRecordingFile(int descriptor) : descriptor_(descriptor) {}
  ~PosixRecordingFile() override { close(descriptor_); }

  PosixRecordingFile(const PosixRecordingFile&) = delete;
  PosixRecordingFile& operator=(const PosixRecordingFile&) = delete;

  bool Append(std::string_view data, std::string* error) override {
    size_t written = 0;
    while (written < data.size()) {
      ssize_t result = write(descriptor_, data.data() + written, data.size() - written);
      if (result < 0 && errno == EINTR) continue;
      if (result <= 0) {
        *error = result < 0 ? std::strerror(errno) : "nothing was written";
        // A partial entry would make the file's last lines no step at all.
        if (written > 0 && ftruncate(descriptor_, length_) == 0) {
          lseek(descriptor_, length_, SEEK_SET);
        }
        return false;
      }
      written += static_cast<size_t>(result);
    }
    length_ += static_cast<off_t>(written);
    return true;
  }

 private:
  int descriptor_;
  off_t length_ = 0;  // the file's length after the last whole write
};

}  // namespace

bool TakeEnvironmentVariable(const char* name, std::string* value) {
  const char* found = getenv(name);
  if (found == nullptr) return false;
  *value = found;
  unsetenv(name);
  return true;
}

std::unique_ptr<RecordingFile> RecordingFile::CreateNew(const std::string& path,
                                                        std::string* error) {
  // O_EXCL: never an old file's mode, owner or links, and never through a
  // symbolic link put in its place.
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<PosixRecordingFile>(descriptor);
}

bool TEST_SetEnvironmentVariable(const char* name, const std::string& value) {
  return setenv(name, value.c_str(), 1) == 0;
}

std::string UtcTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[32] = "";
  if (gmtime_r(&now, &utc) != nullptr) {
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
  }
  return text;
}

}  // namespace internal
}  // namespace flutter
