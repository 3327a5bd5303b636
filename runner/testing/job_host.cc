// Test helper for kill_on_close_job_test: "job_host" puts itself into the
// program's kill-on-close job, starts a copy of itself that sleeps for a
// minute, prints that child's process id, and ends the job. The job's end
// should end both; if this process survives the close it says so and exits
// with 3.
//
// For corvane_program_test, a process the program starts:
//   "job_host sleep" sleeps for a minute;
//   "job_host environment NAME FILE" writes "NAME=VALUE" or "NAME is not
//   set" (UTF-8) into FILE: what it inherited of the environment variable.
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
  if (argc == 4 && std::wcscmp(argv[1], L"environment") == 0) {
    std::wstring seen = std::wstring(argv[2]) + L" is not set";
    if (const wchar_t* value = _wgetenv(argv[2])) seen = std::wstring(argv[2]) + L"=" + value;
    std::FILE* file = _wfopen(argv[3], L"wb");
    if (file == nullptr) return 2;
    char text[1024];
    int bytes =
        WideCharToMultiByte(CP_UTF8, 0, seen.c_str(), -1, text, sizeof(text), nullptr, nullptr);
    std::fwrite(text, 1, bytes > 0 ? static_cast<size_t>(bytes - 1) : 0, file);
    return std::fclose(file) == 0 ? 0 : 2;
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
