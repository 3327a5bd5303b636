// Stand-in for share_plus_plugin.dll, the sharing plugin that lives outside
// this program. It exists so the program links and runs where the real library
// is absent; its registration entry point only says that it was called.
#include "flutter/flutter_windows.h"
#include "runner/stand_in_plugins/registration_log.h"

extern "C" __declspec(dllexport) void SharePlusWindowsPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  LogRegistration("share_plus_plugin", "SharePlusWindowsPluginCApiRegisterWithRegistrar",
                  registrar);
}
