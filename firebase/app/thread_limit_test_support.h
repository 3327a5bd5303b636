#ifndef FIREBASE_APP_THREAD_LIMIT_TEST_SUPPORT_H_
#define FIREBASE_APP_THREAD_LIMIT_TEST_SUPPORT_H_

// For tests, POSIX only: a child process of the test in which starting a
// thread fails for real. A new thread counts against its user's process
// limit (RLIMIT_NPROC), and with the soft limit at 1 the process itself
// already fills it, so every thread start fails with EAGAIN whatever else
// runs on the machine. The limit does not bind root, so the child of a test
// run as root first becomes the unprivileged user "nobody".
//
// A fork copies only the calling thread: run these tests in an executable of
// their own, before any other thread exists.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace firebase {
namespace testing_support {

// Switches thread starts of the calling process off and on again.
class ThreadStartLimit {
 public:
  // The child ends with this code when the system lets it start a thread
  // despite the limit (a user with CAP_SYS_RESOURCE, say); the test is then
  // skipped, since it cannot show anything.
  static constexpr int kNotEnforcedExitCode = 77;

  ThreadStartLimit() { getrlimit(RLIMIT_NPROC, &allowed_); }

  // From now on every thread start of this process fails.
  void Block() {
    rlimit blocked = allowed_;
    blocked.rlim_cur = 1;
    if (setrlimit(RLIMIT_NPROC, &blocked) != 0) {
      ADD_FAILURE() << "setrlimit: " << std::strerror(errno);
      return;
    }
    try {
      std::thread([] {}).join();
    } catch (const std::system_error&) {
      return;  // as it should be
    }
    std::fflush(nullptr);
    _exit(kNotEnforcedExitCode);
  }

  // Thread starts work again.
  void Allow() {
    if (setrlimit(RLIMIT_NPROC, &allowed_) != 0) {
      ADD_FAILURE() << "setrlimit: " << std::strerror(errno);
    }
  }

 private:
  rlimit allowed_{};
};

namespace internal {

// The child's side: becomes an unprivileged user when it is root, takes
// `folder` as its working directory and data folder (XDG_DATA_HOME), runs
// `body` and returns the exit code that tells the parent the outcome.
inline int RunChild(const std::function<void(ThreadStartLimit&)>& body,
                    const std::filesystem::path& folder) {
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
      ADD_FAILURE() << "no user \"nobody\" to run the test as";
      return 1;
    }
    if (chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 || setgroups(0, nullptr) != 0 ||
        setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
      ADD_FAILURE() << "cannot become \"nobody\": " << std::strerror(errno);
      return 1;
    }
    // A process whose user changed is not dumpable, which would hide its own
    // /proc files from the sanitizers' reports.
    prctl(PR_SET_DUMPABLE, 1);
  }
  if (setenv("XDG_DATA_HOME", folder.c_str(), 1) != 0 || chdir(folder.c_str()) != 0) {
    ADD_FAILURE() << "cannot use " << folder << ": " << std::strerror(errno);
    return 1;
  }
  ThreadStartLimit limit;
  try {
    body(limit);
  } catch (const std::exception& failure) {
    ADD_FAILURE() << "exception: " << failure.what();
  } catch (...) {
    ADD_FAILURE() << "exception of unknown type";
  }
  return ::testing::Test::HasFailure() ? 1 : 0;
}

}  // namespace internal

// Runs `body` in a child process that has a fresh folder as its working
// directory and data folder; `body` blocks and allows thread starts with the
// limit it is given and checks with the usual assertions. The child prints
// its failures as they happen; the calling test fails with it, and is skipped
// when the system does not enforce the limit. The child ends without running
// exit handlers or static destructors.
inline void RunWithThreadStartLimit(const std::function<void(ThreadStartLimit&)>& body) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "corvane-thread-limit-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
  const std::filesystem::path folder = pattern;

  std::fflush(nullptr);  // nothing buffered may be written twice
  const pid_t child = fork();
  ASSERT_NE(child, -1) << "fork: " << std::strerror(errno);
  if (child == 0) {
    const int code = internal::RunChild(body, folder);
    std::fflush(nullptr);
    _exit(code);
  }

  int status = 0;
  const pid_t waited = waitpid(child, &status, 0);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  ASSERT_EQ(waited, child) << "waitpid: " << std::strerror(errno);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == ThreadStartLimit::kNotEnforcedExitCode) {
    GTEST_SKIP() << "this system lets the test start threads beyond the process limit";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child process failed (its messages are above)";
}

}  // namespace testing_support
}  // namespace firebase

#endif  // FIREBASE_APP_THREAD_LIMIT_TEST_SUPPORT_H_
