// The engine wrapper: starts the engine from an EngineProject, owns the
// messenger over the engine's C messenger and hands out plugin registrars.
// Platform thread only.
#ifndef FLUTTER_FLUTTER_ENGINE_H_
#define FLUTTER_FLUTTER_ENGINE_H_

#include <functional>
#include <memory>
#include <string>

#include "flutter/binary_messenger.h"
#include "flutter/binary_messenger_impl.h"
#include "flutter/engine_project.h"
#include "flutter/flutter_windows.h"

namespace flutter {

// Where plugins get their registrars from.
class PluginRegistry {
 public:
  virtual ~PluginRegistry() = default;

  // The engine's registrar for the plugin `plugin_name`, or null when there
  // is no running engine.
  virtual FlutterDesktopPluginRegistrarRef GetPluginRegistrar(const std::string& plugin_name) = 0;
};

class FlutterEngine : public PluginRegistry {
 public:
  // Creates the engine described by `project`; the result of the creation is
  // kept as it comes. The wrapper owns the engine until
  // ReleaseEngineOwnership().
  explicit FlutterEngine(const EngineProject& project);
  // Destroys the engine when it still owns it, then drops the next-frame
  // callback and the messenger.
  ~FlutterEngine() override;

  FlutterEngine(const FlutterEngine&) = delete;
  FlutterEngine& operator=(const FlutterEngine&) = delete;

  // Reports "Cannot get plugin registrar on an engine that isn't running;
  // call Run first." on standard error and returns null without an engine.
  FlutterDesktopPluginRegistrarRef GetPluginRegistrar(const std::string& plugin_name) override;

  // The messenger over the engine's C messenger; lives as long as the wrapper.
  BinaryMessenger* messenger() { return messenger_.get(); }

  // Gives up ownership (the view controller takes the engine) and returns the
  // handle, which this wrapper goes on using for the calls below.
  FlutterDesktopEngineRef ReleaseEngineOwnership();

  void ReloadSystemFonts();

  // Runs `callback` once, after the engine's next frame; replaces a callback
  // set before that has not run yet.
  void SetNextFrameCallback(std::function<void()> callback);

 private:
  static void OnNextFrame(void* user_data);

  FlutterDesktopEngineRef engine_;
  std::unique_ptr<BinaryMessengerImpl> messenger_;
  bool owns_engine_ = true;
  std::function<void()> next_frame_callback_;
};

}  // namespace flutter

#endif  // FLUTTER_FLUTTER_ENGINE_H_
