#ifndef FIREBASE_APP_APP_REGISTRY_H_
#define FIREBASE_APP_APP_REGISTRY_H_

// Internal to the app core: the process-wide app table behind App (app.h).
// The table maps app names (byte-wise, case-sensitive) to the app and its own
// logger; it is created by the first AddApp and, like its apps, lives until
// the process ends.
//
// The functions that say REQUIRES(AppRegistryLock()) run with the lock held
// by their caller, for App::Create, which holds it from its lookup to the
// insertion; the others take it themselves.

#include <memory>
#include <string>

#include "firebase/app/logger.h"
#include "firebase/app/mutex.h"
#include "firebase/app/thread_annotations.h"

namespace firebase {

class App;

namespace internal {

// One registered app with its own logger (level Verbose, parent the
// process-wide system logger). App::Create makes the entry before the app is
// published, so that the app's parts can be built with the logger; from
// AddApp on the table owns it.
struct AppEntry {
  AppEntry();

  App* app = nullptr;  // not owned
  Logger logger;
};

// The app registry lock: recursive, created during static initialisation and
// never destroyed (a deliberate process-lifetime object). It guards the app
// table and the library registry; the log lock is always taken inside it.
Mutex& AppRegistryLock();

// Publishes the entry's app: registers the entry under the app's name and
// returns the app, which any thread can find once the lock is released. An
// app named App::kDefaultAppName becomes the default app. A name that is
// already taken is an invariant violation: the assertion "!existing_app" ends
// the process.
App* AddApp(std::unique_ptr<AppEntry> entry) REQUIRES(AppRegistryLock());

// The app registered under `name`, or null (App::FindByName).
App* FindAppLocked(const std::string& name) REQUIRES(AppRegistryLock());

// The logger of the app registered under `name`, or null. The logger lives
// as long as the process.
Logger* FindAppLogger(const std::string& name);

// Enters the app core's own libraries in the user agent, once per process.
void RegisterCommonLibraries() REQUIRES(AppRegistryLock());

}  // namespace internal
}  // namespace firebase

#endif  // FIREBASE_APP_APP_REGISTRY_H_
