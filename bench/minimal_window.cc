// The reference program of the start-up benchmark (scripts/bench-startup):
// the least a Win32 program does to put a window on the screen. It registers
// a window class, creates one top-level window and shows it, lets it paint
// once, and exits. Started the same way as Corvane.exe, its time from
// process start to the window being mapped on the X display is what Wine
// itself costs; Corvane.exe's time beyond it is the program's own start-up.
// Bench only: built in the Windows build, not part of the package.
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      // Painted, so shown: done.
      DestroyWindow(window);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int APIENTRY wWinMain(_In_ HINSTANCE instance, _In_opt_ HINSTANCE, _In_ wchar_t*, _In_ int) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"CORVANE_MINIMAL_WINDOW";
  if (RegisterClassW(&window_class) == 0) return 1;
  HWND window =
      CreateWindowExW(0, window_class.lpszClassName, L"Minimal window", WS_OVERLAPPEDWINDOW, 10, 10,
                      826, 532, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
