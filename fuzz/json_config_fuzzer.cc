// ParseJsonConfig on arbitrary text: it parses the embedded schema and then
// the text, verifies the built buffer and reads the options out of it. Any
// text must end in success or a logged failure, never a crash, hang or
// unbounded allocation, and never in the parser touching a file: a
// configuration text is JSON alone, and schema syntax in it (an include)
// would otherwise make the program open any file it names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "firebase/app/app_options.h"
#include "firebase/app/config_file.h"
#include "flatbuffers/util.h"
#include "fuzz/fuzz_check.h"

namespace {

bool FileExistsCalled(const char*) {
  FUZZ_CHECK(false, "the configuration text made the parser look for a file");
  return false;
}

bool LoadFileCalled(const char*, bool, std::string*) {
  FUZZ_CHECK(false, "the configuration text made the parser open a file");
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  flatbuffers::SetFileExistsFunction(FileExistsCalled);
  flatbuffers::SetLoadFileFunction(LoadFileCalled);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The parser takes NUL-terminated text, as the file reader hands it over; an
  // embedded NUL ends the text there.
  const std::string text(reinterpret_cast<const char*>(data), size);
  firebase::AppOptions options;
  firebase::ParseJsonConfig(text.c_str(), &options);
  return 0;
}
