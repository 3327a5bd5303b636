// Shared by the two stand-in plugin libraries: the one line each registration
// entry point prints. Platform thread (the entry points are called there).
#ifndef RUNNER_STAND_IN_PLUGINS_REGISTRATION_LOG_H_
#define RUNNER_STAND_IN_PLUGINS_REGISTRATION_LOG_H_

#include "flutter/flutter_windows.h"

// Prints "LIBRARY (stand-in): ENTRY_POINT(registrar), view in "TITLE"" on
// standard output, where TITLE is the title of the top-level window that holds
// the engine's view at the time of the call (the host attaches the view only
// after registering the plugins); "(null)" for a null registrar, "no view"
// when the registrar has none.
void LogRegistration(const char* library, const char* entry_point,
                     FlutterDesktopPluginRegistrarRef registrar);

#endif  // RUNNER_STAND_IN_PLUGINS_REGISTRATION_LOG_H_
