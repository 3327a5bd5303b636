#ifndef STAND_IN_ENGINE_VALUE_NOTATION_H_
#define STAND_IN_ENGINE_VALUE_NOTATION_H_

// A readable text form of channel values, used by the stand-in's Dart side
// for session files and reply lines. Printing a value and parsing the text
// gives the value back (NaN keeps only its sign).
//
//   null  true  false
//   7  -3                    32-bit integer
//   7L                       64-bit integer
//   1.5  1.0  -0.0  1e+300  nan  -nan  inf  -inf     double (always with '.',
//                            an exponent, or a word, so never read as integer)
//   "a\"b\\ \n \r \t \x00 \u00e9 \U0001F600"   string of bytes: \xHH is one
//                            raw byte, \u and \U a code point as UTF-8; other
//                            text stands for itself (UTF-8 passes through)
//   u8[1, 2]  i32[-1]  i64[5]  f64[1.5, nan]  f32[0.25]   typed arrays
//   [a, b]                   list
//   {k: v, "x": 1}           map (no key twice; nan and -nan are one key)
//   options[...]  response[...]   the records of tag 129 and 130 and their list
//
// Blanks (space, tab) may stand between any two tokens. Any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "flutter/encodable_value.h"

namespace stand_in {

// The value in the notation, on one line. A CustomValue that is not a
// TaggedRecord of tag 129 or 130 prints as "<custom value>", which does not
// parse.
std::string PrintValue(const flutter::EncodableValue& value);

// A message's or reply's bytes in the notation: "(empty)" for none, the value
// when the bytes are exactly one value as the Dart side's codec
// (dart_side_serializer.h) writes it, else "(does not decode)".
std::string PrintMessageBytes(const std::vector<uint8_t>& bytes);

// Where and why a text is not a value. Columns count characters (UTF-8 code
// points) from 1.
struct NotationError {
  int line = 0;
  int column = 0;
  std::string message;

  std::string ToString() const;  // "line L, column C: message"
};

// Parses `text`, which must hold exactly one value (blanks around it are
// allowed) and no line break. `line` and `first_column` say where the text
// starts, for the error. Returns false, leaving *value alone, on bad text.
bool ParseValue(std::string_view text, flutter::EncodableValue* value, NotationError* error,
                int line = 1, int first_column = 1);

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_VALUE_NOTATION_H_
