#ifndef STAND_IN_ENGINE_PLATFORM_H_
#define STAND_IN_ENGINE_PLATFORM_H_

// The stand-in engine's platform seam: the view's window, the monitor DPI and
// the way the run loop reaches the platform thread. platform_windows.cc holds
// the Win32 side, platform_posix.cc the headless one. Platform thread only,
// except WakePlatformThread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "flutter/flutter_windows.h"

namespace stand_in {

// A task was queued (run_loop.h): make the platform thread run it. On Windows
// this posts a message that the thread's message loop dispatches. Any thread.
void WakePlatformThread();

// A delayed task will be due after `delay`: make the platform thread run it
// then (a timer on Windows; natively WaitForWork wakes for it). Platform thread.
void WakePlatformThreadAfter(std::chrono::milliseconds delay);

// Dispatches the thread's pending window messages (nothing natively). Returns
// false when it met the quit message, which it leaves in the queue.
bool DispatchPendingWindowMessages();

// Blocks until there is work (a queued task, a window message) or `timeout`
// passes.
void WaitForWork(std::chrono::milliseconds timeout);

// The view's window: a child window of the engine's own, until the host
// makes it a child of its window. Null when it cannot be created.
HWND CreateViewWindow(int width, int height);
void DestroyViewWindow(HWND view);

// Shows `status` (UTF-8, lines separated by '\n') in the view, below the
// application's name (the title of the view's top-level window).
void ShowViewStatus(HWND view, const std::string& status);

// Closes the top-level window that holds the view, as a user would (posted
// WM_CLOSE). A non-zero `exit_code` also ends the host's message loop with
// that code, which the host makes its exit code: a WM_QUIT posted to the
// window's thread right behind the WM_CLOSE, which GetMessageW takes before
// the quit flag that the window's destruction then sets with code 0. (Ending
// the process from here instead would close the host's kill-on-close job
// implicitly, from a process with several threads, which Wine 8's server does
// not survive.) Returns false, closing nothing, when no host window holds the
// view.
bool CloseHostWindow(HWND view, int exit_code);

// Starts `command_line` as a process of its own and does not wait for it
// (Windows: CreateProcessW with the line as given; natively: /bin/sh -c).
// Returns false with *error on failure.
bool StartProcess(const std::string& command_line, long long* process_id, std::string* error);

// Where the engine finds an application file named `path`: a relative path
// is taken from the folder of the running program (Windows), as a real engine
// does, so the program may run in any working directory; natively from the
// working directory.
std::filesystem::path ApplicationFile(const std::wstring& path);

// The monitor's effective DPI; 96 when it cannot be read (always natively).
UINT MonitorDpi(HMONITOR monitor);

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_PLATFORM_H_
