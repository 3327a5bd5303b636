/*
 * Pairs each plugin's C entry point with a registrar requested under that plugin's own name; a
 * further plugin needs one more such call and its declaration.
 */
#include "runner/generated_plugin_registrant.h"

#include "firebase_core/firebase_core_plugin_c_api.h"
#include "runner/imported_plugins.h"

void RegisterGeneratedPlugins(flutter::PluginRegistry* registry) {
  FirebaseCorePluginCApiRegisterWithRegistrar(
      registry->GetPluginRegistrar("FirebaseCorePluginCApi"));
  SharePlusWindowsPluginCApiRegisterWithRegistrar(
      registry->GetPluginRegistrar("SharePlusWindowsPluginCApi"));
  UrlLauncherWindowsRegisterWithRegistrar(registry->GetPluginRegistrar("UrlLauncherWindows"));
}
