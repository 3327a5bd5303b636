// The debugger copy of a log line: this test runs a copy of its own
// executable as a debuggee, has it log one line, and reads the strings it
// passes to the debugger.
#include <windows.h>

#include <string>
#include <vector>

#include "firebase/app/log.h"
#include "gtest/gtest.h"
#include "testing/debugged_process_windows.h"

namespace firebase {
namespace {

constexpr wchar_t kChildVariable[] = L"CORVANE_LOG_DEBUGGEE";

// Runs only in the debuggee.
TEST(LogDebuggeeChild, LogsTwoWarnings) {
  if (GetEnvironmentVariableW(kChildVariable, nullptr, 0) == 0) GTEST_SKIP();
  LogWarning("to the debugger %d", 42);
  LogWarning("app\r\nERROR: forged in C:\\new");
}

// The debugger gets each message as the standard-output line has it, without
// the line break: line breaks inside the text are escaped there too.
TEST(LogWindowsTest, DebuggerReceivesThePrefixedLineWithoutLineBreak) {
  wchar_t exe[MAX_PATH];
  ASSERT_NE(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  std::wstring command =
      std::wstring(L"\"") + exe + L"\" --gtest_filter=LogDebuggeeChild.LogsTwoWarnings";
  ASSERT_TRUE(SetEnvironmentVariableW(kChildVariable, L"1"));
  std::vector<std::string> strings;
  const corvane_testing::DebuggedRun run = corvane_testing::RunUnderDebugger(
      command, 0, [&strings](const std::string& text, DWORD) { strings.push_back(text); });
  SetEnvironmentVariableW(kChildVariable, nullptr);
  ASSERT_TRUE(run.started) << run.start_error;

  ASSERT_TRUE(run.exited) << "debuggee did not finish";
  EXPECT_EQ(run.exit_code, 0u);
  const std::string expected[] = {
      "WARNING: to the debugger 42",
      "WARNING: app\\r\\nERROR: forged in C:\\new",
  };
  for (const std::string& line : expected) {
    bool found = false;
    for (const std::string& text : strings) found = found || text == line;
    EXPECT_TRUE(found) << line << "; strings seen: " << strings.size();
  }
  for (const std::string& text : strings) {
    if (text.rfind("WARNING: ", 0) != 0) continue;  // not one of the child's lines
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace firebase
