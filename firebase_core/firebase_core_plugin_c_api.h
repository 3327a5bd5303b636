// The core plugin's registration entry point, called once per engine run by
// the host window's plugin registration with the registrar the engine made for
// "FirebaseCorePluginCApi". Exported with C++ linkage (decorated name).
// Platform thread only.
#ifndef FIREBASE_CORE_FIREBASE_CORE_PLUGIN_C_API_H_
#define FIREBASE_CORE_FIREBASE_CORE_PLUGIN_C_API_H_

#include "flutter/flutter_windows.h"

FLUTTER_PLUGIN_EXPORT void FirebaseCorePluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#endif  // FIREBASE_CORE_FIREBASE_CORE_PLUGIN_C_API_H_
