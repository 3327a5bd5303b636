// What the handlers of the plugin's channels share: the failure catcher and
// the app-name argument check. Platform thread (where messages arrive).
#ifndef FIREBASE_CORE_HOST_API_SUPPORT_H_
#define FIREBASE_CORE_HOST_API_SUPPORT_H_

#include <exception>
#include <string>
#include <utility>

#include "firebase_core/failure_text.h"
#include "firebase_core/reply_envelope.h"
#include "flutter/binary_messenger.h"
#include "flutter/encodable_value.h"
#include "flutter/message_channel.h"

namespace firebase_core_windows {

// Runs `handle` and answers any standard failure it raises (a bad argument,
// or a failure of the operation itself) with the error envelope of its
// FailureText, so that no exception reaches the engine's callback.
template <typename Handle>
void HandleGuarded(const flutter::ValueReply& reply, Handle&& handle) {
  try {
    std::forward<Handle>(handle)();
  } catch (const std::exception& failure) {
    reply(ErrorEnvelope(FailureText(failure)));
  }
}

// Installs `handler` for `channel_name` in `messenger`, on a channel with
// the plugin's codec. The channel object itself is not kept: the handler
// stays installed in the messenger.
void InstallHandler(flutter::BinaryMessenger* messenger, const char* channel_name,
                    flutter::ValueHandler handler);

// Entry 0 of `arguments`, the app name. Null after replying the error
// envelope "app_name_arg unexpectedly null." when the entry is null; throws
// std::out_of_range for an empty list and std::bad_variant_access for an
// entry that is not a string.
const std::string* AppNameArgument(const flutter::ValueList& arguments,
                                   const flutter::ValueReply& reply);

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_HOST_API_SUPPORT_H_
