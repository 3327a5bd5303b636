/*
 * Joins an engine wrapper to the engine's own view controller. The constructor creates the engine,
 * passes its handle on while giving up ownership, and wraps the resulting view. A null controller_
 * marks a failed creation, and the later calls and the destructor test it before they touch the C
 * interface.
 */
#include "flutter/flutter_view_controller.h"

#include <iostream>

namespace flutter {

FlutterViewController::FlutterViewController(int width, int height, const EngineProject& project)
    : engine_(std::make_shared<FlutterEngine>(project)) {
  controller_ =
      FlutterDesktopViewControllerCreate(width, height, engine_->ReleaseEngineOwnership());
  if (controller_ == nullptr) {
    std::cerr << "Failed to create view controller." << std::endl;
    return;
  }
  view_ = std::make_unique<FlutterView>(FlutterDesktopViewControllerGetView(controller_));
}

// The body runs before the members are destroyed, so the C controller ends while view_ and engine_
// still exist.
FlutterViewController::~FlutterViewController() {
  if (controller_ != nullptr) {
    FlutterDesktopViewControllerDestroy(controller_);
  }
}

// A controller whose creation failed has no engine controller to call: the
// window that holds it still sees messages until it is destroyed.
void FlutterViewController::ForceRedraw() {
  if (controller_ != nullptr) {
    FlutterDesktopViewControllerForceRedraw(controller_);
  }
}

std::optional<LRESULT> FlutterViewController::HandleTopLevelWindowProc(HWND window, UINT message,
                                                                       WPARAM wparam,
                                                                       LPARAM lparam) {
  // Read only when the engine reports the message as consumed; otherwise the value is dropped.
  LRESULT result = 0;
  if (controller_ != nullptr && FlutterDesktopViewControllerHandleTopLevelWindowProc(
                                    controller_, window, message, wparam, lparam, &result)) {
    return result;
  }
  return std::nullopt;
}

}  // namespace flutter
