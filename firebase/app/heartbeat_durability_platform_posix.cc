// POSIX side of the durability tests' platform: the writer is a forked copy
// of the test process, killed with SIGKILL.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "firebase/app/heartbeat_durability_platform.h"

namespace firebase {
namespace heartbeat {
namespace testing_support {
namespace {

std::string ErrnoText(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

// Waits for `child` to end; true when it exited with code 0.
bool Reap(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

const int kWriterRounds = 200;

bool KillWriterAfter(const std::string& app_key, std::chrono::microseconds delay,
                     std::string* error) {
  int started[2];
  if (pipe(started) != 0) {
    *error = ErrnoText("pipe");
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    *error = ErrnoText("fork");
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
  Reap(child);
  if (!began) *error = "the writer process ended before it began writing";
  return began;
}

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase
