#include "firebase/app/app_registry.h"

#include <cstdint>
#include <map>
#include <utility>

#include "base/no_destructor.h"
#include "firebase/app/app.h"
#include "firebase/app/library_registry.h"
#include "firebase/app/log.h"
#include "firebase/app/logger.h"

namespace firebase {
namespace {

using AppTable = std::map<std::string, std::unique_ptr<internal::AppEntry>>;

// Process-wide state, never destroyed. The table stays absent until the
// first app is added.
AppTable* g_app_table GUARDED_BY(internal::AppRegistryLock()) = nullptr;
App* g_default_app GUARDED_BY(internal::AppRegistryLock()) = nullptr;

// Makes the registry lock during static initialisation, before main runs.
Mutex& g_registry_lock_at_startup = internal::AppRegistryLock();

// The process-wide library registry, made by the first operation that needs
// it, while that holds the lock, and never destroyed. The registry is not
// synchronised itself: use the reference only while the lock is held.
LibraryRegistry& GetLibraryRegistry() REQUIRES(internal::AppRegistryLock()) {
  static base::NoDestructor<LibraryRegistry> registry;
  return *registry;
}

struct CommonLibrary {
  const char* name;
  const char* version;
};

// The app core's own entries, registered in this order.
constexpr CommonLibrary kCommonLibraries[] = {
    {"fire-cpp", "12.7.0"},
    {"fire-cpp-os", "windows"},
    {"fire-cpp-arch", "x86_64"},
    {"fire-cpp-stl", "MD"},
    {"fire-cpp-buildsrc", "github_action_built"},
};

}  // namespace

namespace internal {

// The logger lets every level through to the process-wide filter.
AppEntry::AppEntry() : logger(&GetSystemLogger(), LogLevel::Verbose) {}

Mutex& AppRegistryLock() {
  // Function-local so that it exists whichever static initialiser asks first.
  static base::NoDestructor<Mutex> lock(MutexMode::Recursive);
  return *lock;
}

App* AddApp(std::unique_ptr<AppEntry> entry) {
  App* const app = entry->app;
  if (g_app_table && g_app_table->count(app->name()) != 0) LogAssert("!existing_app");

  if (app->name() == App::kDefaultAppName) g_default_app = app;
  if (!g_app_table) g_app_table = new AppTable;
  g_app_table->emplace(app->name(), std::move(entry));

  const AppOptions& options = app->options();
  // The API key is a credential and never goes into the log.
  LogDebug(
      "Added app name=%s: options, api_key=%s, app_id=%s, database_url=%s, "
      "messaging_sender_id=%s, storage_bucket=%s, project_id=%s (0x%08x)",
      app->name().c_str(), "<redacted>", options.app_id().c_str(), options.database_url().c_str(),
      options.messaging_sender_id().c_str(), options.storage_bucket().c_str(),
      options.project_id().c_str(),
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(app) & 0xFFFFFFFFu));
  return app;
}

App* FindAppLocked(const std::string& name) {
  if (!g_app_table) return nullptr;
  auto found = g_app_table->find(name);
  return found == g_app_table->end() ? nullptr : found->second->app;
}

Logger* FindAppLogger(const std::string& name) {
  MutexGuard guard(AppRegistryLock());
  if (!g_app_table) return nullptr;
  auto found = g_app_table->find(name);
  return found == g_app_table->end() ? nullptr : &found->second->logger;
}

void RegisterCommonLibraries() {
  LibraryRegistry& registry = GetLibraryRegistry();
  if (registry.common_registered()) return;
  for (const CommonLibrary& library : kCommonLibraries) {
    registry.Register(library.name, library.version);
  }
  registry.set_common_registered();
}

}  // namespace internal

App* App::FindByName(const std::string& name) {
  MutexGuard guard(internal::AppRegistryLock());
  return internal::FindAppLocked(name);
}

std::vector<App*> App::ListApps() {
  MutexGuard guard(internal::AppRegistryLock());
  std::vector<App*> apps;
  if (!g_app_table) return apps;
  apps.reserve(g_app_table->size());
  for (const auto& [name, entry] : *g_app_table) {
    if (entry->app != g_default_app) apps.push_back(entry->app);
  }
  if (g_default_app) apps.push_back(g_default_app);
  return apps;
}

void App::RegisterLibrary(const std::string& library, const std::string& version) {
  MutexGuard guard(internal::AppRegistryLock());
  GetLibraryRegistry().Register(library, version);
}

std::string App::GetUserAgent() {
  MutexGuard guard(internal::AppRegistryLock());
  return GetLibraryRegistry().user_agent();
}

}  // namespace firebase
