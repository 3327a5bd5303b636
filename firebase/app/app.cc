#include "firebase/app/app.h"

#include <utility>

#include "firebase/app/app_registry.h"
#include "firebase/app/heartbeat_controller.h"
#include "firebase/app/log.h"
#include "firebase/app/logger.h"
#include "firebase/app/semaphore.h"

namespace firebase {
namespace {

constexpr const char kSdkDescription[] = "Firebase C++ 12.7.0";

}  // namespace

App::App(std::string name, AppOptions options)
    : name_(std::move(name)), options_(std::move(options)) {}

App::~App() = default;

App* App::Create(const AppOptions& options, const std::string& name) {
  App* app;
  {
    // Held from the lookup to the insertion so that two threads creating the
    // same name cannot both get past the lookup: the second one finds the
    // first one's app instead of tripping AddApp's invariant. Recursive, so
    // the calls below take it again.
    MutexGuard guard(internal::AppRegistryLock());
    if (App* existing = FindByName(name)) {
      LogError("App %s already created, options will not be applied.", name.c_str());
      return existing;
    }
    LogDebug("Creating Firebase App %s for %s", name.c_str(), kSdkDescription);

    // Checks early that the platform can make the semaphores the scheduler
    // needs; the outcome changes nothing.
    LogDebug("Validating semaphore creation.");
    { Semaphore probe(0); }

    AppOptions completed = options;
    if (!completed.PopulateMissingFromDefaults()) return nullptr;

    internal::RegisterCommonLibraries();
    app = internal::AddApp(new App(name, std::move(completed)));
  }

  const std::string app_key = app->options_.package_name() + "." + name;
  app->heartbeat_controller_ = std::make_shared<heartbeat::HeartbeatController>(
      app_key, internal::FindAppLogger(name), app->date_provider_);
  app->heartbeat_controller_->LogHeartbeat();
  return app;
}

}  // namespace firebase
