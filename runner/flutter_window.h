// FlutterWindow: the program's one top-level window. On creation it starts the
// engine inside a view controller sized to the client area, registers the
// application's native plugins, makes the engine's view its child content and
// shows itself once the engine has drawn its first frame. Every window message
// is offered to the engine first. Destroying the native window ends the view
// controller and, with it, the engine and its plugins.
//
// Platform thread only.
#ifndef RUNNER_FLUTTER_WINDOW_H_
#define RUNNER_FLUTTER_WINDOW_H_

#include <memory>

#include "flutter/engine_project.h"
#include "flutter/flutter_view_controller.h"
#include "runner/win32_window.h"

class FlutterWindow : public Win32Window {
 public:
  // Keeps a copy of `project`, the engine that OnCreate starts.
  explicit FlutterWindow(const EngineProject& project);
  ~FlutterWindow() override;

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  // False when the view controller comes without an engine or a view.
  bool OnCreate() override;
  // Ends the view controller; does nothing when there is none.
  void OnDestroy() override;

 private:
  EngineProject project_;
  std::unique_ptr<flutter::FlutterViewController> flutter_controller_;
};

#endif  // RUNNER_FLUTTER_WINDOW_H_
