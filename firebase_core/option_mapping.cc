/*
 * Copies options between the Dart side's record, where an optional field can be absent, and the
 * app core's AppOptions, where an unset field is an empty string. Coming back, empty turns into
 * absent, so a field sent as "" does not return as "".
 */
#include "firebase_core/option_mapping.h"

#include <optional>
#include <string>

namespace firebase_core_windows {

namespace {

std::optional<std::string> PresentUnlessEmpty(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

firebase::AppOptions MakeAppOptions(const CoreFirebaseOptions& options) {
  firebase::AppOptions app_options;
  app_options.set_api_key(options.apiKey());
  app_options.set_app_id(options.appId());
  // Optional fields are dereferenced only when present; otherwise the AppOptions field keeps its
  // default.
  if (options.databaseUrl()) app_options.set_database_url(*options.databaseUrl());
  if (options.trackingId()) app_options.set_tracking_id(*options.trackingId());
  app_options.set_messaging_sender_id(options.messagingSenderId());
  app_options.set_project_id(options.projectId());
  if (options.storageBucket()) app_options.set_storage_bucket(*options.storageBucket());
  return app_options;
}

CoreFirebaseOptions MakeCoreFirebaseOptions(const firebase::AppOptions& options) {
  CoreFirebaseOptions core_options(options.api_key(), options.app_id(),
                                   options.messaging_sender_id(), options.project_id());
  // trackingId has no line here, so a value that MakeAppOptions stored stays in the app.
  core_options.setDatabaseUrl(PresentUnlessEmpty(options.database_url()));
  core_options.setStorageBucket(PresentUnlessEmpty(options.storage_bucket()));
  return core_options;
}

CoreInitializeResponse MakeResponse(const firebase::App& app) {
  return CoreInitializeResponse(app.name(), MakeCoreFirebaseOptions(app.options()),
                                flutter::ValueMap());
}

}  // namespace firebase_core_windows
