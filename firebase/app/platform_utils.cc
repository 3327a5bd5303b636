/*
 * Turns a name such as "a/b" into nested folders below the local application-data folder, checking
 * it before asking the platform for anything, so that a refused name creates nothing.
 */
#include "firebase/app/platform_utils.h"

#include <cstring>

#include "firebase/app/platform_utils_internal.h"

namespace firebase {

std::string AppDataDir(const char* app_name, std::string* error) {
  if (app_name == nullptr || app_name[0] == '\0') {
    if (error) *error = "AppDataDir failed: no app_name provided";
    return "";
  }
  const std::string name(app_name);
  if (name.find('\\') != std::string::npos) {
    if (error) {
      *error = "AppDataDir failed: app_name should not contain backward slashes";
    }
    return "";
  }

  std::wstring path;
  if (!internal::FindLocalAppDataFolder(&path, error)) return "";
  if (path.empty()) return "";

  // Each non-empty component between slashes is one folder level; the
  // separator written is always "/".
  std::string::size_type start = 0;
  // For "a//b/" the passes take "a", skip the empty piece at index 2, then take "b"; start becomes
  // 5, the size, and the loop ends.
  while (start < name.size()) {
    std::string::size_type end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end > start) {
      path += L'/';
      path += Utf8ToNative(name.substr(start, end - start));
      if (!internal::CreateDirectoryIfMissing(path, error)) return "";
    }
    start = end + 1;
  }
  return NativeToUtf8(path, error);
}

}  // namespace firebase
