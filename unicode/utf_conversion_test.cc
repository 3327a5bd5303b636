// The one decoding rule (one U+FFFD per maximal ill-formed subpart, per
// unpaired surrogate, per unit that is not a scalar value) and the encodings
// it feeds, on both widths of wide text.
#include "unicode/utf_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace unicode {
namespace {

// Wide text made of the units of a UTF-16 or UTF-32 string, for the width
// this platform has.
template <typename Units>
std::wstring Wide(const Units& units) {
  return std::wstring(units.begin(), units.end());
}

TEST(Utf8DecodingTest, EachMaximalIllFormedSubpartBecomesOneReplacement) {
  const struct {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    std::u32string utf32;
  } cases[] = {
      {"empty", "", u"", U""},
      {"ascii", "abc", u"abc", U"abc"},
      {"nul inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3),
       std::u32string(U"a\0b", 3)},
      {"two bytes", "caf\xC3\xA9", u"caf\u00E9", U"caf\u00E9"},
      {"three bytes", "\xE6\x97\xA5", u"\u65E5", U"\u65E5"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", U"\U0001F600"},
      {"U+FFFD itself", "\xEF\xBF\xBD", u"\uFFFD", U"\uFFFD"},
      // The first and last code point of each length, and around the surrogates.
      {"smallest and largest of each length",
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       u"\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF",
       U"\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF"},
      {"next to the surrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000", U"\uD7FF\uE000"},
      // Overlong forms: the lead's sequence cannot go on with these bytes.
      {"overlong three bytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD"},
      {"overlong two bytes", "\xC0\x80", u"\uFFFD\uFFFD", U"\uFFFD\uFFFD"},
      {"overlong C1", "\xC1\xBF", u"\uFFFD\uFFFD", U"\uFFFD\uFFFD"},
      {"overlong four bytes", "\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD",
       U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Surrogates written in UTF-8, alone and as a pair.
      {"high surrogate in UTF-8", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD"},
      {"low surrogate in UTF-8", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD"},
      {"surrogate pair in UTF-8", "\xED\xA0\xBD\xED\xB8\x80",
       u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Above U+10FFFF.
      {"U+110000", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lead F5", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lead F5 before text",
       "\xF5"
       "ab",
       u"\uFFFD"
       "ab",
       U"\uFFFD"
       "ab"},
      {"byte FF",
       "a\xFF"
       "b",
       u"a\uFFFDb", U"a\uFFFDb"},
      // Truncated sequences: what there is of a well-formed start is one subpart.
      {"two of three at the end", "a\xE6\x97", u"a\uFFFD", U"a\uFFFD"},
      {"two of three, then ASCII", "\xE6\x97(", u"\uFFFD(", U"\uFFFD("},
      {"one of three, then ASCII",
       "\xE2"
       "a",
       u"\uFFFD"
       "a",
       U"\uFFFD"
       "a"},
      {"three of four at the end", "\xF0\x9F\x98", u"\uFFFD", U"\uFFFD"},
      {"three of four, then ASCII",
       "\xF0\x9F\x98"
       "a",
       u"\uFFFD"
       "a",
       U"\uFFFD"
       "a"},
      {"one of two at the end", "\xC3", u"\uFFFD", U"\uFFFD"},
      {"cut, then a whole sequence", "\xE6\xC3\xA9", u"\uFFFD\u00E9", U"\uFFFD\u00E9"},
      {"narrow second byte, then cut", "\xE0\xA0", u"\uFFFD", U"\uFFFD"},
      {"largest start, then cut", "\xF4\x8F\xBF", u"\uFFFD", U"\uFFFD"},
      // Continuation bytes with no lead.
      {"lone continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD", U"\uFFFD\uFFFD"},
      {"one continuation too many", "\xC3\xA9\xA9", u"\u00E9\uFFFD", U"\u00E9\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf8ToUtf32(c.utf8), c.utf32);
    if (sizeof(wchar_t) == 2) {
      EXPECT_EQ(Utf8ToWide(c.utf8), Wide(c.utf16));
    } else {
      EXPECT_EQ(Utf8ToWide(c.utf8), Wide(c.utf32));
    }
  }
}

// What one decoding step reports: the value printer copies well-formed
// sequences and escapes the bytes of each ill-formed subpart.
TEST(Utf8DecodingTest, OneStepReportsTheSequenceItTook) {
  const struct {
    std::string utf8;
    char32_t code_point;
    std::size_t length;
    bool well_formed;
  } cases[] = {
      {"a\x80", U'a', 1, true},
      {"\xC3\xA9z", U'\u00E9', 2, true},
      {"\xEF\xBF\xBD", kReplacementCharacter, 3, true},  // a real U+FFFD is well-formed
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
      {"\xE0\x80\x80", kReplacementCharacter, 1, false},
      {"\xE2\x82", kReplacementCharacter, 2, false},
      {"\xF0\x9F\x98(", kReplacementCharacter, 3, false},
      {"\xED\xA0\x80", kReplacementCharacter, 1, false},
      {"\x80", kReplacementCharacter, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    const Utf8Sequence sequence = DecodeUtf8(c.utf8);
    EXPECT_EQ(sequence.code_point, c.code_point);
    EXPECT_EQ(sequence.length, c.length);
    EXPECT_EQ(sequence.well_formed, c.well_formed);
  }
}

TEST(Utf16ToUtf8Test, UnpairedSurrogatesBecomeReplacements) {
  const struct {
    const char* name;
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {"empty", u"", ""},
      {"two bytes", u"caf\u00E9", "caf\xC3\xA9"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"noncharacter U+FFFF", u"\uFFFF", "\xEF\xBF\xBF"},
      {"high at the end", {u'a', 0xD800}, "a\xEF\xBF\xBD"},
      {"high before a letter", {0xD800, u'z'}, "\xEF\xBF\xBDz"},
      {"low alone", {0xDC00}, "\xEF\xBF\xBD"},
      {"low before high", {0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"high, then a pair", {0xD800, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"pair, then low", {0xD83D, 0xDE00, 0xDE00}, "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    if (sizeof(wchar_t) == 2) {
      EXPECT_EQ(WideToUtf8(Wide(c.utf16)), c.utf8);
    }
  }
}

TEST(Utf32ToUtf8Test, UnitsThatAreNotScalarValuesBecomeReplacements) {
  const struct {
    const char* name;
    std::u32string utf32;
    std::string utf8;
  } cases[] = {
      {"empty", U"", ""},
      {"every length", U"a\u00E9\u65E5\U0001F600", "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"},
      {"largest", U"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"surrogate", {0xD800}, "\xEF\xBF\xBD"},
      // UTF-32 has no pairs: each half is a unit of its own.
      {"the halves of a pair", {0xD83D, 0xDE00}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF", {0x110000}, "\xEF\xBF\xBD"},
      {"largest unit", {0xFFFFFFFF}, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf32ToUtf8(c.utf32), c.utf8);
    if (sizeof(wchar_t) == 4) {
      EXPECT_EQ(WideToUtf8(Wide(c.utf32)), c.utf8);
    }
  }
}

// Every scalar value encodes to one well-formed sequence that decodes to it,
// and goes through UTF-16 and UTF-32 and back unchanged.
TEST(UtfRoundTripTest, EveryScalarValue) {
  for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    if (code_point == 0xD800) code_point = 0xE000;
    std::string utf8;
    AppendUtf8(code_point, &utf8);
    const Utf8Sequence sequence = DecodeUtf8(utf8);
    const std::size_t expected_length = code_point < 0x80      ? 1
                                        : code_point < 0x800   ? 2
                                        : code_point < 0x10000 ? 3
                                                               : 4;
    ASSERT_TRUE(sequence.well_formed) << std::hex << code_point;
    ASSERT_EQ(sequence.code_point, code_point);
    ASSERT_EQ(sequence.length, expected_length);
    ASSERT_EQ(utf8.size(), expected_length);
    ASSERT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8) << std::hex << code_point;
    ASSERT_EQ(Utf32ToUtf8(Utf8ToUtf32(utf8)), utf8) << std::hex << code_point;
    ASSERT_EQ(WideToUtf8(Utf8ToWide(utf8)), utf8) << std::hex << code_point;
  }
}

}  // namespace
}  // namespace unicode
