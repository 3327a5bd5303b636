// The plugin registrars of the process, one per engine registrar handle.
// A deliberate process-lifetime singleton: created on first use, never
// destroyed. Platform thread only (its table has no lock); the engine calls
// the destruction handler on that thread while it shuts down.
#ifndef FLUTTER_REGISTRAR_MANAGER_H_
#define FLUTTER_REGISTRAR_MANAGER_H_

#include <map>
#include <memory>

#include "base/no_destructor.h"
#include "flutter/flutter_windows.h"
#include "flutter/plugin_registrar_windows.h"

namespace flutter {

class RegistrarManager {
 public:
  static RegistrarManager* GetInstance();

  RegistrarManager(const RegistrarManager&) = delete;
  RegistrarManager& operator=(const RegistrarManager&) = delete;

  // The registrar for `registrar`, made on the first request for the handle
  // and kept until the engine destroys the handle. Sets the engine's
  // destruction handler for the handle on every call.
  PluginRegistrarWindows* GetWindowsRegistrar(FlutterDesktopPluginRegistrarRef registrar);

  // The destruction handler: destroys the registrar kept for `registrar`
  // (with its plugins, messenger, texture registrar and view), if any.
  static void ForgetRegistrar(FlutterDesktopPluginRegistrarRef registrar);

 private:
  friend class base::NoDestructor<RegistrarManager>;  // holds the one instance

  RegistrarManager() = default;
  ~RegistrarManager() = default;

  std::map<FlutterDesktopPluginRegistrarRef, std::unique_ptr<PluginRegistrarWindows>> registrars_;
};

}  // namespace flutter

#endif  // FLUTTER_REGISTRAR_MANAGER_H_
