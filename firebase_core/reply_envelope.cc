#include "firebase_core/reply_envelope.h"

#include <utility>

namespace firebase_core_windows {

// Each envelope is built entry by entry: a braced list would copy every entry
// (an initializer list's elements are const), the whole result included.

flutter::EncodableValue SuccessEnvelope(flutter::EncodableValue result) {
  flutter::ValueList envelope;
  envelope.reserve(1);
  envelope.push_back(std::move(result));
  return flutter::EncodableValue(std::move(envelope));
}

flutter::EncodableValue ErrorEnvelope(const FlutterError& error) {
  flutter::ValueList envelope;
  envelope.reserve(3);
  envelope.emplace_back(error.code());
  envelope.emplace_back(error.message());
  envelope.push_back(error.details());
  return flutter::EncodableValue(std::move(envelope));
}

flutter::EncodableValue ErrorEnvelope(std::string text) {
  flutter::ValueList envelope;
  envelope.reserve(3);
  envelope.emplace_back(std::move(text));
  envelope.emplace_back("Error");
  envelope.emplace_back();
  return flutter::EncodableValue(std::move(envelope));
}

}  // namespace firebase_core_windows
