/*
 * Looks up the C++ registrar for the engine's C handle in the shared RegistrarManager and
 * registers the plugin with it.
 */
#include "firebase_core/firebase_core_plugin_c_api.h"

#include "firebase_core/firebase_core_plugin.h"
#include "flutter/registrar_manager.h"

void FirebaseCorePluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar) {
  firebase_core_windows::FirebaseCorePlugin::RegisterWithRegistrar(
      flutter::RegistrarManager::GetInstance()->GetWindowsRegistrar(registrar));
}
