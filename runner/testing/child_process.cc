/*
 * Runs a child with its output and error sent into one pipe, which a second thread drains while
 * the calling thread waits for the process or the deadline. The calling thread then ends a child
 * that is still running, reads its exit code and joins the reader. When the pipe or the process
 * cannot be created, the result comes back with started still false.
 */
#include "runner/testing/child_process.h"

#include <thread>

ChildResult RunAndCapture(const std::wstring& command_line, const std::wstring& working_directory,
                          DWORD timeout_ms, const WhileRunning& while_running) {
  ChildResult result;
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
    return result;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE no_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = no_input;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  std::wstring mutable_command_line = command_line;
  result.started =
      CreateProcessW(nullptr, mutable_command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     working_directory.empty() ? nullptr : working_directory.c_str(), &startup,
                     &process) != 0;
  // The reader sees the end of the pipe only once every write handle is closed; keeping this one
  // open would block the join forever.
  CloseHandle(write_end);
  CloseHandle(no_input);
  if (!result.started) {
    CloseHandle(read_end);
    return result;
  }

  // Read on a thread so a chatty child never blocks on a full pipe.
  std::thread reader([&]() {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(read_end, buffer, sizeof(buffer), &count, nullptr) && count > 0) {
      result.output.append(buffer, count);
    }
  });
  constexpr DWORD kPollMs = 20;
  ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    ULONGLONG now = GetTickCount64();
    DWORD wait_ms = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    // With a callback, a 30000 ms limit is waited out in slices of at most 20 ms; without one, in
    // a single wait.
    if (while_running) wait_ms = wait_ms < kPollMs ? wait_ms : kPollMs;
    result.finished = WaitForSingleObject(process.hProcess, wait_ms) == WAIT_OBJECT_0;
    if (result.finished || GetTickCount64() >= deadline) break;
    if (while_running) while_running(process.dwProcessId);
  }
  if (!result.finished) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  GetExitCodeProcess(process.hProcess, &result.exit_code);
  // The reader appends to result.output until the pipe ends, so the result is complete only after
  // this.
  reader.join();
  CloseHandle(read_end);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

std::wstring TestExecutableFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  // For C:\t\a.exe the last separator is at index 4, so the first five characters stay.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}
