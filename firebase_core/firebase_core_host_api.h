// FirebaseCoreHostApi: the operations of the core plugin on the set of apps,
// as the Dart side calls them over three channels. The plugin implements it;
// SetUpChannels binds an implementation to a messenger.
#ifndef FIREBASE_CORE_FIREBASE_CORE_HOST_API_H_
#define FIREBASE_CORE_FIREBASE_CORE_HOST_API_H_

#include <functional>
#include <string>

#include "firebase_core/core_firebase_options.h"
#include "firebase_core/core_initialize_response.h"
#include "firebase_core/error_or.h"
#include "flutter/binary_messenger.h"
#include "flutter/encodable_value.h"

namespace firebase_core_windows {

class FirebaseCoreHostApi {
 public:
  static constexpr const char* kInitializeAppChannel =
      "dev.flutter.pigeon.firebase_core_platform_interface.FirebaseCoreHostApi.initializeApp";
  static constexpr const char* kInitializeCoreChannel =
      "dev.flutter.pigeon.firebase_core_platform_interface.FirebaseCoreHostApi.initializeCore";
  static constexpr const char* kOptionsFromResourceChannel =
      "dev.flutter.pigeon.firebase_core_platform_interface.FirebaseCoreHostApi."
      "optionsFromResource";

  FirebaseCoreHostApi(const FirebaseCoreHostApi&) = delete;
  FirebaseCoreHostApi& operator=(const FirebaseCoreHostApi&) = delete;
  virtual ~FirebaseCoreHostApi() = default;

  // Each operation owns its result function and calls it once, now or later,
  // from any thread; calling it sends the reply. String and record arguments
  // are valid only during the call.

  // Creates (or finds) the app named `app_name`; results in its description.
  virtual void InitializeApp(const std::string& app_name,
                             const CoreFirebaseOptions& initialize_app_request,
                             std::function<void(ErrorOr<CoreInitializeResponse> reply)> result) = 0;
  // Results in a list of CustomValues holding a CoreInitializeResponse each.
  virtual void InitializeCore(std::function<void(ErrorOr<flutter::ValueList> reply)> result) = 0;
  // Results in the default options of this platform.
  virtual void OptionsFromResource(
      std::function<void(ErrorOr<CoreFirebaseOptions> reply)> result) = 0;

  // Installs the handlers of the three channels in `messenger`, with the
  // plugin's codec. Neither is owned; `api` must outlive the handlers.
  // A message of initializeApp must be the list [app name, options]; a bad
  // argument is answered with an error envelope, without calling `api`. The
  // other two channels do not look at the message. Platform thread.
  static void SetUpChannels(flutter::BinaryMessenger* messenger, FirebaseCoreHostApi* api);

 protected:
  FirebaseCoreHostApi() = default;
};

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_FIREBASE_CORE_HOST_API_H_
