#include "runner/command_line_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace {

// The longest argument a Windows command line can carry.
constexpr size_t kMaxArgumentLength = 32767;

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::vector<std::string> GetCommandLineArguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) {
    return {};
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.push_back(Utf8FromUtf16(argv[i]));
  }
  LocalFree(argv);
  return arguments;
}

std::string Utf8FromUtf16(const wchar_t* utf16_string) {
  if (utf16_string == nullptr) {
    return std::string();
  }
  size_t input_length = wcsnlen(utf16_string, kMaxArgumentLength);
  // A cut between the two halves of a surrogate pair would leave a lone high
  // surrogate, which fails the strict conversion and would lose the whole,
  // valid argument: cut before the pair instead.
  if (input_length == kMaxArgumentLength && IsHighSurrogate(utf16_string[input_length - 1]) &&
      IsLowSurrogate(utf16_string[input_length])) {
    --input_length;
  }
  int target_length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string,
                          static_cast<int>(input_length), nullptr, 0, nullptr, nullptr);
  if (target_length <= 0) {
    return std::string();
  }
  std::string utf8_string(static_cast<size_t>(target_length), '\0');
  int converted_length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string,
                                             static_cast<int>(input_length), utf8_string.data(),
                                             target_length, nullptr, nullptr);
  if (converted_length == 0) {
    return std::string();
  }
  return utf8_string;
}
