// The program started from a debugger, without a console to attach to: it
// opens a console of its own, and what it writes through printf, std::cout,
// standard error, std::cerr and the engine library shows in that console.
//
// This test is the debugger. It gives up any console it has, so the program
// finds none to attach to, starts console_probe (testing/console_probe.cc,
// which runs the program's console set-up and then writes) detached from any
// console and under debugging, and when the probe reports that it has
// written, attaches to the probe's console and reads its screen back.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runner/testing/child_process.h"

namespace {

constexpr DWORD kDebugEventTimeoutMs = 30000;
constexpr char kWrittenSignal[] = "console probe: written";

// The rows of the screen buffer of the console that `process_id` is attached
// to, from the top to the cursor's row, trailing blanks removed (the text is
// ASCII); empty when the process has no console. The caller has no console.
std::vector<std::string> ReadConsoleOf(DWORD process_id) {
  std::vector<std::string> rows;
  if (!AttachConsole(process_id)) {
    return rows;
  }
  HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
    std::wstring row(static_cast<size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      DWORD read = 0;
      if (!ReadConsoleOutputCharacterW(screen, row.data(), info.dwSize.X, COORD{0, y}, &read)) {
        break;
      }
      std::string text;
      std::transform(row.begin(), row.begin() + read, std::back_inserter(text),
                     [](wchar_t c) { return static_cast<char>(c); });
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
    }
  }
  if (screen != INVALID_HANDLE_VALUE) {
    CloseHandle(screen);
  }
  FreeConsole();
  return rows;
}

// The text of an OUTPUT_DEBUG_STRING_EVENT (narrow strings only).
std::string DebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
  if (info.fUnicode || info.nDebugStringLength == 0) {
    return "";
  }
  std::string text(info.nDebugStringLength, '\0');
  SIZE_T read = 0;
  ReadProcessMemory(process, info.lpDebugStringData, text.data(), text.size(), &read);
  text.resize(read);
  text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
  return text;
}

struct DebuggedRun {
  bool started = false;
  bool exited = false;  // false: no debug event came in time and the probe was ended
  DWORD exit_code = 0;
  bool signalled = false;            // the probe reported that it had written
  std::vector<std::string> console;  // the probe's console, read when it signalled
};

// Starts `command_line` under debugging without a console (DETACHED_PROCESS)
// and runs the debug loop until it exits.
DebuggedRun RunUnderDebuggerWithoutConsole(std::wstring command_line) {
  DebuggedRun run;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  run.started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                               DEBUG_ONLY_THIS_PROCESS | DETACHED_PROCESS, nullptr, nullptr,
                               &startup, &process) != 0;
  if (!run.started) {
    return run;
  }
  DEBUG_EVENT event{};
  while (!run.exited && WaitForDebugEvent(&event, kDebugEventTimeoutMs)) {
    DWORD continue_status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile != nullptr) {
          CloseHandle(event.u.CreateProcessInfo.hFile);
        }
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
        break;
      case OUTPUT_DEBUG_STRING_EVENT:
        // The probe waits inside OutputDebugStringA until the event is
        // continued: its console is complete and still there.
        if (DebugString(process.hProcess, event.u.DebugString) == kWrittenSignal) {
          run.signalled = true;
          run.console = ReadConsoleOf(process.dwProcessId);
        }
        break;
      case EXCEPTION_DEBUG_EVENT:
        // The loader's breakpoint is the debugger's to pass; other exceptions
        // are the probe's own.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          continue_status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        run.exited = true;
        run.exit_code = event.u.ExitProcess.dwExitCode;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continue_status);
  }
  if (!run.exited) {
    TerminateProcess(process.hProcess, 99);
    DebugActiveProcessStop(process.dwProcessId);
  }
  WaitForSingleObject(process.hProcess, kDebugEventTimeoutMs);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

TEST(ConsoleTest, StartedFromDebuggerWithoutConsoleWritesEverythingToConsoleOfItsOwn) {
  // Whatever console this process was given, the probe must find none to
  // attach to.
  FreeConsole();
  ASSERT_EQ(GetConsoleWindow(), nullptr);

  const std::wstring folder = TestExecutableFolder();
  DebuggedRun run = RunUnderDebuggerWithoutConsole(
      L"\"" + folder + L"console_probe\\console_probe.exe\" " + folder + L"..\\package\\data");
  ASSERT_TRUE(run.started) << "error " << GetLastError();
  ASSERT_TRUE(run.exited) << "the probe did not end in time";
  EXPECT_EQ(run.exit_code, 0u);
  ASSERT_TRUE(run.signalled) << "the probe never reported that it had written";

  EXPECT_THAT(run.console,
              testing::ElementsAre(
                  "console probe: printf", "console probe: std::cout", "console probe: stderr",
                  "console probe: std::cerr", "dart args [\"console-probe\"]",
                  "stand-in engine: FlutterDesktopEngineCreate without properties", ""))
      << "the rows of the probe's console (no rows: the probe had no console)";
}

}  // namespace
