// Win32 side of the shared file access: _wfsopen with _SH_DENYNO on the
// UTF-16 path, FlushFileBuffers, and a write-through replacing move.

#include <windows.h>
#include <io.h>
#include <share.h>

#include <cstdio>

#include "firebase/app/platform_utils.h"
#include "firebase/app/shared_file.h"

namespace firebase {
namespace {

const wchar_t* ModeText(SharedFileMode mode) {
  switch (mode) {
    case SharedFileMode::kRead:
      return L"rb";
    case SharedFileMode::kAppend:
      return L"ab";
    case SharedFileMode::kTruncate:
      return L"wb";
  }
  return L"rb";
}

}  // namespace

SharedFile OpenSharedFile(const std::string& path, SharedFileMode mode) {
  const std::wstring native = Utf8ToNative(path);
  if (native.empty()) return nullptr;
  return SharedFile(_wfsopen(native.c_str(), ModeText(mode), _SH_DENYNO));
}

bool FlushSharedFileToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  const std::wstring native_from = Utf8ToNative(from);
  const std::wstring native_to = Utf8ToNative(to);
  if (native_from.empty() || native_to.empty()) return false;
  return MoveFileExW(native_from.c_str(), native_to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveSharedFile(const std::string& path) {
  const std::wstring native = Utf8ToNative(path);
  return !native.empty() && DeleteFileW(native.c_str()) != 0;
}

}  // namespace firebase
