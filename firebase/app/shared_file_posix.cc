// POSIX side of the shared file access: POSIX files are always shared, so
// plain stdio, fsync and rename (which replaces in one step) suffice.

#include <unistd.h>

#include <cstdio>

#include "firebase/app/shared_file.h"

namespace firebase {
namespace {

const char* ModeText(SharedFileMode mode) {
  switch (mode) {
    case SharedFileMode::kRead:
      return "rb";
    case SharedFileMode::kAppend:
      return "ab";
    case SharedFileMode::kTruncate:
      return "wb";
  }
  return "rb";
}

}  // namespace

SharedFile OpenSharedFile(const std::string& path, SharedFileMode mode) {
  if (path.empty()) return nullptr;
  return SharedFile(std::fopen(path.c_str(), ModeText(mode)));
}

bool FlushSharedFileToDisk(std::FILE* file) {
  return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool RenameReplacing(const std::string& from, const std::string& to) {
  return !from.empty() && !to.empty() && std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveSharedFile(const std::string& path) {
  return !path.empty() && std::remove(path.c_str()) == 0;
}

}  // namespace firebase
