#include "firebase/app/app.h"

#include <memory>
#include <system_error>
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

App* App::Create(const AppOptions& options, const std::string& name, CreateFailure* failure) {
  App* app;
  {
    // Held from the lookup to the insertion so that two threads creating the
    // same name cannot both get past the lookup: the second one finds the
    // first one's app instead of tripping AddApp's invariant. The registry
    // calls below run with it held; the logging calls take the log lock
    // inside it.
    MutexGuard guard(internal::AppRegistryLock());
    if (App* existing = internal::FindAppLocked(name)) {
      LogError("App %s already created, options will not be applied.", name.c_str());
      return existing;
    }
    LogDebug("Creating Firebase App %s for %s", name.c_str(), kSdkDescription);

    // Checks early that the platform can make the semaphores the scheduler
    // needs; the outcome changes nothing.
    LogDebug("Validating semaphore creation.");
    { Semaphore probe(0); }

    AppOptions completed = options;
    if (!completed.PopulateMissingFromDefaults()) {
      if (failure) *failure = CreateFailure::kIncompleteOptions;
      return nullptr;
    }

    internal::RegisterCommonLibraries();

    // The app is set up whole before it is registered: a failure on the way
    // leaves no app behind, and no other thread finds one half made. The
    // entry comes first, since its logger is lent to the app's parts and so
    // must outlive them when the app is dropped.
    auto entry = std::make_unique<internal::AppEntry>();
    std::unique_ptr<App> made(new App(name, std::move(completed)));
    entry->app = made.get();
    if (!made->StartHeartbeatController(&entry->logger)) {
      if (failure) *failure = CreateFailure::kNoThread;
      return nullptr;
    }
    app = internal::AddApp(std::move(entry));
    made.release();  // the registry holds it now
  }

  // No work of the app runs before it is registered.
  app->heartbeat_controller_->LogHeartbeat();
  return app;
}

bool App::StartHeartbeatController(LoggerBase* logger) {
  heartbeat_controller_ = std::make_shared<heartbeat::HeartbeatController>(
      options_.package_name() + "." + name_, logger, date_provider_);
  try {
    heartbeat_controller_->StartWorker();
  } catch (const std::system_error& error) {
    LogError("Unable to start the heartbeat thread of app %s: %s", name_.c_str(), error.what());
    return false;
  }
  return true;
}

}  // namespace firebase
