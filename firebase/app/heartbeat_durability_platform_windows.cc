// Win32 side of the durability tests' platform: the writer and the holder are
// this test program started again (CreateProcessW) with "--heartbeat-writer
// <app key>" or "--heartbeat-holder program|other <app key>", which makes
// main run their part instead of the tests. The writer is ended with
// TerminateProcess; the holder talks to the test through its standard input
// and output.

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "firebase/app/heartbeat_durability_platform.h"
#include "firebase/app/platform_utils.h"
#include "firebase/app/shared_file_windows_internal.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace firebase {
namespace heartbeat {
namespace testing_support {
namespace {

// Gives the durability tests a writer to kill, a second process holding a store, a fully shared
// open and a probe of how replacement behaves under a reader. The two functions that start a
// process share one path: make a pipe with one inheritable end, launch this executable, close the
// test's copy of the child's end, then synchronise on pipe data. main is the receiving side, so
// the flags and argument order built by those functions must match what it checks.
constexpr char kWriterFlag[] = "--heartbeat-writer";
constexpr char kHolderFlag[] = "--heartbeat-holder";
constexpr DWORD kHolderTimeoutMs = 60000;

std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A truncated path returns the full buffer size, so only a smaller length proves that it
    // fitted. With a MAX_PATH of 260, a 300-character path fails the first pass and fits the 520
    // of the second. A failed call returns 0 and yields an empty string.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string LastErrorText(const char* call) {
  // The code belongs to the thread's latest failure, so this must run before another Win32 call,
  // such as CloseHandle, can replace it.
  return std::string(call) + " failed with code " + std::to_string(GetLastError());
}

// This program started again with `arguments`, its standard input reading
// from `input` (may be null) and its output and error going to `output`;
// both handles must be inheritable.
bool StartSelf(const std::wstring& arguments, HANDLE input, HANDLE output,
               PROCESS_INFORMATION* process, std::string* error) {
  const std::wstring program = OwnPath();
  // Not const, because CreateProcessW may modify the command line buffer. The quotes keep a
  // program path with spaces as one argument.
  std::wstring command_line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  // TRUE passes on every inheritable handle, not just the three in startup. On success the caller
  // owns both handles in process and must close them.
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
  // Both ends were created inheritable; this takes it back for the test's end. If the holder
  // inherited the write end of its own input, closing the test's copy would never give it end of
  // file.
  SetHandleInformation(ends[1 - inherited], HANDLE_FLAG_INHERIT, 0);
  return true;
}

// Reads lines from a pipe, without their line breaks.
class LineReader {
 public:
  explicit LineReader(HANDLE pipe) : pipe_(pipe) {}

  // False when the pipe ends before a line break.
  bool Next(std::string* line) {
    for (;;) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        line->assign(pending_, 0, end);
        // One read may bring more than a line: from "ab\ncd", "ab" is returned and "cd" waits for
        // the next call.
        pending_.erase(0, end + 1);
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
      }
      char buffer[4096];
      DWORD received = 0;
      if (!ReadFile(pipe_, buffer, sizeof buffer, &received, nullptr) || received == 0) {
        return false;
      }
      pending_.append(buffer, received);
    }
  }

 private:
  HANDLE pipe_;
  std::string pending_;
};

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
  // The child must be left with the only write end; otherwise its early death would not end the
  // pipe and the read below would block.
  CloseHandle(output[1]);
  if (!created) {
    CloseHandle(output[0]);
    return false;
  }

  char signal = 0;
  DWORD received = 0;
  // RunWriterLoop signals after reading the store and just before its first write, so the delay
  // counts from there and leaves out process start-up.
  const bool began = ReadFile(output[0], &signal, 1, &received, nullptr) && received == 1;
  if (began) std::this_thread::sleep_for(delay);
  TerminateProcess(process.hProcess, 1);
  // TerminateProcess only requests the end. Waiting ensures the writer is gone before the test
  // inspects the store and its temporary files.
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output[0]);
  if (!began) *error = "the writer process ended before it began writing";
  return began;
}

