// The outcome of a host operation that has a result: exactly one of a value
// of type T or a FlutterError. The reply code asks HasError() and then takes
// (moves) the one it holds out. A plain value; not synchronised.
#ifndef FIREBASE_CORE_ERROR_OR_H_
#define FIREBASE_CORE_ERROR_OR_H_

#include <utility>
#include <variant>

#include "firebase_core/flutter_error.h"

namespace firebase_core_windows {

template <typename T>
class ErrorOr {
 public:
  ErrorOr(const T& value) : value_or_error_(std::in_place_index<0>, value) {}
  ErrorOr(T&& value) : value_or_error_(std::in_place_index<0>, std::move(value)) {}
  ErrorOr(const FlutterError& error) : value_or_error_(std::in_place_index<1>, error) {}
  ErrorOr(FlutterError&& error) : value_or_error_(std::in_place_index<1>, std::move(error)) {}

  bool HasError() const { return value_or_error_.index() == 1; }

  // Only when !HasError().
  const T& value() const { return std::get<0>(value_or_error_); }
  T TakeValue() && { return std::get<0>(std::move(value_or_error_)); }

  // Only when HasError().
  const FlutterError& error() const { return std::get<1>(value_or_error_); }
  FlutterError TakeError() && { return std::get<1>(std::move(value_or_error_)); }

 private:
  std::variant<T, FlutterError> value_or_error_;
};

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_ERROR_OR_H_
