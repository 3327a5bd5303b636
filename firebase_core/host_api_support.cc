/*
 * Installs value handlers by way of a short-lived MessageChannel, and picks the app name out of
 * decoded arguments, replying with the error itself when the name is null.
 */
#include "firebase_core/host_api_support.h"

#include <utility>
#include <variant>

#include "firebase_core/pigeon_codec.h"

namespace firebase_core_windows {

void InstallHandler(flutter::BinaryMessenger* messenger, const char* channel_name,
                    flutter::ValueHandler handler) {
  flutter::MessageChannel channel(messenger, channel_name, &PluginCodec());
  channel.SetValueHandler(std::move(handler));
}

const std::string* AppNameArgument(const flutter::ValueList& arguments,
                                   const flutter::ValueReply& reply) {
  const flutter::EncodableValue& app_name = arguments.at(0);
  if (app_name.IsNull()) {
    reply(ErrorEnvelope("app_name_arg unexpectedly null."));
    return nullptr;
  }
  // Points into `arguments`, so it is valid only as long as that list.
  return &std::get<std::string>(app_name);
}

}  // namespace firebase_core_windows
