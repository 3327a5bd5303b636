// Win32 side of the shared file access. Every open goes through CreateFileW
// sharing reading, writing and deleting, and the handle becomes a C stream
// (_open_osfhandle, _fdopen), so that another copy of the program (or any
// program that shares deleting) may replace the file while this one has it
// open. Replacing tries a rename with POSIX semantics, then MoveFileExW and
// ReplaceFileW (shared_file_windows_internal.h says when and why).

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "firebase/app/platform_utils.h"
#include "firebase/app/shared_file.h"
#include "firebase/app/shared_file_windows_internal.h"

namespace firebase {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FILE_RENAME_INFO as the FileRenameInfoEx class takes it: a flags word in
// place of the older BOOLEAN. mingw-w64 declares that class (22 in
// FILE_INFO_BY_HANDLE_CLASS) only for later _WIN32_WINNT values, so the
// documented layout, class and flags are spelled out here.
struct RenameInfoEx {
  DWORD flags;
  HANDLE root_directory;
  DWORD file_name_length;  // in bytes, without the terminator
  WCHAR file_name[1];
};
static_assert(offsetof(RenameInfoEx, root_directory) == offsetof(FILE_RENAME_INFO, RootDirectory));
static_assert(offsetof(RenameInfoEx, file_name_length) ==
              offsetof(FILE_RENAME_INFO, FileNameLength));
static_assert(offsetof(RenameInfoEx, file_name) == offsetof(FILE_RENAME_INFO, FileName));
static_assert(sizeof(RenameInfoEx) == sizeof(FILE_RENAME_INFO));
// The classes up to 20 are declared; FileDispositionInfoEx (21) and
// FileRenameInfoEx (22) follow.
static_assert(FileIdExtdDirectoryRestartInfo == 20);
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

struct OpenParameters {
  DWORD access;
  DWORD disposition;
  int descriptor_flags;  // for _open_osfhandle; no _O_TEXT, so binary
  const char* stream_mode;
};

OpenParameters ParametersOf(SharedFileMode mode) {
  switch (mode) {
    case SharedFileMode::kRead:
      return {GENERIC_READ, OPEN_EXISTING, _O_RDONLY, "rb"};
    case SharedFileMode::kAppend:
      return {GENERIC_WRITE, OPEN_ALWAYS, _O_APPEND, "ab"};
    case SharedFileMode::kCreateNew:
      return {GENERIC_WRITE, CREATE_NEW, 0, "wb"};
  }
  return {GENERIC_READ, OPEN_EXISTING, _O_RDONLY, "rb"};
}

// The absolute form of `path`, with backslashes only; empty on failure.
std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return L"";
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return L"";
  full.resize(length);
  return full;
}

// Whether `error` is how a replacement is refused while others hold the file.
bool HeldElsewhere(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

namespace internal {

DWORD RenameWithPosixSemantics(const std::wstring& from, const std::wstring& to) {
  const std::wstring target = FullPath(to);
  if (target.empty()) return ERROR_INVALID_NAME;
  const HANDLE file = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  const std::size_t name_bytes = target.size() * sizeof(wchar_t);
  const std::size_t size = offsetof(RenameInfoEx, file_name) + name_bytes + sizeof(wchar_t);
  // Whole 64-bit words: aligned for the handle inside.
  std::vector<std::uint64_t> storage((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
  RenameInfoEx* info = reinterpret_cast<RenameInfoEx*>(storage.data());
  info->flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  info->root_directory = nullptr;
  info->file_name_length = static_cast<DWORD>(name_bytes);
  std::memcpy(reinterpret_cast<unsigned char*>(storage.data()) + offsetof(RenameInfoEx, file_name),
              target.c_str(), name_bytes + sizeof(wchar_t));
  const DWORD result =
      SetFileInformationByHandle(file, kFileRenameInfoEx, info, static_cast<DWORD>(size))
          ? ERROR_SUCCESS
          : GetLastError();
  CloseHandle(file);
  return result;
}

DWORD MoveReplacing(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? ERROR_SUCCESS
             : GetLastError();
}

DWORD ReplaceWithReplaceFile(const std::wstring& from, const std::wstring& to,
                             const std::wstring& aside) {
  const std::wstring target = FullPath(to);
  const std::wstring source = FullPath(from);
  const std::wstring backup = FullPath(aside);
  if (target.empty() || source.empty() || backup.empty()) return ERROR_INVALID_NAME;
  // ReplaceFileW renames the old file away, which every other handle must
  // allow by sharing deleting; ask first. A folder is refused here too (Wine
  // would move it away).
  const HANDLE probe = CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(probe);
  const DWORD result = ReplaceFileW(target.c_str(), source.c_str(), backup.c_str(),
                                    REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                    nullptr, nullptr)
                           ? ERROR_SUCCESS
                           : GetLastError();
  if (GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES &&
      (result == ERROR_SUCCESS || MoveFileExW(backup.c_str(), target.c_str(), 0) == 0)) {
    DeleteFileW(backup.c_str());
  }
  return result;
}

}  // namespace internal

SharedFile OpenSharedFile(const std::string& path, SharedFileMode mode) {
  const std::wstring native = Utf8ToNative(path);
  if (native.empty()) return nullptr;
  const OpenParameters how = ParametersOf(mode);
  const HANDLE file = CreateFileW(native.c_str(), how.access, kShareAll, nullptr, how.disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), how.descriptor_flags);
  if (descriptor == -1) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, how.stream_mode);
  if (stream == nullptr) _close(descriptor);  // closes the handle too
  return SharedFile(stream);
}

bool FlushSharedFileToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

bool RenameReplacing(const std::string& from, const std::string& to, const std::string& aside) {
  const std::wstring native_from = Utf8ToNative(from);
  const std::wstring native_to = Utf8ToNative(to);
  const std::wstring native_aside = Utf8ToNative(aside);
  if (native_from.empty() || native_to.empty() || native_aside.empty()) return false;
  // Refused before Windows 10 1607, on other file systems, by Wine, and while
  // a holder does not share deleting.
  if (internal::RenameWithPosixSemantics(native_from, native_to) == ERROR_SUCCESS) return true;
  DWORD delay = internal::kFirstReplaceRetryDelayMs;
  for (int attempt = 1;; ++attempt) {
    const DWORD moved = internal::MoveReplacing(native_from, native_to);
    if (moved == ERROR_SUCCESS) return true;
    if (!HeldElsewhere(moved)) return false;
    if (internal::ReplaceWithReplaceFile(native_from, native_to, native_aside) == ERROR_SUCCESS) {
      return true;
    }
    if (attempt == internal::kReplaceAttemptsWhileHeld) return false;
    Sleep(delay);
    delay *= 2;
  }
}

bool RemoveSharedFile(const std::string& path) {
  const std::wstring native = Utf8ToNative(path);
  return !native.empty() && DeleteFileW(native.c_str()) != 0;
}

std::vector<std::string> FilesOlderThan(const std::string& folder, std::chrono::seconds age) {
  std::vector<std::string> names;
  const std::wstring native = Utf8ToNative(folder);
  if (native.empty()) return names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW((native + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  const ULONGLONG now = Ticks(now_time);
  const ULONGLONG limit = static_cast<ULONGLONG>(age.count()) * 10000000ULL;  // 100 ns ticks
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    const ULONGLONG written = Ticks(found.ftLastWriteTime);
    if (now > written && now - written > limit) {
      names.push_back(NativeToUtf8(found.cFileName, std::wcslen(found.cFileName), nullptr));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace firebase
