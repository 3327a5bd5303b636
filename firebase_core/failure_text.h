// The text by which the plugin reports a standard failure to the Dart side.
// The three failure kinds that bad input causes have fixed texts on the wire,
// the same on every build, whatever the standard library's own wording:
//
//   std::bad_variant_access  -> "bad variant access"   (wrong kind of value)
//   std::out_of_range        -> "invalid vector subscript" (list too short)
//   std::bad_cast            -> "Bad any_cast"         (wrong record type)
//
// Any other failure is described by its own what() text. Any thread.
#ifndef FIREBASE_CORE_FAILURE_TEXT_H_
#define FIREBASE_CORE_FAILURE_TEXT_H_

#include <exception>
#include <string>

namespace firebase_core_windows {

std::string FailureText(const std::exception& failure);

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_FAILURE_TEXT_H_
