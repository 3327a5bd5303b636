/*
 * Starts the debuggee, then pumps its debug events on the calling thread: each one is waited for,
 * handled by its kind and continued, which lets the debuggee run on. Debug strings are copied out
 * of its memory and given to the callback before that continue. The loop ends at the exit event or
 * when a wait fails; the process handles stay open until after it.
 */
#include "testing/debugged_process_windows.h"

#include <vector>

namespace corvane_testing {
namespace {

constexpr DWORD kDebugEventTimeoutMs = 60000;

// The text of an OUTPUT_DEBUG_STRING_EVENT, without its terminating NUL.
std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
  // The length is taken in characters: 6 wide ones make 12 bytes.
  std::vector<char> bytes(info.nDebugStringLength * (info.fUnicode ? 2 : 1));
  SIZE_T read = 0;
  if (bytes.empty() ||
      !ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), bytes.size(), &read)) {
    return "";
  }
  std::string text;
  if (info.fUnicode) {
    // Bytes 41 00 42 00 give "AB"; an odd last byte is dropped.
    for (SIZE_T i = 0; i + 1 < read; i += 2) text.push_back(bytes[i]);
  } else {
    text.assign(bytes.data(), read);
  }
  return text.c_str();  // up to the first NUL
}

}  // namespace

DebuggedRun RunUnderDebugger(std::wstring command_line, DWORD extra_creation_flags,
                             const DebugStringSeen& seen) {
  DebuggedRun run;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to the command line, so it gets the by-value copy's buffer.
  run.started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                               DEBUG_ONLY_THIS_PROCESS | extra_creation_flags, nullptr, nullptr,
                               &startup, &process) != 0;
  if (!run.started) {
    run.start_error = GetLastError();
    return run;
  }
  DEBUG_EVENT event{};
  while (!run.exited && WaitForDebugEvent(&event, kDebugEventTimeoutMs)) {
    DWORD continue_status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        // The debugger owns this file handle and would leak it otherwise.
        if (event.u.CreateProcessInfo.hFile != nullptr) {
          CloseHandle(event.u.CreateProcessInfo.hFile);
        }
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile != nullptr) CloseHandle(event.u.LoadDll.hFile);
        break;
      case OUTPUT_DEBUG_STRING_EVENT:
        seen(ReadDebugString(process.hProcess, event.u.DebugString), process.dwProcessId);
        break;
      case EXCEPTION_DEBUG_EVENT:
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          continue_status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        run.exited = true;
        // The exit event is still continued below; the process handle is not signaled before that.
        run.exit_code = event.u.ExitProcess.dwExitCode;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continue_status);
  }
  if (!run.exited) {
    // The 99 is not reported: exit_code stays 0 with exited false.
    TerminateProcess(process.hProcess, 99);
    DebugActiveProcessStop(process.dwProcessId);
  }
  WaitForSingleObject(process.hProcess, kDebugEventTimeoutMs);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

}  // namespace corvane_testing
