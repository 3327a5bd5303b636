// Win32 side of the write blockers. Windows ignores the read-only mark on
// folders and a full disk cannot be faked from a test, so a write is refused
// through the store itself: marked read-only (which replacing may not
// overwrite; Wine run by root overwrites it, so that blocker checks itself
// first), or held open by another program that does not let it be deleted
// and so not replaced either.

#include <windows.h>

#include "firebase/app/heartbeat_write_blockers.h"
#include "firebase/app/platform_utils.h"
#include "firebase/app/shared_file.h"

namespace firebase {
namespace heartbeat {
namespace testing_support {
namespace {

bool SetReadOnly(const std::string& path, bool read_only) {
  const std::wstring native = Utf8ToNative(path);
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD changed = read_only ? (attributes | FILE_ATTRIBUTE_READONLY)
                                  : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  return SetFileAttributesW(native.c_str(), changed) != 0;
}

bool CreateEmptyFile(const std::string& path) {
  const HANDLE file = CreateFileW(Utf8ToNative(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Whether the store's way of replacing refuses a read-only target here;
// tried on a pair of files of its own beside the store.
bool ReadOnlyRefusesReplacing(const std::string& store_path) {
  const std::string target = store_path + ".probe-target";
  const std::string source = store_path + ".probe-source";
  const std::string aside = store_path + ".probe-aside";
  bool refused = false;
  if (CreateEmptyFile(target) && CreateEmptyFile(source) && SetReadOnly(target, true)) {
    refused = !RenameReplacing(source, target, aside);
  }
  SetReadOnly(target, false);
  DeleteFileW(Utf8ToNative(target).c_str());
  DeleteFileW(Utf8ToNative(source).c_str());
  DeleteFileW(Utf8ToNative(aside).c_str());
  return refused;
}

// The other program's handle on the store, while it holds one.
HANDLE g_holder = INVALID_HANDLE_VALUE;

}  // namespace

std::vector<WriteBlocker> WriteBlockers() {
  std::vector<WriteBlocker> blockers;
  blockers.push_back({"read-only store",
                      [](const std::string& store_path) {
                        return ReadOnlyRefusesReplacing(store_path) &&
                               SetReadOnly(store_path, true);
                      },
                      [](const std::string& store_path) { SetReadOnly(store_path, false); }});
  // Reading and writing are shared, deleting (and so replacing) is not.
  blockers.push_back({"store held open by a program that does not share deleting",
                      [](const std::string& store_path) {
                        g_holder = CreateFileW(Utf8ToNative(store_path).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                        return g_holder != INVALID_HANDLE_VALUE;
                      },
                      [](const std::string&) {
                        if (g_holder != INVALID_HANDLE_VALUE) CloseHandle(g_holder);
                        g_holder = INVALID_HANDLE_VALUE;
                      }});
  return blockers;
}

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase
