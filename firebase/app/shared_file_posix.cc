// POSIX side of the shared file access: POSIX files are always shared (and a
// name may be replaced while it is open), so plain stdio, fsync and rename
// (which replaces in one step) suffice; folders are listed with readdir.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "firebase/app/shared_file.h"

namespace firebase {
namespace {

const char* ModeText(SharedFileMode mode) {
  switch (mode) {
    case SharedFileMode::kRead:
      return "rb";
    case SharedFileMode::kAppend:
      return "ab";
    case SharedFileMode::kCreateNew:
      return "wbx";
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

bool RenameReplacing(const std::string& from, const std::string& to, const std::string&) {
  return !from.empty() && !to.empty() && std::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveSharedFile(const std::string& path) {
  return !path.empty() && std::remove(path.c_str()) == 0;
}

std::vector<std::string> FilesOlderThan(const std::string& folder, std::chrono::seconds age) {
  std::vector<std::string> names;
  DIR* listing = folder.empty() ? nullptr : opendir(folder.c_str());
  if (listing == nullptr) return names;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(listing)) {
    struct stat info;
    const std::string path = folder + "/" + entry->d_name;
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        now - info.st_mtime > age.count()) {
      names.push_back(entry->d_name);
    }
  }
  closedir(listing);
  return names;
}

}  // namespace firebase
