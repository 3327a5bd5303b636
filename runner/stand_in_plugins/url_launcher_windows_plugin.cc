// Stand-in for url_launcher_windows_plugin.dll, the URL launching plugin that
// lives outside this program. It exists so the program links and runs where
// the real library is absent; its registration entry point only says that it
// was called.
#include "flutter/flutter_windows.h"
#include "runner/stand_in_plugins/registration_log.h"

extern "C" __declspec(dllexport) void UrlLauncherWindowsRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  LogRegistration("url_launcher_windows_plugin", "UrlLauncherWindowsRegisterWithRegistrar",
                  registrar);
}
