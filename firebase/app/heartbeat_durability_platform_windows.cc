// Win32 side of the durability tests' platform: the writer is this test
// program started again (CreateProcessW) with "--heartbeat-writer <app key>",
// which makes main run the writer loop instead of the tests, and it is ended
// with TerminateProcess. Windows ignores the read-only mark on folders and a
// full disk cannot be faked from a test, so a write is refused through the
// store itself: marked read-only (which a replacing move may not overwrite;
// Wine run by root overwrites it, so that case checks itself first), or held
// open by another program that does not let it be replaced.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "firebase/app/heartbeat_durability_platform.h"
#include "firebase/app/platform_utils.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace firebase {
namespace heartbeat {
namespace testing_support {
namespace {

constexpr char kWriterFlag[] = "--heartbeat-writer";

std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string LastErrorText(const char* call) {
  return std::string(call) + " failed with code " + std::to_string(GetLastError());
}

bool SetReadOnly(const std::string& path, bool read_only) {
  const std::wstring native = Utf8ToNative(path);
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD changed = read_only ? (attributes | FILE_ATTRIBUTE_READONLY)
                                  : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  return SetFileAttributesW(native.c_str(), changed) != 0;
}

bool CreateEmptyFile(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Whether a replacing move onto a read-only file is refused here; tried on a
// pair of files of its own beside the store.
bool ReadOnlyRefusesReplacing(const std::string& store_path) {
  const std::wstring target = Utf8ToNative(store_path + ".probe-target");
  const std::wstring source = Utf8ToNative(store_path + ".probe-source");
  bool refused = false;
  if (CreateEmptyFile(target) && CreateEmptyFile(source) &&
      SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY)) {
    refused = MoveFileExW(source.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0;
  }
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(target.c_str());
  DeleteFileW(source.c_str());
  return refused;
}

// The other program's handle on the store, while it holds one.
HANDLE g_holder = INVALID_HANDLE_VALUE;

}  // namespace

const int kWriterRounds = 50;

bool KillWriterAfter(const std::string& app_key, std::chrono::microseconds delay,
                     std::string* error) {
  // The writer tells us it has begun by writing one byte to its output.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
    *error = LastErrorText("CreatePipe");
    return false;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  const std::wstring program = OwnPath();
  std::wstring command_line =
      L"\"" + program + L"\" " + Utf8ToNative(kWriterFlag) + L" \"" + Utf8ToNative(app_key) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  const bool created = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &process) != 0;
  if (!created) *error = LastErrorText("CreateProcessW");
  CloseHandle(write_end);
  if (!created) {
    CloseHandle(read_end);
    return false;
  }

  char signal = 0;
  DWORD received = 0;
  const bool began = ReadFile(read_end, &signal, 1, &received, nullptr) && received == 1;
  if (began) std::this_thread::sleep_for(delay);
  TerminateProcess(process.hProcess, 1);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(read_end);
  if (!began) *error = "the writer process ended before it began writing";
  return began;
}

std::vector<WriteBlocker> WriteBlockers() {
  std::vector<WriteBlocker> blockers;
  blockers.push_back({"read-only store",
                      [](const std::string& store_path) {
                        return ReadOnlyRefusesReplacing(store_path) && SetReadOnly(store_path, true);
                      },
                      [](const std::string& store_path) { SetReadOnly(store_path, false); }});
  // Reading and writing are shared, replacing is not.
  blockers.push_back({"store held open by another program",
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

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], firebase::heartbeat::testing_support::kWriterFlag) == 0) {
    firebase::heartbeat::testing_support::RunWriterLoop(argv[2], [] {
      std::fputc('s', stdout);
      std::fflush(stdout);
    });
  }
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
