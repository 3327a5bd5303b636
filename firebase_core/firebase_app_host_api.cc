/*
 * Decodes the messages of the three per-app channels, checks their arguments and calls the
 * matching operation of the bound api. The two setters share one handler and differ only in the
 * member pointer it is given; delete has its own, since its message needs just the name. The
 * operations report through NoValueResult, which turns the outcome into the envelope sent to Dart.
 */
#include "firebase_core/firebase_app_host_api.h"

#include <utility>
#include <variant>

#include "firebase_core/host_api_support.h"
#include "firebase_core/reply_envelope.h"

namespace firebase_core_windows {

namespace {

FirebaseAppHostApi::Result NoValueResult(const flutter::ValueReply& reply) {
  // Holds its own copy of reply, because an operation may call the result after the handler has
  // returned. Without an error the envelope carries a null value.
  return [reply](std::optional<FlutterError> error) {
    reply(error ? ErrorEnvelope(*error) : SuccessEnvelope(flutter::EncodableValue()));
  };
}

using Setter = void (FirebaseAppHostApi::*)(const std::string&, bool, FirebaseAppHostApi::Result);

// The handler of a setter channel: [app name, enabled].
flutter::ValueHandler SetterHandler(FirebaseAppHostApi* api, Setter setter) {
  return [api, setter](const flutter::EncodableValue& message, const flutter::ValueReply& reply) {
    HandleGuarded(reply, [&] {
      const auto& arguments = std::get<flutter::ValueList>(message);
      const std::string* app_name = AppNameArgument(arguments, reply);
      if (app_name == nullptr) return;
      // at() throws std::out_of_range when the list holds the name alone, so a short message is
      // not read past its end.
      const flutter::EncodableValue& enabled = arguments.at(1);
      if (enabled.IsNull()) {
        reply(ErrorEnvelope("enabled_arg unexpectedly null."));
        return;
      }
      (api->*setter)(*app_name, std::get<bool>(enabled), NoValueResult(reply));
    });
  };
}

}  // namespace

void FirebaseAppHostApi::SetUpChannels(flutter::BinaryMessenger* messenger,
                                       FirebaseAppHostApi* api) {
  InstallHandler(messenger, kSetAutomaticDataCollectionEnabledChannel,
                 SetterHandler(api, &FirebaseAppHostApi::SetAutomaticDataCollectionEnabled));
  InstallHandler(messenger, kSetAutomaticResourceManagementEnabledChannel,
                 SetterHandler(api, &FirebaseAppHostApi::SetAutomaticResourceManagementEnabled));
  InstallHandler(messenger, kDeleteChannel,
                 [api](const flutter::EncodableValue& message, const flutter::ValueReply& reply) {
                   HandleGuarded(reply, [&] {
                     const auto& arguments = std::get<flutter::ValueList>(message);
                     const std::string* app_name = AppNameArgument(arguments, reply);
                     if (app_name == nullptr) return;
                     api->Delete(*app_name, NoValueResult(reply));
                   });
                 });
}

}  // namespace firebase_core_windows
