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

class LoggerBase;

class App {
 public:
  // The name that makes an app the default app, listed last by ListApps.
  static constexpr const char* kDefaultAppName = "__FIRAPP_DEFAULT";

  // Why Create made no app.
  enum class CreateFailure {
    // app_id, api_key or project_id is missing and the default configuration
    // file does not supply it.
    kIncompleteOptions,
    // The app's heartbeat thread could not be started (a thread or process
    // limit is reached).
    kNoThread,
  };

  // The app registered under `name` (byte-wise, case-sensitive): the existing
  // one (its options unchanged; logs "App %s already created, options will
  // not be applied." at Error level), or a new one made from `options`
  // completed by AppOptions::PopulateMissingFromDefaults. A new app registers
  // the app core's libraries in the user agent and starts its heartbeat
  // controller, whose file work runs on the controller's own thread; the app
  // is registered only once all of that is set up, and its first heartbeat
  // step is scheduled only after that.
  //
  // Null, after logging why and with no app registered, when the options
  // cannot be completed or the heartbeat thread cannot be started; then
  // `*failure` (when given) says which. The app core's libraries may stay
  // registered after a thread failure (they are process-wide); a later
  // Create of the name starts afresh.
  static App* Create(const AppOptions& options, const std::string& name,
                     CreateFailure* failure = nullptr);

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
  // Only an app that was never registered (its creation failed) is
  // destroyed; the registry holds every other one until the process ends.
  friend struct std::default_delete<App>;

  App(std::string name, AppOptions options);
  ~App();

  // Makes the heartbeat controller, lending it `logger` (the app's own, which
  // must outlive it), and starts its worker thread. False, after logging why,
  // when the thread cannot be started.
  bool StartHeartbeatController(LoggerBase* logger);

  const std::string name_;
  const AppOptions options_;
  // Lent to the heartbeat controller, so declared before it.
  heartbeat::DateProviderImpl date_provider_;
  std::shared_ptr<heartbeat::HeartbeatController> heartbeat_controller_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_APP_H_
