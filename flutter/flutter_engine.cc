/*
 * Turns an EngineProject into a C engine and keeps the handle for later calls. CreateEngine
 * flattens the project into the C record, the constructor stores the returned handle and wraps its
 * messenger, and the registrar, font and frame calls go through that same handle. Ownership is a
 * flag beside the handle: clearing it leaves the handle usable and only stops the destructor from
 * destroying the engine.
 */
#include "flutter/flutter_engine.h"

#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

namespace flutter {

namespace {

FlutterDesktopEngineRef CreateEngine(const EngineProject& project) {
  // The record goes to a binary we do not build: zero it whole, padding
  // included, before filling it.
  FlutterDesktopEngineProperties properties;
  std::memset(&properties, 0, sizeof(properties));
  properties.assets_path = project.assets_path().c_str();
  properties.icu_data_path = project.icu_data_path().c_str();
  properties.aot_library_path = project.aot_library_path().c_str();
  properties.dart_entrypoint = project.dart_entrypoint().c_str();

  const std::vector<std::string>& arguments = project.dart_entrypoint_arguments();
  // Holds only pointers into the project's strings, so argv and the project both have to stay
  // alive until the create call returns. Two arguments give argc 2 and two borrowed pointers.
  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  properties.dart_entrypoint_argc = static_cast<int32_t>(argv.size());
  properties.dart_entrypoint_argv = argv.empty() ? nullptr : argv.data();

  for (size_t i = 0; i < project.project_settings().size(); ++i) {
    properties.project_settings[i] = project.project_settings()[i];
  }
  return FlutterDesktopEngineCreate(&properties);
}

}  // namespace

// engine_ is declared before messenger_, so it is initialised first and the messenger can be taken
// from it.
FlutterEngine::FlutterEngine(const EngineProject& project)
    : engine_(CreateEngine(project)),
      messenger_(std::make_unique<BinaryMessengerImpl>(FlutterDesktopEngineGetMessenger(engine_))) {
}

FlutterEngine::~FlutterEngine() {
  if (engine_ != nullptr && owns_engine_) {
    FlutterDesktopEngineDestroy(engine_);
  }
  engine_ = nullptr;
  next_frame_callback_ = nullptr;
  messenger_.reset();
}

FlutterDesktopPluginRegistrarRef FlutterEngine::GetPluginRegistrar(const std::string& plugin_name) {
  if (engine_ == nullptr) {
    std::cerr << "Cannot get plugin registrar on an engine that isn't running; call Run first."
              << std::endl;
    return nullptr;
  }
  return FlutterDesktopEngineGetPluginRegistrar(engine_, plugin_name.c_str());
}

FlutterDesktopEngineRef FlutterEngine::ReleaseEngineOwnership() {
  owns_engine_ = false;
  return engine_;
}

void FlutterEngine::ReloadSystemFonts() { FlutterDesktopEngineReloadSystemFonts(engine_); }

void FlutterEngine::SetNextFrameCallback(std::function<void()> callback) {
  next_frame_callback_ = std::move(callback);
  FlutterDesktopEngineSetNextFrameCallback(engine_, OnNextFrame, this);
}

void FlutterEngine::OnNextFrame(void* user_data) {
  auto* engine = static_cast<FlutterEngine*>(user_data);
  // Taken out before it runs, so that it runs at most once and may itself
  // set the callback for a later frame.
  std::function<void()> callback = std::move(engine->next_frame_callback_);
  // Moving from a std::function leaves it in an unspecified state, so the member is emptied
  // explicitly.
  engine->next_frame_callback_ = nullptr;
  if (callback) {
    callback();
  }
}

}  // namespace flutter
