#ifndef UNICODE_UTF_CONVERSION_H_
#define UNICODE_UTF_CONVERSION_H_

// UTF-8 decoding and encoding, and the conversions between UTF-8 and wide
// text (UTF-16, UTF-32), for every layer that converts text: the app core's
// POSIX side of Utf8ToNative and NativeToUtf8 (firebase/app/platform_utils.h)
// and the stand-in engine (paths, the view's status text, spawned command
// lines). Pure functions: no state, no allocation beyond the result, any
// thread.
//
// One rule, replacement: text that is not well-formed is never refused; each
// maximal ill-formed subpart of UTF-8 (the longest start of a well-formed
// sequence, or else one byte) becomes one U+FFFD, as Unicode recommends, and
// so does each UTF-16 surrogate without its other half and each UTF-32 unit
// that is not a Unicode scalar value (a surrogate, or above U+10FFFF). File
// names and messages are converted this way: a path or a message is better
// shown with a visible U+FFFD than not at all, and nothing after a bad byte is
// lost.
//
// Two conversions keep rules of their own:
// - The app core's Windows side (platform_utils_windows.cc) calls the Windows
//   code-page conversion without flags, as the app core's contract fixes. It
//   replaces too and agrees on unpaired surrogates; for ill-formed UTF-8 the
//   number of U+FFFD is the system's (Wine 8 writes fewer for overlong forms,
//   encoded surrogates and values above U+10FFFF, and one for everything
//   after a lead byte whose sequence runs past the end of the text).
// - The program's arguments are strict: an argument that is not valid UTF-16
//   reaches the Dart entry point as "" rather than as some other, altered
//   argument (a different session file, say). Only the Windows program
//   converts its command line, with the Win32 conversion and
//   WC_ERR_INVALID_CHARS (runner/command_line_arguments.h), so there is no
//   strict conversion here.

#include <cstddef>
#include <string>
#include <string_view>

namespace unicode {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One step of decoding UTF-8.
struct Utf8Sequence {
  // The code point, or kReplacementCharacter when the bytes are ill-formed.
  char32_t code_point;
  // The bytes it takes: the whole sequence, or the maximal ill-formed
  // subpart; from 1 to 4, never more than the text holds.
  std::size_t length;
  bool well_formed;
};

// Decodes the sequence at the start of `utf8`, which must not be empty.
Utf8Sequence DecodeUtf8(std::string_view utf8);

// Appends the UTF-8 bytes of `code_point`; a value that is not a scalar value
// appends those of U+FFFD.
void AppendUtf8(char32_t code_point, std::string* utf8);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view utf32);

// The platform's wide text: UTF-16 where wchar_t has 16 bits (Windows),
// UTF-32 elsewhere.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

}  // namespace unicode

#endif  // UNICODE_UTF_CONVERSION_H_
