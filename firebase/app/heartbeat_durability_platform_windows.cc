// Win32 side of the durability tests' platform: the writer is this test
// program started again (CreateProcessW) with "--heartbeat-writer <app key>",
// which makes main run the writer loop instead of the tests, and it is ended
// with TerminateProcess.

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

// This program started again with `arguments`, its standard input reading
// from `input` (may be null) and its output and error going to `output`;
// both handles must be inheritable.
bool StartSelf(const std::wstring& arguments, HANDLE input, HANDLE output,
               PROCESS_INFORMATION* process, std::string* error) {
  const std::wstring program = OwnPath();
  std::wstring command_line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &startup, process) == 0) {
    *error = LastErrorText("CreateProcessW");
    return false;
  }
  return true;
}

// A pipe whose end `inherited` (0: read, 1: write) a child may inherit.
bool CreateChildPipe(HANDLE ends[2], int inherited, std::string* error) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &inheritable, 0)) {
    *error = LastErrorText("CreatePipe");
    return false;
  }
  SetHandleInformation(ends[1 - inherited], HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

const int kWriterRounds = 50;

bool KillWriterAfter(const std::string& app_key, std::chrono::microseconds delay,
                     std::string* error) {
  // The writer tells us it has begun by writing one byte to its output.
  HANDLE output[2];
  if (!CreateChildPipe(output, 1, error)) return false;
  PROCESS_INFORMATION process{};
  const bool created = StartSelf(Utf8ToNative(kWriterFlag) + L" \"" + Utf8ToNative(app_key) + L"\"",
                                 nullptr, output[1], &process, error);
  CloseHandle(output[1]);
  if (!created) {
    CloseHandle(output[0]);
    return false;
  }

  char signal = 0;
  DWORD received = 0;
  const bool began = ReadFile(output[0], &signal, 1, &received, nullptr) && received == 1;
  if (began) std::this_thread::sleep_for(delay);
  TerminateProcess(process.hProcess, 1);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output[0]);
  if (!began) *error = "the writer process ended before it began writing";
  return began;
}

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase

int main(int argc, char** argv) {
  namespace support = firebase::heartbeat::testing_support;
  if (argc == 3 && std::strcmp(argv[1], support::kWriterFlag) == 0) {
    support::RunWriterLoop(argv[2], [] {
      std::fputc('s', stdout);
      std::fflush(stdout);
    });
  }
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
