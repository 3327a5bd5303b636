/*
 * Answers the Dart side's requests by calling the app core and converting between its types and
 * the plugin's records. Registration binds one plugin object to both groups of channels; from then
 * on a message leads to one operation, which calls its result function before it returns. The
 * object has no fields, so what lasts between calls is the set of apps kept by firebase::App.
 * Failures to create an app or load the defaults become FlutterErrors with the plugin's own codes.
 */
#include "firebase_core/firebase_core_plugin.h"

#include <memory>
#include <utility>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/app/config_file.h"
#include "firebase_core/option_mapping.h"

namespace firebase_core_windows {

namespace {

// The message of the missing-options error: which of the three required
// options the request lacked, so that neither it nor the configuration file
// supplied all of them.
std::string MissingOptionsMessage(const std::string& app_name, const CoreFirebaseOptions& request) {
  // Names are joined in the fixed order of the add calls: a request with only apiKey set yields
  // "appId, projectId".
  std::string missing;
  const auto add = [&missing](const std::string& value, const char* name) {
    if (!value.empty()) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  add(request.apiKey(), "apiKey");
  add(request.appId(), "appId");
  add(request.projectId(), "projectId");
  return "Cannot create app \"" + app_name + "\": the request lacks " + missing +
         ", and no configuration file (" + firebase::kDefaultConfigFileNames[0] + " or " +
         firebase::kDefaultConfigFileNames[1] + " in the working directory) supplies them all.";
}

std::string NoThreadMessage(const std::string& app_name) {
  return "Cannot create app \"" + app_name +
         "\": its heartbeat thread could not be started (the system's thread or process "
         "limit is reached). No app was created; the request may be sent again.";
}

}  // namespace

// A std::string is set up at run time, unlike the constexpr version, so static initialisers in
// other source files must not rely on it.
const std::string FirebaseCorePlugin::kLibraryName = "zurizez-orer-izer";

void FirebaseCorePlugin::RegisterWithRegistrar(flutter::PluginRegistrarWindows* registrar) {
  auto plugin = std::make_unique<FirebaseCorePlugin>();
  FirebaseCoreHostApi::SetUpChannels(registrar->GetMessenger(), plugin.get());
  FirebaseAppHostApi::SetUpChannels(registrar->GetMessenger(), plugin.get());
  // Moving the unique_ptr hands over ownership but leaves the object at the same address, so the
  // pointers given to the handlers above stay valid. They have to be taken first, as plugin is
  // null after this line.
  registrar->AddPlugin(std::move(plugin));
  firebase::App::RegisterLibrary(kLibraryName, kLibraryVersion);
}

void FirebaseCorePlugin::InitializeApp(
    const std::string& app_name, const CoreFirebaseOptions& initialize_app_request,
    std::function<void(ErrorOr<CoreInitializeResponse> reply)> result) {
  // Starting from kIncompleteOptions means that a null app is reported as missing options unless
  // Create sets kNoThread.
  firebase::App::CreateFailure failure = firebase::App::CreateFailure::kIncompleteOptions;
  const firebase::App* app =
      firebase::App::Create(MakeAppOptions(initialize_app_request), app_name, &failure);
  if (app == nullptr) {
    if (failure == firebase::App::CreateFailure::kNoThread) {
      result(FlutterError(kNoThreadCode, NoThreadMessage(app_name)));
    } else {
      result(FlutterError(kMissingOptionsCode,
                          MissingOptionsMessage(app_name, initialize_app_request)));
    }
    return;
  }
  result(MakeResponse(*app));
}

void FirebaseCorePlugin::InitializeCore(
    std::function<void(ErrorOr<flutter::ValueList> reply)> result) {
  const std::vector<firebase::App*> apps = firebase::App::ListApps();
  flutter::ValueList responses;
  responses.reserve(apps.size());
  for (const firebase::App* app : apps) {
    responses.emplace_back(flutter::CustomValue(MakeResponse(*app)));
  }
  result(std::move(responses));
}

void FirebaseCorePlugin::OptionsFromResource(
    std::function<void(ErrorOr<CoreFirebaseOptions> reply)> result) {
  firebase::AppOptions defaults;
  if (!firebase::LoadDefaultOptions(&defaults)) {
    result(FlutterError(kNoConfigurationFileCode,
                        std::string("No usable configuration file was found: ") +
                            firebase::kDefaultConfigFileNames[0] + " and " +
                            firebase::kDefaultConfigFileNames[1] +
                            " in the working directory are missing or malformed."));
    return;
  }
  CoreFirebaseOptions options = MakeCoreFirebaseOptions(defaults);
  // An empty tracking id is not passed on, so this step does not turn a missing id into an empty
  // string.
  if (!defaults.tracking_id().empty()) options.setTrackingId(defaults.tracking_id());
  result(std::move(options));
}

void FirebaseCorePlugin::SetAutomaticDataCollectionEnabled(const std::string&, bool,
                                                           FirebaseAppHostApi::Result result) {
  // No error means success: the caller gets the null-valued envelope although the flag is ignored.
  result(std::nullopt);
}

void FirebaseCorePlugin::SetAutomaticResourceManagementEnabled(const std::string&, bool,
                                                               FirebaseAppHostApi::Result result) {
  result(std::nullopt);
}

void FirebaseCorePlugin::Delete(const std::string&, FirebaseAppHostApi::Result result) {
  // The app stays registered, so initializeCore still lists it afterwards.
  result(std::nullopt);
}

}  // namespace firebase_core_windows