std::FILE* OpenAsOtherProgram(const std::string& path) {
  const HANDLE file = CreateFileW(Utf8ToNative(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // On success the descriptor owns the handle, so later failures use _close and never CloseHandle
  // as well.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, "rb");
  if (stream == nullptr) _close(descriptor);
  return stream;
}

bool WhileHeldByAnotherProcess(HoldAs as, const std::string& app_key,
                               const std::function<void()>& while_held, HeldReads* reads,
                               std::string* error) {
  HANDLE input[2];
  HANDLE output[2];
  if (!CreateChildPipe(input, 0, error)) return false;
  if (!CreateChildPipe(output, 1, error)) {
    CloseHandle(input[0]);
    CloseHandle(input[1]);
    return false;
  }
  const std::wstring arguments = Utf8ToNative(kHolderFlag) +
                                 (as == HoldAs::kProgram ? L" program" : L" other") + L" \"" +
                                 Utf8ToNative(app_key) + L"\"";
  PROCESS_INFORMATION process{};
  const bool created = StartSelf(arguments, input[0], output[1], &process, error);
  CloseHandle(input[0]);
  CloseHandle(output[1]);
  if (!created) {
    CloseHandle(input[1]);
    CloseHandle(output[0]);
    return false;
  }

  LineReader lines(output[0]);
  // The holder sends this line after opening and reading the store, so while_held runs with the
  // store open over there.
  const bool held = lines.Next(&reads->on_opening);
  if (held) while_held();
  CloseHandle(input[1]);  // the holder's cue to read again
  const bool read_again = held && lines.Next(&reads->afterwards);
  DWORD exit_code = 1;
  // A holder that overstays is terminated with code 1, which makes the result false even if both
  // lines arrived.
  if (WaitForSingleObject(process.hProcess, kHolderTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output[0]);
  if (!held) {
    *error = "the holder process ended before it held the store";
  } else if (!read_again || exit_code != 0) {
    *error = "the holder process could not read the store again";
  }
  return held && read_again && exit_code == 0;
}

bool ReplacesInOneStepWhileRead(const std::string& store_path) {
  // Names built on the store's path put the probe files in its folder, and so on the volume whose
  // behaviour is in question.
  const std::wstring target = Utf8ToNative(store_path + ".probe-target");
  const std::wstring source = Utf8ToNative(store_path + ".probe-source");
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  bool one_step = false;
  for (const std::wstring& path : {target, source}) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  const HANDLE reader = CreateFileW(target.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (reader != INVALID_HANDLE_VALUE) {
    // The open reader is the point of the probe: success means the target's name was replaced
    // while a handle to it existed.
    one_step = internal::RenameWithPosixSemantics(source, target) == ERROR_SUCCESS;
    CloseHandle(reader);
  }
  DeleteFileW(target.c_str());
  DeleteFileW(source.c_str());
  return one_step;
}

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase

int main(int argc, char** argv) {
  namespace support = firebase::heartbeat::testing_support;
  if (argc == 3 && std::strcmp(argv[1], support::kWriterFlag) == 0) {
    // Does not return: the loop runs until the test terminates the process, so control never
    // reaches the checks below.
    support::RunWriterLoop(argv[2], [] {
      std::fputc('s', stdout);
      // Without the flush the byte could stay in the stream's buffer and the test would keep
      // waiting for it.
      std::fflush(stdout);
    });
  }
  if (argc == 4 && std::strcmp(argv[1], support::kHolderFlag) == 0) {
    const bool program = std::strcmp(argv[2], "program") == 0;
    const support::HoldAs as = program ? support::HoldAs::kProgram : support::HoldAs::kOtherProgram;
    _setmode(_fileno(stdout), _O_BINARY);
    // The result becomes the exit code the test checks: 0 for success, 2 if the store did not
    // open, 3 if reading or flushing failed.
    return support::RunHolder(as, argv[3], stdin, stdout);
  }
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
