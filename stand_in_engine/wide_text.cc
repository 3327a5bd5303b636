/*
 * Converts between wide strings and UTF-8 without reporting errors: what is not a valid code point
 * becomes U+FFFD. Both directions go through a 32-bit code point, so they work with 16-bit
 * wchar_t, where large code points take a surrogate pair, and with 32-bit wchar_t.
 */
#include "stand_in_engine/wide_text.h"

#include <cstdint>

namespace stand_in {

std::string WideToUtf8(const std::wstring& wide) {
  std::string text;
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t unit = static_cast<uint32_t>(wide[i]);
    uint32_t code_point = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size()) {
      uint32_t next = static_cast<uint32_t>(wide[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        code_point = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      }
    }
    // Catches a surrogate left without its partner, which UTF-8 cannot encode.
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) code_point = 0xFFFD;
    if (code_point < 0x80) {
      text += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
      text += static_cast<char>(0xC0 | (code_point >> 6));
      text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
      text += static_cast<char>(0xE0 | (code_point >> 12));
      text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (code_point >> 18));
      text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code_point & 0x3F));
    }
  }
  return text;
}

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring wide;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = byte(i);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    uint32_t code_point = 0xFFFD;
    if (length == 1) {
      code_point = lead;
    } else if (length != 0 && lead <= 0xF4 && i + length <= text.size()) {
      // Keeps the payload bits of the lead byte: for length 3 the mask is 0x7F >> 3 = 0x0F.
      code_point = lead & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
          code_point = 0xFFFD;
          // Resumes at the byte that broke the sequence, so C3 61 gives U+FFFD and then 'a'.
          length = k;
          break;
        }
        code_point = (code_point << 6) | (byte(i + k) & 0x3F);
      }
      // Smallest code point for each length, indexed by length; anything lower is an overlong
      // form.
      static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
      if (code_point != 0xFFFD && (code_point < kSmallest[length] || code_point > 0x10FFFF ||
                                   (code_point >= 0xD800 && code_point <= 0xDFFF))) {
        code_point = 0xFFFD;
      }
    }
    i += length == 0 ? 1 : length;
    if (sizeof(wchar_t) == 2 && code_point >= 0x10000) {
      wide += static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(code_point);
    }
  }
  return wide;
}

}  // namespace stand_in
