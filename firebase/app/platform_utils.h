#ifndef FIREBASE_APP_PLATFORM_UTILS_H_
#define FIREBASE_APP_PLATFORM_UTILS_H_

// The user's local application-data folder and the conversions between the
// app core's UTF-8 strings and the platform's native wide strings (UTF-16 on
// Windows, UTF-32 elsewhere). These functions neither log nor throw; they
// report failure through the optional error string, are reentrant and may be
// called from any thread.

#include <cstddef>
#include <string>

namespace firebase {

// Returns the UTF-8 path of the folder `app_name` inside the local
// application-data folder (on Windows the known folder LocalAppData; elsewhere
// $XDG_DATA_HOME, or $HOME/.local/share when that is not set), creating it
// and every folder on the way. `app_name` may name nested folders with "/";
// empty components are skipped, backslashes are refused. The components are
// joined with "/". Returns "" on failure and then sets *error when given.
std::string AppDataDir(const char* app_name, std::string* error = nullptr);

// UTF-8 to native. Returns "" for empty input or when conversion fails.
// Ill-formed input is replaced by U+FFFD, never refused: on POSIX one for each
// maximal ill-formed subpart (unicode/utf_conversion.h), on Windows as the
// system's code-page conversion does.
std::wstring Utf8ToNative(const std::string& utf8);

// Native to UTF-8 for `count` characters at `chars`. Returns "" for a count
// of 0 (leaving *error untouched) or on failure (then setting *error when
// given). Unpaired surrogates, and on POSIX every unit that is not a Unicode
// scalar value, are replaced by U+FFFD.
std::string NativeToUtf8(const wchar_t* chars, std::size_t count, std::string* error = nullptr);
inline std::string NativeToUtf8(const std::wstring& native, std::string* error = nullptr) {
  return NativeToUtf8(native.data(), native.size(), error);
}

}  // namespace firebase

#endif  // FIREBASE_APP_PLATFORM_UTILS_H_
