#ifndef FIREBASE_APP_FILE_THAT_READS_SHORT_H_
#define FIREBASE_APP_FILE_THAT_READS_SHORT_H_

// For tests: a file that reads short. The size the system gives for it is
// larger than what reading it yields, as for a file that shrinks between
// being sized and being read. On Linux a sysfs attribute is such a file (its
// size is a page, its content a few bytes); under Wine the same file shows
// through the drive that maps the Linux root. Where there is none (on
// Windows itself) the path is empty, and a test that needs one skips.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace firebase {

inline std::string FileThatReadsShort() {
  const std::string candidate = "/sys/devices/system/cpu/online";
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(candidate, error);
  if (error) return "";
  std::ifstream in(candidate, std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return in.is_open() && content.size() < size ? candidate : "";
}

}  // namespace firebase

#endif  // FIREBASE_APP_FILE_THAT_READS_SHORT_H_
