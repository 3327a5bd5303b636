#ifndef FIREBASE_APP_PLATFORM_UTILS_INTERNAL_H_
#define FIREBASE_APP_PLATFORM_UTILS_INTERNAL_H_

// The two platform steps under AppDataDir, implemented once per platform
// (platform_utils_windows.cc, platform_utils_posix.cc). Reentrant.

#include <string>

namespace firebase {
namespace internal {

// Finds the user's local application-data folder. Returns false and sets
// *error (when given) if it cannot be determined; an empty *folder with a
// true result means there is none.
bool FindLocalAppDataFolder(std::wstring* folder, std::string* error);

// Creates the directory `path`; an existing directory counts as success.
// On failure sets *error (when given) to "Could not create directory <path>",
// with ": non-directory already exists" when something else is in the way.
bool CreateDirectoryIfMissing(const std::wstring& path, std::string* error);

}  // namespace internal
}  // namespace firebase

#endif  // FIREBASE_APP_PLATFORM_UTILS_INTERNAL_H_
