/*
 * Tests the failure's dynamic type, so a class derived from a listed kind shares its text:
 * std::bad_any_cast, for instance, is reported through the std::bad_cast branch.
 */
#include "firebase_core/failure_text.h"

#include <stdexcept>
#include <typeinfo>
#include <variant>

namespace firebase_core_windows {

std::string FailureText(const std::exception& failure) {
  if (dynamic_cast<const std::bad_variant_access*>(&failure) != nullptr) {
    return "bad variant access";
  }
  if (dynamic_cast<const std::out_of_range*>(&failure) != nullptr) {
    return "invalid vector subscript";
  }
  if (dynamic_cast<const std::bad_cast*>(&failure) != nullptr) {
    return "Bad any_cast";
  }
  return failure.what();
}

}  // namespace firebase_core_windows
