#include "firebase_core/reply_envelope.h"

#include <utility>

namespace firebase_core_windows {

flutter::EncodableValue SuccessEnvelope(flutter::EncodableValue result) {
  return flutter::ValueList{std::move(result)};
}

flutter::EncodableValue ErrorEnvelope(const FlutterError& error) {
  return flutter::ValueList{error.code(), error.message(), error.details()};
}

flutter::EncodableValue ErrorEnvelope(const std::string& text) {
  return flutter::ValueList{text, "Error", flutter::EncodableValue()};
}

}  // namespace firebase_core_windows
