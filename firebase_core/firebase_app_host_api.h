// FirebaseAppHostApi: the operations of the core plugin on one named app, as
// the Dart side calls them over three channels. The plugin implements it;
// SetUpChannels binds an implementation to a messenger.
#ifndef FIREBASE_CORE_FIREBASE_APP_HOST_API_H_
#define FIREBASE_CORE_FIREBASE_APP_HOST_API_H_

#include <functional>
#include <optional>
#include <string>

#include "firebase_core/flutter_error.h"
#include "flutter/binary_messenger.h"

namespace firebase_core_windows {

class FirebaseAppHostApi {
 public:
  static constexpr const char* kSetAutomaticDataCollectionEnabledChannel =
      "dev.flutter.pigeon.firebase_core_platform_interface.FirebaseAppHostApi."
      "setAutomaticDataCollectionEnabled";
  static constexpr const char* kSetAutomaticResourceManagementEnabledChannel =
      "dev.flutter.pigeon.firebase_core_platform_interface.FirebaseAppHostApi."
      "setAutomaticResourceManagementEnabled";
  static constexpr const char* kDeleteChannel =
      "dev.flutter.pigeon.firebase_core_platform_interface.FirebaseAppHostApi.delete";

  // The result of the operations below: no error means success.
  using Result = std::function<void(std::optional<FlutterError> reply)>;

  FirebaseAppHostApi(const FirebaseAppHostApi&) = delete;
  FirebaseAppHostApi& operator=(const FirebaseAppHostApi&) = delete;
  virtual ~FirebaseAppHostApi() = default;

  // Each operation owns its result function and calls it once, now or later,
  // from any thread; calling it sends the reply ([null] on success). The
  // name is valid only during the call.
  virtual void SetAutomaticDataCollectionEnabled(const std::string& app_name, bool enabled,
                                                 Result result) = 0;
  virtual void SetAutomaticResourceManagementEnabled(const std::string& app_name, bool enabled,
                                                     Result result) = 0;
  virtual void Delete(const std::string& app_name, Result result) = 0;

  // Installs the handlers of the three channels in `messenger`, with the
  // plugin's codec. Neither is owned; `api` must outlive the handlers.
  // Messages must be the lists [app name, enabled] (the setters) and
  // [app name] (delete); a bad argument is answered with an error envelope,
  // without calling `api`. Platform thread.
  static void SetUpChannels(flutter::BinaryMessenger* messenger, FirebaseAppHostApi* api);

 protected:
  FirebaseAppHostApi() = default;
};

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_FIREBASE_APP_HOST_API_H_
