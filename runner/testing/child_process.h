// Test support: runs a program with its standard output and error captured,
// as a user's shell would start it, and waits for it to end.
#ifndef RUNNER_TESTING_CHILD_PROCESS_H_
#define RUNNER_TESTING_CHILD_PROCESS_H_

#include <windows.h>

#include <functional>
#include <string>

struct ChildResult {
  bool started = false;
  bool finished = false;  // false: it was still running at the time-out and was ended
  DWORD exit_code = 0;
  std::string output;  // standard output and error, interleaved as written
};

// Called about every 20 ms while the child runs, with its process id, to
// watch what it does from outside (its windows, say).
using WhileRunning = std::function<void(DWORD process_id)>;

// Starts `command_line` (program path first, quoted as needed) in
// `working_directory` (empty: this process's) and collects its output until it
// ends or `timeout_ms` passes, calling `while_running` (when given) meanwhile.
ChildResult RunAndCapture(const std::wstring& command_line, const std::wstring& working_directory,
                          DWORD timeout_ms, const WhileRunning& while_running = nullptr);

// The folder of this test executable, with a trailing backslash.
std::wstring TestExecutableFolder();

#endif  // RUNNER_TESTING_CHILD_PROCESS_H_
