// POSIX side of the data-folder and text utilities. The data folder follows
// the XDG base-directory rule; conversions give the results of the Windows
// code-page conversion without flags: malformed UTF-8 (overlong forms,
// surrogates, values past U+10FFFF, truncated sequences) becomes one U+FFFD
// per maximal ill-formed subsequence, and code units that are not Unicode
// scalar values become U+FFFD in UTF-8.

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "firebase/app/platform_utils.h"
#include "firebase/app/platform_utils_internal.h"

namespace firebase {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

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

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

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
        *error = "Failed to find the local application data directory "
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

std::wstring Utf8ToNative(const std::string& utf8) {
  std::wstring native;
  native.reserve(utf8.size());
  const std::size_t size = utf8.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      native += static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte; the
    // narrowed ranges exclude overlong forms, surrogates and values past
    // U+10FFFF.
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      native += kReplacement;
      ++i;
      continue;
    }
    char32_t code = lead & (0xFF >> (length + 1));
    std::size_t next = i + 1;
    bool complete = true;
    for (int k = 1; k < length; ++k, ++next) {
      const unsigned char byte =
          next < size ? static_cast<unsigned char>(utf8[next]) : 0;
      const bool valid = next < size &&
                         (k == 1 ? byte >= low && byte <= high : IsContinuation(byte));
      if (!valid) {
        complete = false;
        break;
      }
      code = (code << 6) | (byte & 0x3F);
    }
    native += complete ? static_cast<wchar_t>(code) : kReplacement;
    i = next;
  }
  return native;
}

std::string NativeToUtf8(const wchar_t* chars, std::size_t count, std::string* error) {
  if (count == 0) return "";
  if (chars == nullptr) {
    if (error) *error = "NativeToUtf8 failed with code " + std::to_string(EINVAL);
    return "";
  }
  std::string utf8;
  utf8.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char32_t code = static_cast<char32_t>(chars[i]);
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) code = kReplacement;
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (code >> 18));
      utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

}  // namespace firebase
