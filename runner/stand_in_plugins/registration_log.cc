#include "runner/stand_in_plugins/registration_log.h"

#include <cstdio>
#include <string>

namespace {

// UTF-8 title of the top-level window that holds the view, or a note why
// there is none.
std::string ViewPlace(FlutterDesktopPluginRegistrarRef registrar) {
  FlutterDesktopViewRef view = FlutterDesktopPluginRegistrarGetView(registrar);
  HWND view_window = view != nullptr ? FlutterDesktopViewGetHWND(view) : nullptr;
  if (view_window == nullptr) return "no view";
  HWND root = GetAncestor(view_window, GA_ROOT);
  wchar_t title[256] = L"";
  if (root != nullptr) GetWindowTextW(root, title, 256);
  char utf8[1024] = "";
  WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof(utf8), nullptr, nullptr);
  return std::string("view in \"") + utf8 + "\"";
}

}  // namespace

void LogRegistration(const char* library, const char* entry_point,
                     FlutterDesktopPluginRegistrarRef registrar) {
  std::string place = registrar != nullptr ? "registrar, " + ViewPlace(registrar) : "(null)";
  std::printf("%s (stand-in): %s(%s)\n", library, entry_point, place.c_str());
  std::fflush(stdout);
}
