// Test helper for kill_on_close_job_test: "job_host" puts itself into the
// program's kill-on-close job, starts a copy of itself that sleeps for a
// minute, prints that child's process id, and ends the job. The job's end
// should end both; if this process survives the close it says so and exits
// with 3.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "runner/kill_on_close_job.h"

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wcscmp(argv[1], L"sleep") == 0) {
    Sleep(60000);
    return 0;
  }
  HANDLE job = CreateKillOnCloseJob();
  if (job == nullptr) {
    std::printf("no job\n");
    return 2;
  }
  std::wstring command_line = L"\"" + std::wstring(argv[0]) + L"\" sleep";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &child)) {
    std::printf("no child\n");
    return 2;
  }
  std::printf("child %lu\n", static_cast<unsigned long>(child.dwProcessId));
  std::fflush(stdout);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EndKillOnCloseJob(job, 0);
  Sleep(5000);
  std::printf("survived\n");
  return 3;
}
