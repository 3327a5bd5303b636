// ParseJsonConfig on arbitrary text: it parses the embedded schema and then
// the text, verifies the built buffer and reads the options out of it. Any
// text must end in success or a logged failure, never a crash, hang or
// unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "firebase/app/app_options.h"
#include "firebase/app/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The parser takes NUL-terminated text, as the file reader hands it over; an
  // embedded NUL ends the text there.
  const std::string text(reinterpret_cast<const char*>(data), size);
  firebase::AppOptions options;
  firebase::ParseJsonConfig(text.c_str(), options);
  return 0;
}
