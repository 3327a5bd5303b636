// The error record of the plugin's channel protocol: what an operation hands
// back instead of a result, sent to the Dart side as a three-entry error
// envelope [code, message, details]. A plain copyable value.
#ifndef FIREBASE_CORE_FLUTTER_ERROR_H_
#define FIREBASE_CORE_FLUTTER_ERROR_H_

#include <string>
#include <utility>

#include "flutter/encodable_value.h"

namespace firebase_core_windows {

class FlutterError {
 public:
  explicit FlutterError(std::string code, std::string message = std::string(),
                        flutter::EncodableValue details = flutter::EncodableValue())
      : code_(std::move(code)), message_(std::move(message)), details_(std::move(details)) {}

  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  // Null when there are no details.
  const flutter::EncodableValue& details() const { return details_; }

 private:
  std::string code_;
  std::string message_;
  flutter::EncodableValue details_;
};

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_FLUTTER_ERROR_H_
