/*
 * Decodes the messages of the three channels that concern the set of apps and sends each outcome
 * back as an envelope. initializeApp needs a name and an options record before it calls the api;
 * the other two ignore the message. Single records go through RecordResult, which wraps them in a
 * CustomValue, while the list from initializeCore is passed on as it is.
 */
#include "firebase_core/firebase_core_host_api.h"

#include <utility>
#include <variant>

#include "firebase_core/host_api_support.h"
#include "firebase_core/reply_envelope.h"

namespace firebase_core_windows {

namespace {

// The result function of an operation whose value goes back as a CustomValue
// (the reply then carries it under the record's tag).
template <typename Record>
std::function<void(ErrorOr<Record>)> RecordResult(const flutter::ValueReply& reply) {
  // Copies reply so that it can run after the handler has returned. The outcome arrives by value,
  // so its content can be moved out.
  return [reply](ErrorOr<Record> output) {
    if (output.HasError()) {
      reply(ErrorEnvelope(std::move(output).TakeError()));
      return;
    }
    reply(SuccessEnvelope(flutter::CustomValue(std::move(output).TakeValue())));
  };
}

}  // namespace

void FirebaseCoreHostApi::SetUpChannels(flutter::BinaryMessenger* messenger,
                                        FirebaseCoreHostApi* api) {
  InstallHandler(
      messenger, kInitializeAppChannel,
      [api](const flutter::EncodableValue& message, const flutter::ValueReply& reply) {
        HandleGuarded(reply, [&] {
          const auto& arguments = std::get<flutter::ValueList>(message);
          const std::string* app_name = AppNameArgument(arguments, reply);
          if (app_name == nullptr) return;
          const flutter::EncodableValue& request = arguments.at(1);
          if (request.IsNull()) {
            reply(ErrorEnvelope("initialize_app_request_arg unexpectedly null."));
            return;
          }
          // Refers into message, so the options last only as long as the call. A value that is not
          // a custom value throws here, before api is reached.
          const auto& options = std::get<flutter::CustomValue>(request).Get<CoreFirebaseOptions>();
          api->InitializeApp(*app_name, options, RecordResult<CoreInitializeResponse>(reply));
        });
      });

  InstallHandler(messenger, kInitializeCoreChannel,
                 [api](const flutter::EncodableValue&, const flutter::ValueReply& reply) {
                   HandleGuarded(reply, [&] {
                     api->InitializeCore([reply](ErrorOr<flutter::ValueList> output) {
                       if (output.HasError()) {
                         reply(ErrorEnvelope(std::move(output).TakeError()));
                         return;
                       }
                       // The list goes in as one value: with no apps, the reply is a one-entry
                       // list holding an empty list.
                       reply(SuccessEnvelope(std::move(output).TakeValue()));
                     });
                   });
                 });

  InstallHandler(messenger, kOptionsFromResourceChannel,
                 [api](const flutter::EncodableValue&, const flutter::ValueReply& reply) {
                   HandleGuarded(reply, [&] {
                     api->OptionsFromResource(RecordResult<CoreFirebaseOptions>(reply));
                   });
                 });
}

}  // namespace firebase_core_windows
