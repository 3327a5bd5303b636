#include "runner/win32_window.h"

#include <dwmapi.h>

#include "base/no_destructor.h"
#include "flutter/flutter_windows.h"

namespace {

constexpr const wchar_t kWindowClassName[] = L"FLUTTER_RUNNER_WIN32_WINDOW";

// The window is never made smaller than this, in pixels, whatever the DPI.
constexpr LONG kMinimumTrackWidth = 700;
constexpr LONG kMinimumTrackHeight = 476;

constexpr const wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// Not named by every SDK's headers.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// Live Win32Window objects; the class is unregistered when it drops to 0.
int active_window_count = 0;

// Process-wide registration state of the window class, created on first use
// and never freed.
class WindowClassRegistrar {
 public:
  static WindowClassRegistrar& Instance() {
    static base::NoDestructor<WindowClassRegistrar> instance;
    return *instance;
  }

  // Registers the class unless it is already, and returns its name.
  const wchar_t* RegisterIfNeeded(WNDPROC window_proc) {
    if (!registered_) {
      WNDCLASSW window_class{};
      window_class.style = CS_HREDRAW | CS_VREDRAW;
      window_class.lpfnWndProc = window_proc;
      window_class.cbClsExtra = 0;
      window_class.cbWndExtra = 0;
      window_class.hInstance = GetModuleHandleW(nullptr);
      window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(101));
      window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      window_class.hbrBackground = nullptr;
      window_class.lpszMenuName = nullptr;
      window_class.lpszClassName = kWindowClassName;
      RegisterClassW(&window_class);
      registered_ = true;
    }
    return kWindowClassName;
  }

  void Unregister() {
    UnregisterClassW(kWindowClassName, nullptr);
    registered_ = false;
  }

 private:
  friend class base::NoDestructor<WindowClassRegistrar>;  // holds the one instance

  WindowClassRegistrar() = default;
  bool registered_ = false;
};

// Lets Windows scale the title bar and borders with the monitor's DPI, where
// the system offers it (it is looked up because older systems lack it).
void EnableFullDpiSupportIfAvailable(HWND window) {
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (user32 == nullptr) {
    return;
  }
  using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
  auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
      reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable != nullptr) {
    enable(window);
  }
  FreeLibrary(user32);
}

// Dark title bar when the user's apps use the dark theme; untouched when the
// setting cannot be read.
void ApplySystemTheme(HWND window) {
  DWORD light_mode = 0;
  DWORD light_mode_size = sizeof(light_mode);
  LSTATUS result = RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue, RRF_RT_REG_DWORD,
                                nullptr, &light_mode, &light_mode_size);
  if (result == ERROR_SUCCESS) {
    BOOL enable_dark_mode = light_mode == 0;
    DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &enable_dark_mode,
                          sizeof(enable_dark_mode));
  }
}

int Scale(int32_t source, double scale_factor) { return static_cast<int>(source * scale_factor); }

}  // namespace

Win32Window::Win32Window() { ++active_window_count; }

Win32Window::~Win32Window() {
  --active_window_count;
  Destroy();
}

const wchar_t* Win32Window::ClassName() { return kWindowClassName; }

bool Win32Window::Create(const std::wstring& title, const Point& origin, const Size& size) {
  Destroy();

  const wchar_t* class_name = WindowClassRegistrar::Instance().RegisterIfNeeded(WindowProc);

  const POINT target_point = {static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
  HMONITOR monitor = MonitorFromPoint(target_point, MONITOR_DEFAULTTONEAREST);
  UINT dpi = FlutterDesktopGetDpiForMonitor(monitor);
  double scale_factor = dpi / 96.0;

  HWND window = CreateWindowExW(0, class_name, title.c_str(), WS_OVERLAPPEDWINDOW,
                                Scale(origin.x, scale_factor), Scale(origin.y, scale_factor),
                                Scale(size.width, scale_factor), Scale(size.height, scale_factor),
                                nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (window == nullptr) {
    return false;
  }
  ApplySystemTheme(window);
  return OnCreate();
}

bool Win32Window::Show() { return ShowWindow(window_handle_, SW_SHOWNORMAL) != 0; }

void Win32Window::Destroy() {
  OnDestroy();
  if (window_handle_ != nullptr) {
    DestroyWindow(window_handle_);
    window_handle_ = nullptr;
  }
  if (active_window_count == 0) {
    WindowClassRegistrar::Instance().Unregister();
  }
}

void Win32Window::AttachContent(HWND content) {
  child_content_ = content;
  SetParent(content, window_handle_);
  RECT frame = ClientArea();
  MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
             TRUE);
  SetFocus(content);
}

RECT Win32Window::ClientArea() const {
  RECT frame{};
  GetClientRect(window_handle_, &frame);
  return frame;
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create_struct = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* that = static_cast<Win32Window*>(create_struct->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
    EnableFullDpiSupportIfAvailable(window);
    that->window_handle_ = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* that = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (that != nullptr) {
    return that->HandleMessage(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      window_handle_ = nullptr;
      Destroy();
      if (quit_on_close_) {
        PostQuitMessage(0);
      }
      return 0;

    case WM_SIZE: {
      RECT frame = ClientArea();
      if (child_content_ != nullptr) {
        MoveWindow(child_content_, frame.left, frame.top, frame.right - frame.left,
                   frame.bottom - frame.top, TRUE);
      }
      return 0;
    }

    case WM_ACTIVATE:
      if (child_content_ != nullptr) {
        SetFocus(child_content_);
      }
      return 0;

    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize.x = kMinimumTrackWidth;
      info->ptMinTrackSize.y = kMinimumTrackHeight;
      return 0;
    }

    case WM_DPICHANGED: {
      auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }

    case WM_DWMCOLORIZATIONCOLORCHANGED:
      ApplySystemTheme(window_handle_);
      return 0;

    default:
      // The window the message is for, not the held handle: WM_DESTROY has
      // already cleared that when WM_NCDESTROY arrives, and the default
      // handling of WM_NCDESTROY frees the window's title and scroll data.
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

bool Win32Window::OnCreate() { return true; }

void Win32Window::OnDestroy() {}
