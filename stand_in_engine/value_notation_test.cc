// The readable value notation of session files and reply lines: every value
// kind prints as documented and reads back as the same value, and bad text is
// refused with the place and the reason.
#include "stand_in_engine/value_notation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "flutter/standard_codec_serializer.h"
#include "stand_in_engine/dart_side_serializer.h"

namespace stand_in {
namespace {

using flutter::CustomValue;
using flutter::EncodableValue;
using flutter::ValueList;
using flutter::ValueMap;
using ::testing::HasSubstr;

// A failed parse is recorded with EXPECT, not ASSERT, so the helper still returns, then with a
// null value, and the caller's own checks go on.
EncodableValue Parse(const std::string& text) {
  EncodableValue value;
  NotationError error;
  EXPECT_TRUE(ParseValue(text, &value, &error)) << text << ": " << error.ToString();
  return value;
}

// Each value prints as its text, and the text parses to a value of the same
// kind that prints the same again.
TEST(ValueNotationTest, EveryKindPrintsAndReadsBack) {
  // The expected texts are the exact printed form, so each row fixes the spelling as well as the
  // value. Rows pair neighbouring kinds on purpose: 7 and 7L differ only in integer width, 1.0
  // must not print as 1, and -0.0 must keep its sign.
  const struct {
    EncodableValue value;
    const char* text;
  } cases[] = {
      {EncodableValue(), "null"},
      {true, "true"},
      {false, "false"},
      {int32_t{7}, "7"},
      {std::numeric_limits<int32_t>::min(), "-2147483648"},
      {int64_t{7}, "7L"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808L"},
      {1.5, "1.5"},
      {1.0, "1.0"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::string("a\"b\\ \n\r\t"), R"("a\"b\\ \n\r\t")"},
      {std::string("\x00\x1f\x7f", 3), R"("\x00\x1f\x7f")"},
      // Well-formed UTF-8 passes through; anything else is shown byte by byte.
      {std::string("\xc3\xa9\xf0\x9f\x98\x80"), "\"\xc3\xa9\xf0\x9f\x98\x80\""},
      {std::string("\xff\xc3"), R"("\xff\xc3")"},
      {std::string("\xed\xa0\x80"), R"("\xed\xa0\x80")"},  // a surrogate's bytes
      {std::string(), R"("")"},
      {std::vector<uint8_t>{0, 255}, "u8[0, 255]"},
      {std::vector<int32_t>{-1, 2}, "i32[-1, 2]"},
      {std::vector<int64_t>{std::numeric_limits<int64_t>::max()}, "i64[9223372036854775807]"},
      {std::vector<double>{1.5, -0.0}, "f64[1.5, -0.0]"},
      {std::vector<float>{0.1f, 3.0f}, "f32[0.1, 3.0]"},
      {std::vector<float>{}, "f32[]"},
      {ValueList{}, "[]"},
      {ValueList{1, ValueList{"x", EncodableValue()}}, R"([1, ["x", null]])"},
      {ValueMap{}, "{}"},
      {ValueMap{{"k", 1}, {2, ValueList{true}}}, R"({2: [true], "k": 1})"},
      {CustomValue(TaggedRecord{kOptionsTag, ValueList{"k", EncodableValue()}}),
       R"(options["k", null])"},
      {CustomValue(
           TaggedRecord{kResponseTag, ValueList{"n", CustomValue(TaggedRecord{kOptionsTag, {}}),
                                                EncodableValue(), ValueMap{}}}),
       R"(response["n", options[], null, {}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PrintValue(c.value), c.text);
    const EncodableValue parsed = Parse(c.text);
    // Equal text alone would not show that the kind survived, so the variant index is compared as
    // well.
    EXPECT_EQ(parsed.index(), c.value.index());
    EXPECT_EQ(PrintValue(parsed), c.text);
    // Custom values are left out of the equality check; for them the index and the printed text,
    // which includes nested entries, have to do.
    if (!std::holds_alternative<CustomValue>(c.value)) {
      EXPECT_EQ(parsed, c.value);
    }
  }
}

// Apart from the table above because a NaN is not equal to itself as a double; the test looks at
// isnan and signbit instead.
TEST(ValueNotationTest, NanKeepsItsSign) {
  for (const char* text : {"nan", "-nan"}) {
    SCOPED_TRACE(text);
    const EncodableValue parsed = Parse(text);
    ASSERT_TRUE(std::holds_alternative<double>(parsed));
    EXPECT_TRUE(std::isnan(std::get<double>(parsed)));
    EXPECT_EQ(std::signbit(std::get<double>(parsed)), text[0] == '-');
    EXPECT_EQ(PrintValue(parsed), text);
  }
  EXPECT_EQ(PrintValue(std::vector<double>{std::nan("")}), "f64[nan]");
}

// Other spellings of the same values, and where blanks may stand.
TEST(ValueNotationTest, OtherSpellingsReadAsTheSameValue) {
  // These texts parse but are not what the printer writes, so each row gives the printed form
  // separately. For example, "2E3" comes back as "2000.0" and "+5" loses its sign.
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {R"("\u00e9\U0001F600")", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
      {R"("\xC3\xA9")", "\"\xc3\xa9\""},
      {" \t[ 1 ,2\t] ", "[1, 2]"},
      {"{ \"a\" : u8[ 1 , 2 ] }", R"({"a": u8[1, 2]})"},
      {"+5", "5"},
      {"2E3", "2000.0"},
      {".5", "0.5"},
      {"3000000000L", "3000000000L"},
      // NaN keys are distinct from every number and print last.
      {"{nan: 1, 2.0: 3, 1.0: 2}", "{1.0: 2, 2.0: 3, nan: 1}"},
      {"{f64[nan]: 1, f64[1.0]: 2}", "{f64[1.0]: 2, f64[nan]: 1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PrintValue(Parse(c.text)), c.printed);
  }
}

// Columns count from 1 and mark the place the parser blames, which is not always where it stopped.
// An unclosed string is reported at its opening quote and a bad escape at its backslash, while "
// " fails at column 4, after the blanks.
TEST(ValueNotationTest, BadTextIsRefusedWithItsPlace) {
  const struct {
    std::string text;
    int column;
    const char* reason;
  } cases[] = {
      {"", 1, "expected a value"},
      {"   ", 4, "expected a value"},
      {"[1, 2", 6, "expected ',' or ']' in a list"},
      {"[1,]", 4, "unexpected character ']'"},
      {"{1 2}", 4, "expected ':' after a map key"},
      {"{1: 2, 1: 3}", 8, "this key is already in the map"},
      {"{nan: 2, -nan: 3}", 10, "this key is already in the map"},  // all NaNs are one key
      {"1 2", 3, "unexpected text after the value"},
      {"nul", 1, "unknown word 'nul'"},
      {"options [1]", 8, "expected '[' right after 'options'"},
      {"u8 [1]", 3, "expected '[' right after 'u8'"},
      {"3000000000", 1, "number out of range for a 32-bit integer (write 3000000000L"},
      {"9223372036854775808L", 1, "number out of range for a 64-bit integer"},
      {"1.5L", 4, "'L' marks a 64-bit integer, not a double"},
      {"12ab", 3, "unexpected character after a number"},
      {"1e", 3, "expected the exponent's digits"},
      {"1e999", 1, "number too large for a double"},
      {"-", 1, "expected a number"},
      {"u8[256]", 4, "number out of range for u8"},
      {"i32[1.5]", 5, "expected i32, not a double"},
      {"i64[1L]", 5, "no 'L' inside a typed array"},
      {"f32[1e39]", 5, "number too large for f32"},
      {"u8[\"a\"]", 4, "expected a number"},
      {"\"abc", 1, "string without its closing '\"'"},
      {"\"a\tb\"", 3, "control character in a string"},
      {R"("\q")", 2, "unknown escape"},
      {R"("\x4")", 2, "expected 2 hex digits in the escape"},
      {R"("\ud800")", 2, "not a Unicode scalar value"},
      {R"("\U00110000")", 2, "not a Unicode scalar value"},
      {"[1,\n2]", 4, "line break inside a value"},
      {"\"\xc3\xa9\" x", 5, "unexpected text after the value"},  // columns count characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A recognisable starting value, so that the last check of the loop can tell whether a failed
    // parse wrote to the output.
    EncodableValue value = "untouched";
    NotationError error;
    EXPECT_FALSE(ParseValue(c.text, &value, &error));
    EXPECT_EQ(error.line, 1);
    EXPECT_EQ(error.column, c.column);
    // Matches a part of the message, so rows may leave out its tail, such as the hint about the
    // 'L' suffix.
    EXPECT_THAT(error.message, HasSubstr(c.reason));
    EXPECT_EQ(value, EncodableValue("untouched"));
  }
}

TEST(ValueNotationTest, ErrorsSayWhereTheTextStandsInItsFile) {
  EncodableValue value;
  NotationError error;
  // The x is one character into the text, so a first column of 40 gives 41. The line number is
  // passed through as it is.
  ASSERT_FALSE(ParseValue("[x]", &value, &error, 12, 40));
  EXPECT_EQ(error.ToString(), "line 12, column 41: unknown word 'x'");
}

// Nesting as deep as the codec accepts reads back; deeper text is refused
// without exhausting the stack.
TEST(ValueNotationTest, NestingIsBounded) {
  const int deepest = flutter::StandardCodecSerializer::kMaxNestingDepth;
  // The innermost pair is an empty list, so the text is already in printed form and can be
  // compared with itself.
  const std::string accepted = std::string(deepest, '[') + std::string(deepest, ']');
  EXPECT_EQ(PrintValue(Parse(accepted)), accepted);

  // The brackets are never closed, but the depth check throws long before the end of the text, so
  // the message is about nesting and not about a missing ']'.
  const std::string refused = std::string(100000, '[');
  EncodableValue value;
  NotationError error;
  EXPECT_FALSE(ParseValue(refused, &value, &error));
  EXPECT_THAT(error.message, HasSubstr("values nested too deeply"));
}

// Covers both ways to the placeholder: a custom value holding another type, and a TaggedRecord
// whose tag has no name in the notation. Parsing it back fails at '<', which can't start a value.
TEST(ValueNotationTest, OtherCustomValuesPrintAsAPlaceholderThatDoesNotParse) {
  EXPECT_EQ(PrintValue(CustomValue(std::string("held"))), "<custom value>");
  EXPECT_EQ(PrintValue(CustomValue(TaggedRecord{128, {}})), "<custom value>");
  EncodableValue value;
  NotationError error;
  EXPECT_FALSE(ParseValue("<custom value>", &value, &error));
}

}  // namespace
}  // namespace stand_in
