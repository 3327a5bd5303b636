// The debugger copy of a log line: this test runs a copy of its own
// executable as a debuggee, has it log one line, and reads the strings it
// passes to the debugger.
#include <windows.h>

#include <string>
#include <vector>

#include "firebase/app/log.h"
#include "gtest/gtest.h"

namespace firebase {
namespace {

constexpr wchar_t kChildVariable[] = L"CORVANE_LOG_DEBUGGEE";

// Runs only in the debuggee.
TEST(LogDebuggeeChild, LogsTwoWarnings) {
  if (GetEnvironmentVariableW(kChildVariable, nullptr, 0) == 0) GTEST_SKIP();
  LogWarning("to the debugger %d", 42);
  LogWarning("app\r\nERROR: forged in C:\\new");
}

std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
  std::vector<char> bytes(info.nDebugStringLength * (info.fUnicode ? 2 : 1));
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), bytes.size(), &read)) {
    return "<unreadable>";
  }
  if (info.fUnicode) {
    std::string narrow;
    for (SIZE_T i = 0; i + 1 < read; i += 2) narrow.push_back(bytes[i]);
    return narrow.c_str();
  }
  return std::string(bytes.data(), read).c_str();  // drops the terminating NUL
}

// The debugger gets each message as the standard-output line has it, without
// the line break: line breaks inside the text are escaped there too.
TEST(LogWindowsTest, DebuggerReceivesThePrefixedLineWithoutLineBreak) {
  wchar_t exe[MAX_PATH];
  ASSERT_NE(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  std::wstring command =
      std::wstring(L"\"") + exe + L"\" --gtest_filter=LogDebuggeeChild.LogsTwoWarnings";
  ASSERT_TRUE(SetEnvironmentVariableW(kChildVariable, L"1"));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(kChildVariable, nullptr);
  ASSERT_TRUE(started) << GetLastError();

  std::vector<std::string> strings;
  bool exited = false;
  while (!exited) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, 60000)) break;  // a hang, reported below
    DWORD continue_status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case OUTPUT_DEBUG_STRING_EVENT:
        strings.push_back(ReadDebugString(child.hProcess, event.u.DebugString));
        break;
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT:
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          continue_status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        exited = true;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continue_status);
  }
  if (!exited) TerminateProcess(child.hProcess, 1);
  DWORD exit_code = 1;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);

  ASSERT_TRUE(exited) << "debuggee did not finish";
  EXPECT_EQ(exit_code, 0u);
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
