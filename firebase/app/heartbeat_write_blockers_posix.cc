// POSIX side of the write blockers: folders refuse new files by being
// immutable (which stops root as well) or read-only (which stops everyone
// else), and a full disk is a file-size limit of this process.

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "firebase/app/heartbeat_write_blockers.h"

namespace firebase {
namespace heartbeat {
namespace testing_support {
namespace {

std::string FolderOf(const std::string& store_path) {
  return std::filesystem::path(store_path).parent_path().string();
}

// Sets or clears the immutable flag of `folder`: no entry can then be
// created, removed or renamed in it, not even by root. Needs the
// CAP_LINUX_IMMUTABLE capability and a file system that keeps the flag.
bool SetImmutable(const std::string& folder, bool immutable) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

// Whether a new file can still be made in `folder`.
bool CanCreateIn(const std::string& folder) {
  const std::string probe = folder + "/write-probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

bool BlockFolder(const std::string& store_path) {
  const std::string folder = FolderOf(store_path);
  if (SetImmutable(folder, true) && !CanCreateIn(folder)) return true;
  SetImmutable(folder, false);
  // Without the capability: the permission bits, which bind all but root.
  if (chmod(folder.c_str(), 0500) == 0 && !CanCreateIn(folder)) return true;
  chmod(folder.c_str(), 0700);
  return false;
}

void UnblockFolder(const std::string& store_path) {
  const std::string folder = FolderOf(store_path);
  SetImmutable(folder, false);
  chmod(folder.c_str(), 0700);
}

// The file-size limit and SIGXFSZ disposition in force before LimitFileSize.
struct rlimit g_saved_limit;
struct sigaction g_saved_action;
bool g_limited = false;

// No file this process writes may grow past 0 bytes: every write of new
// content fails (with EFBIG, SIGXFSZ being ignored meanwhile), as on a full
// disk. Files are still created, and their writers must clean up.
bool LimitFileSize(const std::string&) {
  if (g_limited || getrlimit(RLIMIT_FSIZE, &g_saved_limit) != 0) return false;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (sigaction(SIGXFSZ, &ignore, &g_saved_action) != 0) return false;
  struct rlimit none = g_saved_limit;
  none.rlim_cur = 0;
  if (setrlimit(RLIMIT_FSIZE, &none) != 0) {
    sigaction(SIGXFSZ, &g_saved_action, nullptr);
    return false;
  }
  g_limited = true;
  return true;
}

void RestoreFileSize(const std::string&) {
  if (!g_limited) return;
  setrlimit(RLIMIT_FSIZE, &g_saved_limit);
  sigaction(SIGXFSZ, &g_saved_action, nullptr);
  g_limited = false;
}

}  // namespace

std::vector<WriteBlocker> WriteBlockers() {
  return {
      {"read-only folder", BlockFolder, UnblockFolder},
      {"full disk", LimitFileSize, RestoreFileSize},
  };
}

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase
