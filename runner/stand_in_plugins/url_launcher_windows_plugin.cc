// Stand-in for url_launcher_windows_plugin.dll, the URL launching plugin that
// lives outside this program. It exists so the program links and runs where
// the real library is absent; its registration entry point only says that it
// was called.
#include <cstdio>

#include "flutter/flutter_windows.h"

extern "C" __declspec(dllexport) void UrlLauncherWindowsRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  std::printf("url_launcher_windows_plugin (stand-in): UrlLauncherWindowsRegisterWithRegistrar(%s)\n",
              registrar != nullptr ? "registrar" : "null");
  std::fflush(stdout);
}
