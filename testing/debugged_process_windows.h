// Test support (Windows): runs a program as a debuggee, as a debugger would,
// and hands each string it passes to the debugger (OutputDebugString) to the
// test while the debuggee waits for the event to be continued.
#ifndef TESTING_DEBUGGED_PROCESS_WINDOWS_H_
#define TESTING_DEBUGGED_PROCESS_WINDOWS_H_

#include <windows.h>

#include <functional>
#include <string>

namespace corvane_testing {

struct DebuggedRun {
  bool started = false;
  DWORD start_error = 0;  // GetLastError() when it could not be started
  bool exited = false;    // false: no debug event came within a minute and it was ended
  DWORD exit_code = 0;
};

// Called for each debug string, with the debuggee's process id; the debuggee
// is stopped inside OutputDebugString meanwhile, so its state (a console,
// say) can be read from outside.
using DebugStringSeen = std::function<void(const std::string& text, DWORD process_id)>;

// Starts `command_line` (program path first, quoted as needed) with
// DEBUG_ONLY_THIS_PROCESS and `extra_creation_flags`, and runs the debug loop
// on the calling thread until the debuggee exits. The loader's breakpoint is
// passed over; other exceptions go back to the debuggee unhandled. Wide debug
// strings reach `seen` narrowed to their low bytes.
DebuggedRun RunUnderDebugger(std::wstring command_line, DWORD extra_creation_flags,
                             const DebugStringSeen& seen);

}  // namespace corvane_testing

#endif  // TESTING_DEBUGGED_PROCESS_WINDOWS_H_
