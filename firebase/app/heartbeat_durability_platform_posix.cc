// POSIX side of the durability tests' platform: the writer is a forked copy
// of the test process, killed with SIGKILL; folders refuse writes by being
// immutable (which stops root as well) or read-only (which stops everyone
// else), and a full disk is /dev/full standing in for the new file.

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "firebase/app/heartbeat_durability_platform.h"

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

}  // namespace

const int kWriterRounds = 200;

bool KillWriterAfter(const std::string& app_key, std::chrono::microseconds delay,
                     std::string* error) {
  int started[2];
  if (pipe(started) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    close(started[0]);
    close(started[1]);
    return false;
  }
  if (child == 0) {
    close(started[0]);
    RunWriterLoop(app_key, [&] {
      const char signal = 's';
      (void)!write(started[1], &signal, 1);
    });
  }
  close(started[1]);
  char signal;
  const bool began = read(started[0], &signal, 1) == 1;
  close(started[0]);
  if (began) std::this_thread::sleep_for(delay);
  kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!began) *error = "the writer process ended before it began writing";
  return began;
}

std::vector<WriteBlocker> WriteBlockers() {
  std::vector<WriteBlocker> blockers;
  blockers.push_back({"read-only folder", BlockFolder, UnblockFolder});
  // A full disk: the new content goes to /dev/full, whose every write fails
  // with "no space left on device".
  blockers.push_back({"full disk",
                      [](const std::string& store_path) {
                        return access("/dev/full", W_OK) == 0 &&
                               symlink("/dev/full", (store_path + ".tmp").c_str()) == 0;
                      },
                      [](const std::string& store_path) {
                        unlink((store_path + ".tmp").c_str());
                      }});
  return blockers;
}

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase
