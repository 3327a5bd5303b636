/*
 * Converts channel values to one line of text and back. Printing walks the value recursively,
 * choosing the form by variant index and appending to one output string. Parsing is recursive
 * descent over a borrowed view: one cursor moves forward, each routine starts on the first
 * character of its construct and leaves the cursor just past it, and a problem is thrown as a byte
 * offset with a message. ParseValue is the boundary where that exception becomes a line, a column
 * and a false return. The two halves must change together, because printed text has to parse back
 * to the same kind of value.
 */
#include "stand_in_engine/value_notation.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "flutter/standard_codec_serializer.h"
#include "stand_in_engine/dart_side_serializer.h"
#include "unicode/utf_conversion.h"

namespace stand_in {
namespace {

using flutter::CustomValue;
using flutter::EncodableValue;
using flutter::ValueList;
using flutter::ValueMap;

// ---- Printing ----------------------------------------------------------

template <typename Float>
std::string PrintFloat(Float number) {
  // NaN and infinity leave early, since their words hold neither '.' nor 'e' and the last step
  // would turn them into "nan.0" and "inf.0". The sign of a NaN needs signbit, because comparing a
  // NaN with 0 is false either way.
  if (std::isnan(number)) return std::signbit(number) ? "-nan" : "nan";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  // The shortest text that reads back as the same number, plain or with an
  // exponent, whichever is shorter (100.0, 1e+300).
  char text[64];
  // The overload for Float matters: 0.1f gives "0.1" as a float, but would give a long run of
  // digits if it were widened to double first.
  const std::to_chars_result end = std::to_chars(text, text + sizeof(text), number);
  std::string printed(text, end.ptr);
  // A bare "100" would read back as a 32-bit integer, so it becomes "100.0"; "1e+300" already
  // shows that it is a double.
  if (printed.find_first_of(".e") == std::string::npos) printed += ".0";
  return printed;
}

void AppendByteEscape(unsigned char byte, std::string* out) {
  // Five characters hold the backslash, the 'x', two hex digits and the terminating NUL.
  char escape[5];
  std::snprintf(escape, sizeof(escape), "\\x%02x", byte);
  *out += escape;
}

// Walks the bytes and escapes what ParseString would refuse or misread: quotes, backslashes,
// control characters and 0x7F. Ill-formed UTF-8 is escaped as well, which keeps the output valid
// UTF-8 whatever bytes the string holds.
std::string PrintString(const std::string& text) {
  std::string printed = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      printed += '\\';
      printed += static_cast<char>(c);
    } else if (c == '\n') {
      printed += "\\n";
    } else if (c == '\r') {
      printed += "\\r";
    } else if (c == '\t') {
      printed += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      printed += static_cast<char>(c);
    } else if (c >= 0x80) {
      // A well-formed sequence stands for itself; the bytes of an ill-formed
      // one are escaped one by one.
      const unicode::Utf8Sequence sequence = unicode::DecodeUtf8(std::string_view(text).substr(i));
      if (sequence.well_formed) {
        printed.append(text, i, sequence.length);
      } else {
        for (size_t k = 0; k < sequence.length; ++k) {
          AppendByteEscape(static_cast<unsigned char>(text[i + k]), &printed);
        }
      }
      // The whole sequence has been handled, so the loop restarts here; falling through to the ++i
      // below would skip one byte more.
      i += sequence.length;
      continue;
    } else {
      AppendByteEscape(c, &printed);
    }
    ++i;
  }
  return printed + "\"";
}

// Shared by the typed arrays. The prefix alone carries the element type, so i64 elements are
// printed without the 'L' that a single 64-bit integer gets.
template <typename Element, typename Format>
std::string PrintArray(const char* prefix, const std::vector<Element>& elements, Format format) {
  std::string printed = std::string(prefix) + "[";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i != 0) printed += ", ";
    printed += format(elements[i]);
  }
  return printed + "]";
}

// Declared ahead because PrintList and Print call each other for nested values.
void Print(const EncodableValue& value, std::string* out);

std::string PrintList(const ValueList& list) {
  std::string printed = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i != 0) printed += ", ";
    Print(list[i], &printed);
  }
  return printed + "]";
}

void Print(const EncodableValue& value, std::string* out) {
  auto integer = [](auto number) { return std::to_string(number); };
  switch (value.index()) {
    case flutter::kNullIndex:
      *out += "null";
      return;
    case flutter::kBoolIndex:
      *out += std::get<bool>(value) ? "true" : "false";
      return;
    case flutter::kInt32Index:
      *out += std::to_string(std::get<int32_t>(value));
      return;
    case flutter::kInt64Index:
      *out += std::to_string(std::get<int64_t>(value)) + "L";
      return;
    case flutter::kDoubleIndex:
      *out += PrintFloat(std::get<double>(value));
      return;
    case flutter::kStringIndex:
      *out += PrintString(std::get<std::string>(value));
      return;
    case flutter::kUInt8ArrayIndex:
      *out += PrintArray("u8", std::get<std::vector<uint8_t>>(value),
                         [](uint8_t b) { return std::to_string(b); });
      return;
    case flutter::kInt32ArrayIndex:
      *out += PrintArray("i32", std::get<std::vector<int32_t>>(value), integer);
      return;
    case flutter::kInt64ArrayIndex:
      *out += PrintArray("i64", std::get<std::vector<int64_t>>(value), integer);
      return;
    case flutter::kDoubleArrayIndex:
      *out += PrintArray("f64", std::get<std::vector<double>>(value), PrintFloat<double>);
      return;
    case flutter::kListIndex:
      *out += PrintList(std::get<ValueList>(value));
      return;
    case flutter::kMapIndex: {
      const ValueMap& map = std::get<ValueMap>(value);
      *out += "{";
      bool first = true;
      // Entries come out in the map's own order, not in the order they were written, so "{2.0: 3,
      // 1.0: 2}" prints as "{1.0: 2, 2.0: 3}".
      for (const auto& [key, entry] : map) {
        if (!first) *out += ", ";
        first = false;
        Print(key, out);
        *out += ": ";
        Print(entry, out);
      }
      *out += "}";
      return;
    }
    case flutter::kCustomValueIndex: {
      const CustomValue& custom = std::get<CustomValue>(value);
      // Two checks are needed: the custom value must hold a TaggedRecord, and its tag must be one
      // of the two with a name in the notation. A record with another tag ends at the placeholder,
      // like a foreign custom value.
      if (custom.Holds<TaggedRecord>()) {
        const TaggedRecord& record = custom.Get<TaggedRecord>();
        if (record.tag == kOptionsTag || record.tag == kResponseTag) {
          *out += record.tag == kOptionsTag ? "options" : "response";
          *out += PrintList(record.entries);
          return;
        }
      }
      *out += "<custom value>";
      return;
    }
    case flutter::kFloat32ArrayIndex:
      *out += PrintArray("f32", std::get<std::vector<float>>(value), PrintFloat<float>);
      return;
    default:
      *out += "<unknown>";
      return;
  }
}

// ---- Parsing -----------------------------------------------------------

struct ParseFailure {
  size_t position;
  std::string message;
};

// Holds a view, not a copy, so the text must outlive the parser. The cursor is not rewound, so an
// instance serves for one ParseWhole call.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  EncodableValue ParseWhole() {
    SkipBlanks();
    EncodableValue value = ParseAny(0);
    SkipBlanks();
    if (position_ != text_.size()) Fail("unexpected text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(std::string message) { FailAt(position_, std::move(message)); }
  [[noreturn]] void FailAt(size_t position, std::string message) {
    throw ParseFailure{position, std::move(message)};
  }

  bool AtEnd() const { return position_ >= text_.size(); }
  // Returns '\0' at the end, which lets callers test the next character without a bounds check. A
  // NUL inside the text looks the same here, so code that must tell them apart asks AtEnd.
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }

  // Line breaks are not blanks; ParseValue has refused them before the parser starts.
  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) ++position_;
  }

  // Blanks are skipped before the test, so a failure points at the offending character: "{1 2}" is
  // reported at column 4, where the 2 stands.
  void Expect(char wanted, const char* what) {
    SkipBlanks();
    if (Peek() != wanted) Fail(std::string("expected '") + wanted + "' " + what);
    ++position_;
  }

  // Digits count as word characters so that "i32" and "u8" are read as one word. ParseAny
  // therefore has to test for a number before it reads a word.
  static bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }

  std::string_view ReadWord() {
    size_t start = position_;
    while (!AtEnd() && IsWordChar(Peek())) ++position_;
    return text_.substr(start, position_ - start);
  }

  EncodableValue ParseAny(int depth) {
    // The whole value is at depth 0 and each list, map or record adds one for its contents. This
    // check is what bounds the recursion, so each nested call must pass depth + 1.
    if (depth > flutter::StandardCodecSerializer::kMaxNestingDepth) {
      Fail("values nested too deeply");
    }
    SkipBlanks();
    if (AtEnd()) Fail("expected a value");
    char c = Peek();
    if (c == '"') return EncodableValue(ParseString());
    if (c == '[') return EncodableValue(ParseList(depth));
    if (c == '{') return ParseMap(depth);
    if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) return ParseNumber();
    if (!IsWordChar(c)) Fail(std::string("unexpected character '") + c + "'");
    // Kept because ReadWord moves the cursor, while an unknown word is reported where it begins.
    size_t start = position_;
    std::string_view word = ReadWord();
    if (word == "null") return EncodableValue();
    if (word == "true") return EncodableValue(true);
    if (word == "false") return EncodableValue(false);
    // Only the unsigned words arrive here; "-nan" and "-inf" start with a sign and go through
    // ParseNumber.
    if (word == "nan") return EncodableValue(std::numeric_limits<double>::quiet_NaN());
    if (word == "inf") return EncodableValue(std::numeric_limits<double>::infinity());
    if (word == "options" || word == "response") {
      // No blanks are skipped first: a prefix and its bracket form one token, so "options [1]"
      // fails at column 8.
      if (Peek() != '[') Fail(std::string("expected '[' right after '") + std::string(word) + "'");
      TaggedRecord record{word == "options" ? kOptionsTag : kResponseTag, ParseList(depth)};
      return EncodableValue(CustomValue(std::move(record)));
    }
    if (word == "u8" || word == "i32" || word == "i64" || word == "f64" || word == "f32") {
      if (Peek() != '[') Fail(std::string("expected '[' right after '") + std::string(word) + "'");
      return ParseTypedArray(word);
    }
    FailAt(start, "unknown word '" + std::string(word) + "'");
  }

  ValueList ParseList(int depth) {
    ValueList list;
    ++position_;  // '['
    SkipBlanks();
    if (Peek() == ']') {
      ++position_;
      return list;
    }
    for (;;) {
      // After a comma a value is required, so a trailing comma as in "[1,]" fails inside ParseAny
      // at the ']'.
      list.push_back(ParseAny(depth + 1));
      SkipBlanks();
      if (Peek() == ']') {
        ++position_;
        return list;
      }
      Expect(',', "or ']' in a list");
    }
  }

  EncodableValue ParseMap(int depth) {
    ValueMap map;
    ++position_;  // '{'
    SkipBlanks();
    if (Peek() == '}') {
      ++position_;
      return EncodableValue(std::move(map));
    }
    for (;;) {
      // Blanks are skipped before the position is saved so that a repeated key is reported at the
      // key itself: column 8 in "{1: 2, 1: 3}".
      SkipBlanks();
      size_t key_position = position_;
      EncodableValue key = ParseAny(depth + 1);
      Expect(':', "after a map key");
      EncodableValue entry = ParseAny(depth + 1);
      // emplace leaves the map unchanged when an equal key exists, and that is treated as an error
      // instead of letting either entry win silently. The entry is parsed by then, so a mistake in
      // it is reported first.
      if (!map.emplace(std::move(key), std::move(entry)).second) {
        FailAt(key_position, "this key is already in the map");
      }
      SkipBlanks();
      if (Peek() == '}') {
        ++position_;
        return EncodableValue(std::move(map));
      }
      Expect(',', "or '}' in a map");
    }
  }

  // A numeric token: sign, digits, fraction, exponent, and an 'L' suffix.
  struct NumberToken {
    size_t start;
    std::string text;  // without the suffix
    bool is_float;
    bool long_suffix;
  };

  // Only settles the shape of the number; ranges are checked by the conversions. It also accepts
  // the words inf and nan, with or without a sign, since typed array elements come here directly.
  NumberToken ReadNumberToken() {
    NumberToken token{position_, "", false, false};
    size_t start = position_;
    if (Peek() == '-' || Peek() == '+') ++position_;
    // Signed words: -inf, -nan.
    if (IsWordChar(Peek()) && !(Peek() >= '0' && Peek() <= '9')) {
      std::string_view word = ReadWord();
      if (word != "inf" && word != "nan") FailAt(start, "expected a number");
      token.text = std::string(text_.substr(start, position_ - start));
      token.is_float = true;
      return token;
    }
    // Set by digits on either side of the point, so ".5" and "5." pass while "-" and "." are
    // refused.
    bool digits = false;
    while (Peek() >= '0' && Peek() <= '9') ++position_, digits = true;
    if (Peek() == '.') {
      token.is_float = true;
      ++position_;
      while (Peek() >= '0' && Peek() <= '9') ++position_, digits = true;
    }
    if (!digits) FailAt(start, "expected a number");
    if (Peek() == 'e' || Peek() == 'E') {
      token.is_float = true;
      ++position_;
      if (Peek() == '-' || Peek() == '+') ++position_;
      if (!(Peek() >= '0' && Peek() <= '9')) Fail("expected the exponent's digits");
      while (Peek() >= '0' && Peek() <= '9') ++position_;
    }
    token.text = std::string(text_.substr(start, position_ - start));
    if (Peek() == 'L') {
      if (token.is_float) Fail("'L' marks a 64-bit integer, not a double");
      token.long_suffix = true;
      ++position_;
    }
    // Stops "12ab" or "7LL" from being read as a number followed by something else.
    if (IsWordChar(Peek())) Fail("unexpected character after a number");
    return token;
  }

  // The bounds are inclusive, and kind is only wording for the message. A token with a fraction or
  // exponent is refused even when its value is whole, such as 2e3.
  int64_t ToInteger(const NumberToken& token, int64_t low, int64_t high, const char* kind) {
    if (token.is_float) FailAt(token.start, std::string("expected ") + kind + ", not a double");
    errno = 0;
    long long number = std::strtoll(token.text.c_str(), nullptr, 10);
    // The ERANGE test is needed for 64-bit bounds: strtoll clamps 9223372036854775808 to the
    // largest int64_t, which would pass the comparison. errno is cleared first because a
    // successful call leaves an old value in place.
    if (errno == ERANGE || number < low || number > high) {
      FailAt(token.start, std::string("number out of range for ") + kind);
    }
    return number;
  }

  double ToDouble(const NumberToken& token) {
    std::string_view body = token.text;
    bool negative = !body.empty() && body[0] == '-';
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
    if (body == "nan") {
      return negative ? -std::numeric_limits<double>::quiet_NaN()
                      : std::numeric_limits<double>::quiet_NaN();
    }
    if (body == "inf") {
      return negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    }
    errno = 0;
    double number = std::strtod(token.text.c_str(), nullptr);
    // Only overflow is an error. An underflow may also set ERANGE, but its result is zero or a
    // tiny number, not infinity, and is accepted.
    if (errno == ERANGE && std::isinf(number)) FailAt(token.start, "number too large for a double");
    return number;
  }

  float ToFloat(const NumberToken& token) {
    double number = ToDouble(token);
    if (std::isnan(number) || std::isinf(number)) return static_cast<float>(number);
    errno = 0;
    float single = std::strtof(token.text.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(single)) FailAt(token.start, "number too large for f32");
    return single;
  }

  EncodableValue ParseNumber() {
    NumberToken token = ReadNumberToken();
    if (token.is_float) return EncodableValue(ToDouble(token));
    if (token.long_suffix) {
      return EncodableValue(
          static_cast<int64_t>(ToInteger(token, std::numeric_limits<int64_t>::min(),
                                         std::numeric_limits<int64_t>::max(), "a 64-bit integer")));
    }
    // A plain integer beyond 32 bits is not widened silently, since that would change the kind of
    // value; the message shows the spelling with 'L' instead.
    errno = 0;
    long long number = std::strtoll(token.text.c_str(), nullptr, 10);
    if (errno == ERANGE || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max()) {
      FailAt(token.start, "number out of range for a 32-bit integer (write " + token.text +
                              "L for a 64-bit one)");
    }
    return EncodableValue(static_cast<int32_t>(number));
  }

  template <typename Element, typename Convert>
  std::vector<Element> ParseElements(Convert convert) {
    std::vector<Element> elements;
    ++position_;  // '['
    SkipBlanks();
    if (Peek() == ']') {
      ++position_;
      return elements;
    }
    for (;;) {
      SkipBlanks();
      char c = Peek();
      // Word characters are let through so that nan and inf reach ReadNumberToken. A quote, a
      // nested bracket or the ']' after a trailing comma stops here.
      if (!(c == '-' || c == '+' || c == '.' || IsWordChar(c))) Fail("expected a number");
      NumberToken token = ReadNumberToken();
      elements.push_back(convert(token));
      SkipBlanks();
      if (Peek() == ']') {
        ++position_;
        return elements;
      }
      Expect(',', "or ']' in an array");
    }
  }

  // The converters check the range before they cast, so 256 in a u8 array is an error and doesn't
  // wrap to 0. ParseAny passes just five kinds, which is why f32 is the untested last case.
  EncodableValue ParseTypedArray(std::string_view kind) {
    auto no_suffix = [this](const NumberToken& token) {
      if (token.long_suffix) FailAt(token.start, "no 'L' inside a typed array");
    };
    if (kind == "u8") {
      return EncodableValue(ParseElements<uint8_t>([&](const NumberToken& token) {
        no_suffix(token);
        return static_cast<uint8_t>(ToInteger(token, 0, 255, "u8"));
      }));
    }
    if (kind == "i32") {
      return EncodableValue(ParseElements<int32_t>([&](const NumberToken& token) {
        no_suffix(token);
        return static_cast<int32_t>(ToInteger(token, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max(), "i32"));
      }));
    }
    if (kind == "i64") {
      return EncodableValue(ParseElements<int64_t>([&](const NumberToken& token) {
        no_suffix(token);
        return static_cast<int64_t>(ToInteger(token, std::numeric_limits<int64_t>::min(),
                                              std::numeric_limits<int64_t>::max(), "i64"));
      }));
    }
    if (kind == "f64") {
      return EncodableValue(ParseElements<double>([&](const NumberToken& token) {
        no_suffix(token);
        return ToDouble(token);
      }));
    }
    return EncodableValue(ParseElements<float>([&](const NumberToken& token) {
      no_suffix(token);
      return ToFloat(token);
    }));
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  uint32_t ReadHex(size_t digits, size_t escape_start) {
    uint32_t number = 0;
    for (size_t i = 0; i < digits; ++i) {
      int digit = HexDigit(Peek());
      if (digit < 0)
        FailAt(escape_start, "expected " + std::to_string(digits) + " hex digits in the escape");
      number = number * 16 + static_cast<uint32_t>(digit);
      ++position_;
    }
    return number;
  }

  std::string ParseString() {
    size_t start = position_;
    ++position_;  // opening quote
    std::string text;
    for (;;) {
      if (AtEnd()) FailAt(start, "string without its closing '\"'");
      unsigned char c = static_cast<unsigned char>(text_[position_]);
      if (c == '"') {
        ++position_;
        return text;
      }
      if (c < 0x20 || c == 0x7F) Fail("control character in a string; write it as \\xHH");
      // Bytes from 0x80 up are copied without a UTF-8 check, so the result is a string of bytes
      // and not necessarily valid text.
      if (c != '\\') {
        text += static_cast<char>(c);
        ++position_;
        continue;
      }
      size_t escape_start = position_;
      ++position_;
      // If the text ends after the backslash, Peek gives '\0' and the default case reports the
      // escape.
      char kind = Peek();
      ++position_;
      switch (kind) {
        case '"':
          text += '"';
          break;
        case '\\':
          text += '\\';
          break;
        case 'n':
          text += '\n';
          break;
        case 'r':
          text += '\r';
          break;
        case 't':
          text += '\t';
          break;
        case 'x':
          text += static_cast<char>(ReadHex(2, escape_start));
          break;
        case 'u':
        case 'U': {
          uint32_t code_point = ReadHex(kind == 'u' ? 4 : 8, escape_start);
          // Surrogates and numbers above 0x10FFFF have no UTF-8 form. A string that does hold such
          // bytes can still be written with \xHH, which is how PrintString shows them.
          if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
            FailAt(escape_start, "not a Unicode scalar value; write raw bytes as \\xHH");
          }
          unicode::AppendUtf8(code_point, &text);
          break;
        }
        default:
          FailAt(escape_start,
                 "unknown escape; use \\\" \\\\ \\n \\r \\t \\xHH \\uHHHH or \\UHHHHHHHH");
      }
    }
  }

  std::string_view text_;
  size_t position_ = 0;
};

