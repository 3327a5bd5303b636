#ifndef STAND_IN_ENGINE_WIDE_TEXT_H_
#define STAND_IN_ENGINE_WIDE_TEXT_H_

// Native wide text (UTF-16 on Windows, UTF-32 natively) to and from UTF-8,
// for paths. Malformed input becomes U+FFFD. Any thread.

#include <string>

namespace stand_in {

std::string WideToUtf8(const std::wstring& wide);
std::wstring Utf8ToWide(const std::string& text);

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_WIDE_TEXT_H_
