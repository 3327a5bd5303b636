#include "runner/flutter_window.h"

#include <optional>

#include "runner/generated_plugin_registrant.h"

FlutterWindow::FlutterWindow(const EngineProject& project) : project_(project) {}

// Members go in reverse order: the controller (and the engine) before the
// project, both before the Win32Window part.
FlutterWindow::~FlutterWindow() = default;

bool FlutterWindow::OnCreate() {
  if (!Win32Window::OnCreate()) {
    return false;
  }

  RECT frame = ClientArea();
  // The engine draws in physical pixels: the client area as it is.
  flutter_controller_.reset();
  flutter_controller_ = std::make_unique<flutter::FlutterViewController>(
      frame.right - frame.left, frame.bottom - frame.top, project_);
  if (flutter_controller_->engine() == nullptr || flutter_controller_->view() == nullptr) {
    // A controller that failed has no handle, and the engine it was given has
    // already ended: keep no part of it, so that messages still reaching this
    // hidden window go to the base handler alone.
    flutter_controller_.reset();
    return false;
  }
  RegisterGeneratedPlugins(flutter_controller_->engine());
  AttachContent(flutter_controller_->view()->GetNativeWindow());

  // Created hidden: it appears with the engine's first frame, not before.
  flutter_controller_->engine()->SetNextFrameCallback([this]() { Show(); });
  flutter_controller_->ForceRedraw();
  return true;
}

void FlutterWindow::OnDestroy() { flutter_controller_.reset(); }

LRESULT FlutterWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (flutter_controller_) {
    std::optional<LRESULT> result =
        flutter_controller_->HandleTopLevelWindowProc(window, message, wparam, lparam);
    if (result) {
      return *result;
    }
  }

  if (message == WM_FONTCHANGE && flutter_controller_) {
    flutter_controller_->engine()->ReloadSystemFonts();
  }

  return Win32Window::HandleMessage(window, message, wparam, lparam);
}
