// Stand-in for share_plus_plugin.dll, the sharing plugin that lives outside
// this program. It exists so the program links and runs where the real library
// is absent; its registration entry point only says that it was called.
#include <cstdio>

#include "flutter/flutter_windows.h"

extern "C" __declspec(dllexport) void SharePlusWindowsPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  std::printf("share_plus_plugin (stand-in): SharePlusWindowsPluginCApiRegisterWithRegistrar(%s)\n",
              registrar != nullptr ? "registrar" : "null");
  std::fflush(stdout);
}
