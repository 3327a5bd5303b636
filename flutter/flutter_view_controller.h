// Runs an engine inside a child window: creates the engine from a project,
// hands it to the engine's view controller and owns the view. Destroying the
// controller ends the engine. Platform thread only.
#ifndef FLUTTER_FLUTTER_VIEW_CONTROLLER_H_
#define FLUTTER_FLUTTER_VIEW_CONTROLLER_H_

#include <memory>
#include <optional>

#include "flutter/engine_project.h"
#include "flutter/flutter_engine.h"
#include "flutter/flutter_view.h"
#include "flutter/flutter_windows.h"

namespace flutter {

class FlutterViewController {
 public:
  // `width` and `height` in physical pixels. When the engine refuses the view
  // controller, reports "Failed to create view controller." on standard error
  // and leaves the controller without a view.
  FlutterViewController(int width, int height, const EngineProject& project);
  virtual ~FlutterViewController();

  FlutterViewController(const FlutterViewController&) = delete;
  FlutterViewController& operator=(const FlutterViewController&) = delete;

  // The engine wrapper (it no longer owns the engine: the controller does).
  FlutterEngine* engine() const { return engine_.get(); }
  // Null when creation failed.
  FlutterView* view() const { return view_.get(); }

  // Both do nothing (no result) on a controller whose creation failed.
  void ForceRedraw();

  // Offers a top-level window message to the engine: its result when the
  // engine consumed the message, nothing otherwise.
  std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam);

 private:
  // Declared before the view so that the view goes first, the engine last.
  std::shared_ptr<FlutterEngine> engine_;
  std::unique_ptr<FlutterView> view_;
  FlutterDesktopViewControllerRef controller_ = nullptr;
};

}  // namespace flutter

#endif  // FLUTTER_FLUTTER_VIEW_CONTROLLER_H_