// Counts the characters before position by skipping UTF-8 continuation bytes (10xxxxxx). For "é"
// in quotes, a blank and an x, the x is at byte 5 but 4 characters precede it, which gives column
// 5 when counting from 1.
int ColumnOf(std::string_view text, size_t position) {
  int column = 0;
  for (size_t i = 0; i < position && i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

}  // namespace

std::string PrintValue(const flutter::EncodableValue& value) {
  std::string printed;
  Print(value, &printed);
  return printed;
}

// Decodes, encodes the result again and compares. The null test must stay first, since the
// comparison dereferences the value.
std::string PrintMessageBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return "(empty)";
  std::unique_ptr<flutter::EncodableValue> value =
      DartSideCodec().DecodeMessage(bytes.data(), bytes.size());
  // Bytes that read as a value only with a part skipped, or padded out with
  // zeros, are not that value: it writes other bytes.
  if (value == nullptr || *DartSideCodec().EncodeMessage(*value) != bytes)
    return "(does not decode)";
  return PrintValue(*value);
}

std::string NotationError::ToString() const {
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

bool ParseValue(std::string_view text, flutter::EncodableValue* value, NotationError* error,
                int line, int first_column) {
  // Checked before parsing, so a line break is the error reported even if the text before it is
  // bad too.
  size_t line_break = text.find_first_of("\r\n");
  if (line_break != std::string_view::npos) {
    *error =
        NotationError{line, first_column + ColumnOf(text, line_break), "line break inside a value"};
    return false;
  }
  // The assignment happens only after ParseWhole returns, which is what leaves *value alone on
  // failure. Only ParseFailure is caught; other exceptions pass through. On success *error is not
  // written.
  try {
    *value = Parser(text).ParseWhole();
    return true;
  } catch (const ParseFailure& failure) {
    *error = NotationError{line, first_column + ColumnOf(text, failure.position), failure.message};
    return false;
  }
}

}  // namespace stand_in
