// A private scratch folder for a fuzz target that touches files: made once per
// process under $TMPDIR (or /tmp), and made the local application-data folder
// (XDG_DATA_HOME) so that heartbeat stores never land in the user's own.
// Call from LLVMFuzzerInitialize, before any heartbeat store is opened. The
// folder is left behind for inspection; scripts/fuzz runs each target with a
// TMPDIR of its own and removes it afterwards.
#ifndef FUZZ_SCRATCH_FOLDER_H_
#define FUZZ_SCRATCH_FOLDER_H_

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path MakeScratchFolder(const char* target_name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + target_name + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  const std::filesystem::path folder = pattern;
  const std::filesystem::path data_home = folder / "data";
  std::filesystem::create_directories(data_home);
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  return folder;
}

#endif  // FUZZ_SCRATCH_FOLDER_H_
