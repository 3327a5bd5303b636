// The reply envelopes of the plugin's channels. Every reply is one ValueList:
//
//   success            [result]                 (null for no result)
//   error from record  [code, message, details]
//   error from text    [text, "Error", null]    (the text in the code slot)
//
// Plain functions; any thread. The result and the text are moved into the
// envelope; a FlutterError's fields are copied once.
#ifndef FIREBASE_CORE_REPLY_ENVELOPE_H_
#define FIREBASE_CORE_REPLY_ENVELOPE_H_

#include <string>

#include "firebase_core/flutter_error.h"
#include "flutter/encodable_value.h"

namespace firebase_core_windows {

flutter::EncodableValue SuccessEnvelope(flutter::EncodableValue result);
flutter::EncodableValue ErrorEnvelope(const FlutterError& error);
flutter::EncodableValue ErrorEnvelope(std::string text);

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_REPLY_ENVELOPE_H_
