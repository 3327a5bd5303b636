#ifndef FIREBASE_APP_APP_H_
#define FIREBASE_APP_APP_H_

// firebase::App: one Firebase app of the process, with the name it was created
// under and its completed options, plus the process-wide library registry
// that forms the user agent.
//
// Apps live in a process-wide registry (a deliberate process-lifetime
// singleton, guarded by the recursive app registry lock): App::Create adds
// them and nothing removes or destroys them, so an App pointer stays valid
// until the process ends. Every static operation below may be called from any
// thread; the registry serialises them.

#include <memory>
#include <string>
#include <vector>

#include "firebase/app/app_options.h"
#include "firebase/app/date_provider.h"

namespace firebase {

namespace heartbeat {
class HeartbeatController;
}

class App {
 public:
  // The name that makes an app the default app, listed last by ListApps.
  static constexpr const char* kDefaultAppName = "__FIRAPP_DEFAULT";

  // The app registered under `name` (byte-wise, case-sensitive): the existing
  // one (its options unchanged; logs "App %s already created, options will
  // not be applied." at Error level), or a new one made from `options`
  // completed by AppOptions::PopulateMissingFromDefaults. Null, with nothing
  // registered, when app_id, api_key or project_id cannot be completed. A new
  // app registers the app core's libraries in the user agent and starts its
  // heartbeat controller, whose file work runs on the controller's own thread.
  static App* Create(const AppOptions& options, const std::string& name);

  // The app registered under `name`, or null.
  static App* FindByName(const std::string& name);

  // Every app: all but the default app in ascending byte-wise name order,
  // then the default app if there is one.
  static std::vector<App*> ListApps();

  // Enters `library` with `version` in the user agent (rules in
  // library_registry.h).
  static void RegisterLibrary(const std::string& library, const std::string& version);

  // "name/version" of every registered library in byte-wise name order,
  // separated by single spaces; empty when none is registered.
  static std::string GetUserAgent();

  const std::string& name() const { return name_; }
  const AppOptions& options() const { return options_; }

  App(const App&) = delete;
  App& operator=(const App&) = delete;

 private:
  App(std::string name, AppOptions options);
  // Apps are never destroyed; the registry holds them until the process ends.
  ~App();

  const std::string name_;
  const AppOptions options_;
  // Lent to the heartbeat controller, so declared before it.
  heartbeat::DateProviderImpl date_provider_;
  std::shared_ptr<heartbeat::HeartbeatController> heartbeat_controller_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_APP_H_
