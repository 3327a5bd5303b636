// Win32Window: the base of the program's top-level window. It registers the
// window class, creates the native window hidden at a DPI-scaled position and
// size, routes every window message to HandleMessage, keeps one child content
// window (the engine's view) sized to its client area and focused, follows the
// system's light or dark app theme, and ends the message loop when it is
// closed if asked to.
//
// Platform thread only. The live-window count and the class registration are
// process-wide and unlocked for that reason.
#ifndef RUNNER_WIN32_WINDOW_H_
#define RUNNER_WIN32_WINDOW_H_

#include <windows.h>

#include <cstdint>
#include <string>

class Win32Window {
 public:
  // Logical units: 96 DPI is one pixel per unit.
  struct Point {
    Point(int32_t x_value, int32_t y_value) : x(x_value), y(y_value) {}
    int32_t x;
    int32_t y;
  };
  struct Size {
    Size(int32_t width_value, int32_t height_value) : width(width_value), height(height_value) {}
    int32_t width;
    int32_t height;
  };

  Win32Window();
  virtual ~Win32Window();

  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Destroys any native window this object already has, then creates a new
  // one, hidden, at `origin` and `size` scaled by the DPI of the monitor
  // nearest to `origin`, applies the system theme and returns OnCreate().
  // False when the native window cannot be created or OnCreate() fails.
  bool Create(const std::wstring& title, const Point& origin, const Size& size);

  // Shows the native window; true when ShowWindow reports success.
  bool Show();

  // Runs OnDestroy(), destroys the native window when there is one, and
  // unregisters the window class once no Win32Window object is left.
  void Destroy();

  // Makes `content` the child content window: reparents it, sizes it to the
  // client area and gives it keyboard focus.
  void AttachContent(HWND content);

  // The native window, or null before Create and after destruction.
  HWND GetHandle() const { return window_handle_; }

  // The native window's client rectangle.
  RECT ClientArea() const;

  // When set, destroying the native window posts the quit message.
  void SetQuitOnClose(bool quit_on_close) { quit_on_close_ = quit_on_close; }

 protected:
  // Handles every message after WM_NCCREATE; unhandled ones go to
  // DefWindowProcW. Overrides must call this for messages they do not take.
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // Called by Create once the native window exists; false fails Create.
  virtual bool OnCreate();

  // Called by Destroy and again by the WM_DESTROY it causes, so overrides
  // must do nothing the second time.
  virtual void OnDestroy();

 private:
  // Sees the class name, for tests (runner/testing/win32_window_test_peer.h).
  friend class Win32WindowTestPeer;

  // Name of the window class every Win32Window uses.
  static const wchar_t* ClassName();

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  bool quit_on_close_ = false;
  HWND window_handle_ = nullptr;
  HWND child_content_ = nullptr;
};

#endif  // RUNNER_WIN32_WINDOW_H_
