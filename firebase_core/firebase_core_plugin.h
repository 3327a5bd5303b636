// FirebaseCorePlugin: the native half of the core plugin. It implements both
// host interfaces and turns the Dart side's requests into calls on the app
// core: initializeApp creates (or finds) an app, initializeCore lists the
// apps, optionsFromResource reads the default configuration file; the
// per-app setters and delete change nothing and succeed.
//
// The plugin holds no state. It is created by RegisterWithRegistrar and owned
// by the registrar, which destroys it when the engine shuts down; the apps it
// creates belong to the app registry and outlive it. Every operation replies
// before it returns. Platform thread only.
#ifndef FIREBASE_CORE_FIREBASE_CORE_PLUGIN_H_
#define FIREBASE_CORE_FIREBASE_CORE_PLUGIN_H_

#include <string>

#include "firebase_core/firebase_app_host_api.h"
#include "firebase_core/firebase_core_host_api.h"
#include "flutter/plugin_registrar.h"
#include "flutter/plugin_registrar_windows.h"

namespace firebase_core_windows {

class FirebaseCorePlugin : public flutter::Plugin,
                           public FirebaseCoreHostApi,
                           public FirebaseAppHostApi {
 public:
  // The entry the plugin makes in the app core's user agent.
  static const std::string kLibraryName;  // "zurizez-orer-izer"
  static constexpr const char* kLibraryVersion = "3.15.2";

  // Error codes of the plugin's own error replies.
  static constexpr const char* kMissingOptionsCode = "missing-options";
  static constexpr const char* kNoThreadCode = "no-thread";
  static constexpr const char* kNoConfigurationFileCode = "no-configuration-file";

  // Creates the plugin, installs its six channel handlers on the registrar's
  // messenger, hands the plugin to the registrar and enters the plugin's
  // library in the user agent.
  static void RegisterWithRegistrar(flutter::PluginRegistrarWindows* registrar);

  FirebaseCorePlugin() = default;
  ~FirebaseCorePlugin() override = default;

  // Creates the app `app_name` from the request, completed from the default
  // configuration file where it lacks apiKey, appId or projectId, and replies
  // with its description. An app of that name that exists already is
  // described as it is: the request's options are not applied. When the
  // options cannot be completed no app exists and the reply is the error
  // kMissingOptionsCode, whose message names the missing options. When the
  // app's heartbeat thread cannot be started (a thread or process limit is
  // reached) no app exists either and the reply is the error kNoThreadCode;
  // the request may be sent again.
  void InitializeApp(const std::string& app_name, const CoreFirebaseOptions& initialize_app_request,
                     std::function<void(ErrorOr<CoreInitializeResponse> reply)> result) override;
  // Replies with the description of every app, the default app last.
  void InitializeCore(std::function<void(ErrorOr<flutter::ValueList> reply)> result) override;
  // On the desktop the configuration file is the options resource: replies
  // with the options of the default configuration file (trackingId included
  // when it has one), or with the error kNoConfigurationFileCode when no
  // default configuration file loads.
  void OptionsFromResource(std::function<void(ErrorOr<CoreFirebaseOptions> reply)> result) override;

  // These change nothing and reply success, whether or not the app exists.
  void SetAutomaticDataCollectionEnabled(const std::string& app_name, bool enabled,
                                         FirebaseAppHostApi::Result result) override;
  void SetAutomaticResourceManagementEnabled(const std::string& app_name, bool enabled,
                                             FirebaseAppHostApi::Result result) override;
  // Deletes nothing: apps live until the process ends.
  void Delete(const std::string& app_name, FirebaseAppHostApi::Result result) override;
};

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_FIREBASE_CORE_PLUGIN_H_
