// Win32 side of the data-folder and text utilities: the shell's known folder,
// CreateDirectoryW, and code-page conversion with CP_UTF8 and no flags
// (malformed input becomes U+FFFD).

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <climits>
#include <string>
#include <vector>

#include "firebase/app/platform_utils.h"
#include "firebase/app/platform_utils_internal.h"

namespace firebase {
namespace internal {

bool FindLocalAppDataFolder(std::wstring* folder, std::string* error) {
  PWSTR known = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known);
  if (FAILED(result)) {
    // The shell leaves freeing this buffer to the caller even when the call fails; CoTaskMemFree
    // accepts null.
    CoTaskMemFree(known);
    if (error) {
      *error = "Failed to find the local application data directory (error code: " +
               std::to_string(static_cast<long>(result)) + ")";
    }
    return false;
  }
  // The text is copied before the shell's buffer is released on the next line.
  folder->assign(known != nullptr ? known : L"");
  CoTaskMemFree(known);
  return true;
}

bool CreateDirectoryIfMissing(const std::wstring& path, std::string* error) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  std::string message;
  // Read straight after the failed call, before another Win32 call can replace the code.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // The same code is reported for a file and for a folder, so the attributes decide. If they
    // cannot be read, the call still fails, but the message does not claim that a non-directory is
    // there.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return true;
    }
    message = "Could not create directory " + NativeToUtf8(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      message += ": non-directory already exists";
    }
  } else {
    message = "Could not create directory " + NativeToUtf8(path);
  }
  if (error) *error = message;
  return false;
}

}  // namespace internal

// Converts in two calls, the first measuring and the second writing. The Win32 call takes its
// lengths as int, hence the upper limit. For C3 A9 (one accented letter) length is 2, needed is 1,
// the buffer has 2 elements and written is 1.
std::wstring Utf8ToNative(const std::string& utf8) {
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) return L"";
  const int length = static_cast<int>(utf8.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (needed <= 0) return L"";
  // The extra zeroed element is offered to the second call too, so output longer than measured
  // shows up as written > needed or a non-zero last element, and is rejected instead of being
  // returned.
  std::vector<wchar_t> buffer(static_cast<std::size_t>(needed) + 1, L'\0');
  const int written =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, buffer.data(), needed + 1);
  if (written <= 0 || written > needed || buffer[needed] != L'\0') return L"";
  return std::wstring(buffer.data(), static_cast<std::size_t>(written));
}

std::string NativeToUtf8(const wchar_t* chars, std::size_t count, std::string* error) {
  if (count == 0) return "";
  if (chars == nullptr || count > static_cast<std::size_t>(INT_MAX)) {
    if (error) {
      *error = "NativeToUtf8 failed with code " + std::to_string(ERROR_INVALID_PARAMETER);
    }
    return "";
  }
  const int length = static_cast<int>(count);
  // The last two arguments, default character and used-default flag, must be null for CP_UTF8; the
  // call fails otherwise.
  const int needed = WideCharToMultiByte(CP_UTF8, 0, chars, length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    if (error) *error = "NativeToUtf8 failed with code " + std::to_string(GetLastError());
    return "";
  }
  std::vector<char> buffer(static_cast<std::size_t>(needed) + 1, '\0');
  const int written =
      WideCharToMultiByte(CP_UTF8, 0, chars, length, buffer.data(), needed + 1, nullptr, nullptr);
  // Same check as in Utf8ToNative. The message gives the returned count, since a count that
  // disagrees with the measurement need not come with an error code.
  if (written <= 0 || written > needed || buffer[needed] != '\0') {
    if (error) {
      *error = "NativeToUtf8 failed: WideCharToMultiByte returned " + std::to_string(written);
    }
    return "";
  }
  return std::string(buffer.data(), static_cast<std::size_t>(written));
}

}  // namespace firebase
