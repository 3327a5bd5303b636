#include "unicode/utf_conversion.h"

#include <type_traits>

namespace unicode {
namespace {

bool IsScalarValue(char32_t code_point) {
  return code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point <= 0xDFFF);
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// UTF-8 into `Unit`s: pairs of surrogates for 16-bit units, one unit per
// code point for 32-bit ones.
template <typename Unit>
std::basic_string<Unit> FromUtf8(std::string_view utf8) {
  static_assert(sizeof(Unit) == 2 || sizeof(Unit) == 4, "UTF-16 or UTF-32 units");
  std::basic_string<Unit> text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Sequence sequence = DecodeUtf8(utf8.substr(i));
    i += sequence.length;
    const char32_t code_point = sequence.code_point;
    if (sizeof(Unit) == 2 && code_point >= 0x10000) {
      text += static_cast<Unit>(0xD800 + ((code_point - 0x10000) >> 10));
      text += static_cast<Unit>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      text += static_cast<Unit>(code_point);
    }
  }
  return text;
}

template <typename Unit>
std::string ToUtf8(std::basic_string_view<Unit> text) {
  static_assert(sizeof(Unit) == 2 || sizeof(Unit) == 4, "UTF-16 or UTF-32 units");
  // Units are read without sign extension: a negative 32-bit wchar_t is past
  // U+10FFFF, not a small code point.
  using Bits = std::conditional_t<sizeof(Unit) == 2, char16_t, char32_t>;
  std::string utf8;
  utf8.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code_point = static_cast<Bits>(text[i]);
    if (sizeof(Unit) == 2 && IsHighSurrogate(code_point) && i + 1 < text.size()) {
      const char32_t next = static_cast<Bits>(text[i + 1]);
      if (IsLowSurrogate(next)) {
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(code_point, &utf8);  // a surrogate left alone becomes U+FFFD
  }
  return utf8;
}

}  // namespace

Utf8Sequence DecodeUtf8(std::string_view utf8) {
  const unsigned char lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return {lead, 1, true};
  // The length of the sequence that `lead` starts, and the range of its
  // second byte: narrower than 80..BF after E0 and F0 (no overlong forms),
  // ED (no surrogates) and F4 (nothing above U+10FFFF).
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacementCharacter, 1, false};  // C0, C1, F5..FF, or a continuation byte
  }
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const bool fits = k < utf8.size() && static_cast<unsigned char>(utf8[k]) >= low &&
                      static_cast<unsigned char>(utf8[k]) <= high;
    // The bytes so far are the start of a well-formed sequence: its maximal
    // ill-formed subpart.
    if (!fits) return {kReplacementCharacter, k, false};
    code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[k]) & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, length, true};
}

void AppendUtf8(char32_t code_point, std::string* utf8) {
  if (!IsScalarValue(code_point)) code_point = kReplacementCharacter;
  if (code_point < 0x80) {
    *utf8 += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *utf8 += static_cast<char>(0xC0 | (code_point >> 6));
    *utf8 += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *utf8 += static_cast<char>(0xE0 | (code_point >> 12));
    *utf8 += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *utf8 += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *utf8 += static_cast<char>(0xF0 | (code_point >> 18));
    *utf8 += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *utf8 += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *utf8 += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::u16string Utf8ToUtf16(std::string_view utf8) { return FromUtf8<char16_t>(utf8); }
std::string Utf16ToUtf8(std::u16string_view utf16) { return ToUtf8(utf16); }

std::u32string Utf8ToUtf32(std::string_view utf8) { return FromUtf8<char32_t>(utf8); }
std::string Utf32ToUtf8(std::u32string_view utf32) { return ToUtf8(utf32); }

std::wstring Utf8ToWide(std::string_view utf8) { return FromUtf8<wchar_t>(utf8); }
std::string WideToUtf8(std::wstring_view wide) { return ToUtf8(wide); }

}  // namespace unicode
