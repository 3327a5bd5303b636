#include "runner/stand_in_plugins/registration_log.h"

#include <cstdio>

// C library calls only: the two stand-in libraries then carry no C++ runtime
// of their own, which would cost every start of the program loading it twice.

void LogRegistration(const char* library, const char* entry_point,
                     FlutterDesktopPluginRegistrarRef registrar) {
  if (registrar == nullptr) {
    std::printf("%s (stand-in): %s((null))\n", library, entry_point);
    std::fflush(stdout);
    return;
  }
  // The UTF-8 title of the top-level window that holds the view, if any.
  FlutterDesktopViewRef view = FlutterDesktopPluginRegistrarGetView(registrar);
  HWND view_window = view != nullptr ? FlutterDesktopViewGetHWND(view) : nullptr;
  if (view_window == nullptr) {
    std::printf("%s (stand-in): %s(registrar, no view)\n", library, entry_point);
    std::fflush(stdout);
    return;
  }
  HWND root = GetAncestor(view_window, GA_ROOT);
  wchar_t title[256] = L"";
  if (root != nullptr) GetWindowTextW(root, title, 256);
  char utf8[1024] = "";
  WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof(utf8), nullptr, nullptr);
  std::printf("%s (stand-in): %s(registrar, view in \"%s\")\n", library, entry_point, utf8);
  std::fflush(stdout);
}
