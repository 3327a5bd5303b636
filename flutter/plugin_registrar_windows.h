// The registrar of a plugin on Windows: a PluginRegistrar that also gives
// the plugin the engine's view, when the engine has one. Platform thread only.
#ifndef FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
#define FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_

#include <memory>

#include "flutter/flutter_view.h"
#include "flutter/flutter_windows.h"
#include "flutter/plugin_registrar.h"

namespace flutter {

class PluginRegistrarWindows : public PluginRegistrar {
 public:
  explicit PluginRegistrarWindows(FlutterDesktopPluginRegistrarRef registrar);
  // Destroys the plugins first, then the view, then the base part.
  ~PluginRegistrarWindows() override;

  // Null when the engine runs without a view.
  FlutterView* GetView() const { return view_.get(); }

 private:
  std::unique_ptr<FlutterView> view_;
};

}  // namespace flutter

#endif  // FLUTTER_PLUGIN_REGISTRAR_WINDOWS_H_
