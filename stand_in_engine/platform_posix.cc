// Headless platform side: no windows. A view's window handle is the address
// of a small object that keeps the status text, so it is unique and non-null.
#include <spawn.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "stand_in_engine/platform.h"
#include "stand_in_engine/run_loop.h"
#include "unicode/utf_conversion.h"

extern char** environ;

namespace stand_in {
namespace {

struct HeadlessView {
  std::string status;
};

}  // namespace

void WakePlatformThread() {}

void WakePlatformThreadAfter(std::chrono::milliseconds) {}

bool DispatchPendingWindowMessages() { return true; }

void WaitForWork(std::chrono::milliseconds timeout) { WaitForQueuedTask(timeout); }

HWND CreateViewWindow(int, int) { return reinterpret_cast<HWND>(new HeadlessView); }

void DestroyViewWindow(HWND view) { delete reinterpret_cast<HeadlessView*>(view); }

void ShowViewStatus(HWND view, const std::string& status) {
  reinterpret_cast<HeadlessView*>(view)->status = status;
}

bool CloseHostWindow(HWND, int) { return false; }

bool StartProcess(const std::string& command_line, long long* process_id, std::string* error) {
  char shell[] = "/bin/sh";
  char option[] = "-c";
  std::string line = command_line;
  char* arguments[] = {shell, option, line.data(), nullptr};
  pid_t child = 0;
  int failure = posix_spawn(&child, shell, nullptr, nullptr, arguments, environ);
  if (failure != 0) {
    *error = std::strerror(failure);
    return false;
  }
  *process_id = child;
  return true;
}

std::filesystem::path ApplicationFile(const std::wstring& path) {
  return std::filesystem::u8path(unicode::WideToUtf8(path));
}

UINT MonitorDpi(HMONITOR) { return 96; }

}  // namespace stand_in
