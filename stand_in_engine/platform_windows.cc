// Win32 side of the stand-in engine: a hidden top-level window of the
// engine's own, which receives the run loop's wake messages and parents each
// view until the host reparents it (SetParent), and the view windows, which
// paint the application's name and the Dart side's progress.
#include <windows.h>
#include <shellscalingapi.h>

#include <atomic>
#include <string>

#include "stand_in_engine/platform.h"
#include "stand_in_engine/run_loop.h"
#include "unicode/utf_conversion.h"

namespace stand_in {
namespace {

constexpr wchar_t kEngineWindowClass[] = L"CORVANE_STAND_IN_ENGINE_WINDOW";
constexpr wchar_t kViewWindowClass[] = L"CORVANE_STAND_IN_ENGINE_VIEW";
constexpr UINT kRunTasksMessage = WM_APP + 1;

// Process-lifetime: the engine window is made on first use on the platform
// thread and never destroyed; other threads only read the handle to post to it.
std::atomic<HWND> engine_window{nullptr};
std::atomic<bool> wake_posted{false};

void PostWake(HWND window) {
  if (!wake_posted.exchange(true)) PostMessageW(window, kRunTasksMessage, 0, 0);
}

LRESULT CALLBACK EngineWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTasksMessage) {
    wake_posted = false;
    RunQueuedTasks();
    return 0;
  }
  if (message == WM_TIMER) {  // a delayed task is due; each timer fires once
    KillTimer(window, wparam);
    RunQueuedTasks();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The status text lives with the window: GWLP_USERDATA holds a heap string,
// freed when the window goes.
std::wstring* StatusOf(HWND view) {
  return reinterpret_cast<std::wstring*>(GetWindowLongPtrW(view, GWLP_USERDATA));
}

// A font of `pixels` height at 96 DPI, scaled to the view's DPI. The caller
// deletes it.
HFONT ViewFont(HWND view, int pixels, int weight) {
  UINT dpi = GetDpiForWindow(view);
  int height = MulDiv(pixels, dpi != 0 ? static_cast<int>(dpi) : 96, 96);
  return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

// The application's name (the title of the view's top-level window) large,
// and below it the Dart side's status.
void Paint(HWND view) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(view, &paint);
  RECT area;
  GetClientRect(view, &area);
  FillRect(dc, &area, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));

  HWND root = GetAncestor(view, GA_ROOT);
  wchar_t title[256] = L"";
  if (root != nullptr && root != engine_window.load()) GetWindowTextW(root, title, 256);
  std::wstring name = title[0] != L'\0' ? title : L"(not yet in a host window)";
  std::wstring status;
  if (std::wstring* text = StatusOf(view)) status = *text;

  RECT margin = area;
  InflateRect(&margin, -16, -16);
  HFONT title_font = ViewFont(view, 28, FW_BOLD);
  HFONT status_font = ViewFont(view, 15, FW_NORMAL);
  HGDIOBJ previous = SelectObject(dc, title_font);
  RECT title_box = margin;
  DrawTextW(dc, name.c_str(), -1, &title_box,
            DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE | DT_CALCRECT);
  DrawTextW(dc, name.c_str(), -1, &title_box, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE);
  SelectObject(dc, status_font);
  RECT status_box = margin;
  status_box.top = title_box.bottom + 12;
  DrawTextW(dc, status.c_str(), -1, &status_box, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_WORDBREAK);
  SelectObject(dc, previous);
  DeleteObject(title_font);
  DeleteObject(status_font);
  EndPaint(view, &paint);
}

LRESULT CALLBACK ViewWindowProc(HWND view, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint(view);
      return 0;
    case WM_NCDESTROY:
      delete StatusOf(view);
      SetWindowLongPtrW(view, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(view, message, wparam, lparam);
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSW window_class{};
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = name;
  RegisterClassW(&window_class);
}

HWND EngineWindow() {
  HWND window = engine_window.load();
  if (window != nullptr) return window;
  RegisterWindowClass(kEngineWindowClass, EngineWindowProc);
  RegisterWindowClass(kViewWindowClass, ViewWindowProc);
  // Message-only: never shown, so it needs no window on the display, which
  // would cost the program's start-up an X window under Wine.
  window = CreateWindowExW(0, kEngineWindowClass, L"Corvane stand-in engine", WS_OVERLAPPED, 0, 0,
                           0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  engine_window = window;
  // Tasks posted before the window existed still need their wake.
  if (window != nullptr && HasQueuedTasks()) PostWake(window);
  return window;
}

}  // namespace

void WakePlatformThread() {
  if (HWND window = engine_window.load()) PostWake(window);
}

void WakePlatformThreadAfter(std::chrono::milliseconds delay) {
  static UINT_PTR next_timer = 1;
  if (HWND window = EngineWindow())
    SetTimer(window, next_timer++, static_cast<UINT>(delay.count()), nullptr);
}

bool DispatchPendingWindowMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

void WaitForWork(std::chrono::milliseconds timeout) {
  if (HasQueuedTasks()) return;
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(timeout.count()), QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
}

HWND CreateViewWindow(int width, int height) {
  HWND parent = EngineWindow();
  if (parent == nullptr) return nullptr;
  HWND view =
      CreateWindowExW(0, kViewWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                      width, height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (view != nullptr)
    SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new std::wstring));
  return view;
}

void DestroyViewWindow(HWND view) {
  // The host may have destroyed it already with its own window.
  if (IsWindow(view)) DestroyWindow(view);
}

void ShowViewStatus(HWND view, const std::string& status) {
  if (!IsWindow(view)) return;
  if (std::wstring* text = StatusOf(view)) *text = unicode::Utf8ToWide(status);
  InvalidateRect(view, nullptr, TRUE);
}

bool CloseHostWindow(HWND view, int exit_code) {
  if (!IsWindow(view)) return false;
  HWND root = GetAncestor(view, GA_ROOT);
  if (root == nullptr || root == engine_window.load()) return false;
  if (!PostMessageW(root, WM_CLOSE, 0, 0)) return false;
  if (exit_code != 0) {
    PostThreadMessageW(GetWindowThreadProcessId(root, nullptr), WM_QUIT,
                       static_cast<WPARAM>(exit_code), 0);
  }
  return true;
}

bool StartProcess(const std::string& command_line, long long* process_id, std::string* error) {
  std::wstring line = unicode::Utf8ToWide(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    *error = "CreateProcessW failed with error " + std::to_string(GetLastError());
    return false;
  }
  *process_id = process.dwProcessId;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::filesystem::path ApplicationFile(const std::wstring& path) {
  std::filesystem::path file(path);
  if (file.is_absolute()) return file;
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0) return file;
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);
  }
  return std::filesystem::path(program).parent_path() / file;
}

UINT MonitorDpi(HMONITOR monitor) {
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) return 96;
  return dpi_x;
}

}  // namespace stand_in
