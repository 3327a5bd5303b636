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
#include "testing/debugged_process_windows.h"

namespace {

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

struct ProbeRun {
  corvane_testing::DebuggedRun run;
  bool signalled = false;            // the probe reported that it had written
  std::vector<std::string> console;  // the probe's console, read when it signalled
};

// Starts `command_line` under debugging without a console (DETACHED_PROCESS)
// and reads its console when it signals that it has written.
ProbeRun RunUnderDebuggerWithoutConsole(const std::wstring& command_line) {
  ProbeRun probe;
  probe.run = corvane_testing::RunUnderDebugger(
      command_line, DETACHED_PROCESS, [&probe](const std::string& text, DWORD process_id) {
        // The probe waits inside OutputDebugStringA until the event is
        // continued: its console is complete and still there.
        if (text == kWrittenSignal) {
          probe.signalled = true;
          probe.console = ReadConsoleOf(process_id);
        }
      });
  return probe;
}

TEST(ConsoleTest, StartedFromDebuggerWithoutConsoleWritesEverythingToConsoleOfItsOwn) {
  // Whatever console this process was given, the probe must find none to
  // attach to.
  FreeConsole();
  ASSERT_EQ(GetConsoleWindow(), nullptr);

  const std::wstring folder = TestExecutableFolder();
  ProbeRun probe = RunUnderDebuggerWithoutConsole(
      L"\"" + folder + L"console_probe\\console_probe.exe\" " + folder + L"..\\package\\data");
  ASSERT_TRUE(probe.run.started) << "error " << probe.run.start_error;
  ASSERT_TRUE(probe.run.exited) << "the probe did not end in time";
  EXPECT_EQ(probe.run.exit_code, 0u);
  ASSERT_TRUE(probe.signalled) << "the probe never reported that it had written";

  EXPECT_THAT(probe.console,
              testing::ElementsAre(
                  "console probe: printf", "console probe: std::cout", "console probe: stderr",
                  "console probe: std::cerr", "dart args [\"console-probe\"]",
                  "stand-in engine: FlutterDesktopEngineCreate without properties", ""))
      << "the rows of the probe's console (no rows: the probe had no console)";
}

}  // namespace
