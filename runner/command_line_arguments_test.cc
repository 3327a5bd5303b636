/*
 * Runs the conversion of one argument over a table of inputs and compares each result with the
 * exact UTF-8 bytes expected.
 */
#include "runner/command_line_arguments.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Utf8FromUtf16Test, ConvertsStrictlyAndCutsAtTheArgumentLimit) {
  const std::wstring long_ascii(40000, L'a');
  // 32766 units, then a pair whose halves the 32767-unit cut would separate.
  const std::wstring pair_at_cut = std::wstring(32766, L'b') + L"\U0001F600" + L"tail";
  // 32765 units and the pair's two make exactly 32767, so the pair is kept whole and only the tail
  // is lost.
  const std::wstring pair_before_cut = std::wstring(32765, L'c') + L"\U0001F600" + L"tail";
  struct Case {
    const char* name;
    const wchar_t* input;
    std::string expected;
  };
  // A pair split by the cut loses its first half too; the text before it survives, unlike an
  // argument with an unpaired surrogate of its own.
  const Case cases[] = {
      {"null", nullptr, ""},
      {"empty", L"", ""},
      {"ascii with blank", L"b c", "b c"},
      {"two-byte", L"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
      {"surrogate pair", L"\U0001F600", "\xf0\x9f\x98\x80"},
      {"unpaired high surrogate", L"a\xd800z", ""},
      {"unpaired low surrogate", L"\xdc00", ""},
      {"longer than the limit", long_ascii.c_str(), std::string(32767, 'a')},
      {"pair split by the cut", pair_at_cut.c_str(), std::string(32766, 'b')},
      {"pair ending at the cut", pair_before_cut.c_str(),
       std::string(32765, 'c') + "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromUtf16(c.input), c.expected) << c.name;
  }
}

}  // namespace
