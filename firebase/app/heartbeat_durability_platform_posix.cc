// POSIX side of the durability tests' platform: the writer and the holder are
// forked copies of the test process; the writer is killed with SIGKILL, the
// holder talks to the test through two pipes.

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

// One line from `in`, without its line break; false at the end of the input
// before a line break.
bool ReadLine(std::FILE* in, std::string* line) {
  line->clear();
  for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
  return false;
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

std::FILE* OpenAsOtherProgram(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

bool WhileHeldByAnotherProcess(HoldAs as, const std::string& app_key,
                               const std::function<void()>& while_held, HeldReads* reads,
                               std::string* error) {
  int to_holder[2];
  int from_holder[2];
  if (pipe(to_holder) != 0) {
    *error = ErrnoText("pipe");
    return false;
  }
  if (pipe(from_holder) != 0) {
    *error = ErrnoText("pipe");
    close(to_holder[0]);
    close(to_holder[1]);
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    *error = ErrnoText("fork");
    for (int fd : {to_holder[0], to_holder[1], from_holder[0], from_holder[1]}) close(fd);
    return false;
  }
  if (child == 0) {
    close(to_holder[1]);
    close(from_holder[0]);
    std::FILE* from_test = fdopen(to_holder[0], "r");
    std::FILE* to_test = fdopen(from_holder[1], "w");
    _exit(from_test && to_test ? RunHolder(as, app_key, from_test, to_test) : 2);
  }
  close(to_holder[0]);
  close(from_holder[1]);
  std::FILE* from = fdopen(from_holder[0], "r");
  const bool held = from != nullptr && ReadLine(from, &reads->on_opening);
  if (held) while_held();
  close(to_holder[1]);  // the holder's cue to read again
  const bool read_again = held && ReadLine(from, &reads->afterwards);
  if (from != nullptr) {
    std::fclose(from);
  } else {
    close(from_holder[0]);
  }
  const bool exited = Reap(child);
  if (!held) {
    *error = "the holder process ended before it held the store";
  } else if (!read_again || !exited) {
    *error = "the holder process could not read the store again";
  }
  return held && read_again && exited;
}

// rename(2) replaces the name in one step, whoever has the file open.
bool ReplacesInOneStepWhileRead(const std::string&) { return true; }

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase
