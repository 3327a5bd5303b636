// The session recorder's platform part: taking its setting out of the
// environment, the recording's file, and the time of day for its first line.
// recording_platform_posix.cc and recording_platform_windows.cc implement it.
#ifndef FLUTTER_RECORDING_PLATFORM_H_
#define FLUTTER_RECORDING_PLATFORM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace flutter {
namespace internal {

// Reads the environment variable `name` into *value (UTF-8) and removes it
// from the process's environment, both the C runtime's copy and the one that
// processes started later inherit. Returns false, changing nothing, when it
// is not set. Call it before other threads read the environment.
bool TakeEnvironmentVariable(const char* name, std::string* value);

// A recording's file, open for writing at its end. Where the platform allows
// it, only the user running the program may read or write it: POSIX mode
// 0600; on Windows a protected access list that grants the current user
// alone. One caller at a time.
class RecordingFile {
 public:
  // Creates the file at `path` (UTF-8) anew; fails when anything is there
  // already. Returns null with *error on failure.
  static std::unique_ptr<RecordingFile> CreateNew(const std::string& path, std::string* error);

  virtual ~RecordingFile() = default;

  // Writes all of `data` at the end of the file in one go. On failure the
  // file is cut back to its length before the call (when the system lets it)
  // and false is returned with *error.
  virtual bool Append(std::string_view data, std::string* error) = 0;
};

// The current time in UTC as "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcTimestamp();

// For tests: sets the environment variable `name` to `value` (UTF-8) where
// TakeEnvironmentVariable reads it. Returns false on failure.
bool TEST_SetEnvironmentVariable(const char* name, const std::string& value);

}  // namespace internal
}  // namespace flutter

#endif  // FLUTTER_RECORDING_PLATFORM_H_
