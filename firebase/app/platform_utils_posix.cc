// POSIX side of the data-folder and text utilities. The data folder follows
// the XDG base-directory rule; the conversions are the shared ones between
// UTF-8 and UTF-32 wide text (unicode/utf_conversion.h), whose replacement
// rule is that of the Windows side's code-page conversion without flags.

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "firebase/app/platform_utils.h"
#include "firebase/app/platform_utils_internal.h"
#include "unicode/utf_conversion.h"

namespace firebase {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates `path` with every missing parent, as the XDG rule asks for the base
// folder. Returns the first folder that could not be created, or "".
std::string CreateWithParents(const std::string& path) {
  for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && !IsDirectory(prefix) && mkdir(prefix.c_str(), 0700) != 0 &&
        !(errno == EEXIST && IsDirectory(prefix))) {
      return prefix;
    }
    if (slash == std::string::npos) return "";
  }
}

}  // namespace

namespace internal {

bool FindLocalAppDataFolder(std::wstring* folder, std::string* error) {
  std::string base;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') {
    base = data_home;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
      if (error) {
        *error =
            "Failed to find the local application data directory "
            "(neither XDG_DATA_HOME nor HOME is set)";
      }
      return false;
    }
    base = std::string(home) + "/.local/share";
  }
  const std::string failed = CreateWithParents(base);
  if (!failed.empty()) {
    if (error) *error = "Could not create directory " + failed;
    return false;
  }
  *folder = Utf8ToNative(base);
  return true;
}

bool CreateDirectoryIfMissing(const std::wstring& path, std::string* error) {
  const std::string utf8 = NativeToUtf8(path);
  if (mkdir(utf8.c_str(), 0700) == 0) return true;
  std::string message = "Could not create directory " + utf8;
  if (errno == EEXIST) {
    struct stat info;
    if (stat(utf8.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return true;
      message += ": non-directory already exists";
    }
  }
  if (error) *error = message;
  return false;
}

}  // namespace internal

std::wstring Utf8ToNative(const std::string& utf8) { return unicode::Utf8ToWide(utf8); }

std::string NativeToUtf8(const wchar_t* chars, std::size_t count, std::string* error) {
  if (count == 0) return "";
  if (chars == nullptr) {
    if (error) *error = "NativeToUtf8 failed with code " + std::to_string(EINVAL);
    return "";
  }
  return unicode::WideToUtf8(std::wstring_view(chars, count));
}

}  // namespace firebase
