// Registration entry points of the two plugins that live in libraries of their
// own beside the program (share_plus_plugin.dll and
// url_launcher_windows_plugin.dll, reached through their import libraries).
// Each takes the registrar the engine made for it and returns nothing.
#ifndef RUNNER_IMPORTED_PLUGINS_H_
#define RUNNER_IMPORTED_PLUGINS_H_

#include "flutter/flutter_windows.h"

extern "C" {

void SharePlusWindowsPluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar);

void UrlLauncherWindowsRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar);

}  // extern "C"

#endif  // RUNNER_IMPORTED_PLUGINS_H_
