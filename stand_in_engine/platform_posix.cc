// Headless platform side: no windows. A view's window handle is the address
// of a small object that keeps the status text, so it is unique and non-null.
#include <string>

#include "stand_in_engine/platform.h"
#include "stand_in_engine/run_loop.h"

namespace stand_in {
namespace {

struct HeadlessView {
  std::string status;
};

}  // namespace

void WakePlatformThread() {}

bool DispatchPendingWindowMessages() { return true; }

void WaitForWork(std::chrono::milliseconds timeout) { WaitForQueuedTask(timeout); }

HWND CreateViewWindow(int, int) { return reinterpret_cast<HWND>(new HeadlessView); }

void DestroyViewWindow(HWND view) { delete reinterpret_cast<HeadlessView*>(view); }

void ShowViewStatus(HWND view, const std::string& status) {
  reinterpret_cast<HeadlessView*>(view)->status = status;
}

bool CloseHostWindow(HWND) { return false; }

UINT MonitorDpi(HMONITOR) { return 96; }

}  // namespace stand_in
