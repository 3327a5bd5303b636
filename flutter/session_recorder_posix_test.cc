// The recording's file on POSIX: made anew with mode 0600 whatever was there
// before, never through a symbolic link, and cut back to its last whole entry
// when a write fails part-way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "flutter/session_recorder.h"
#include "stand_in_engine/session_script.h"

namespace flutter {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class SessionRecorderPosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("corvane-recorder-posix-test-" +
                                           std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(folder_));
    path_ = folder_ / "run.recording";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
  fs::path path_;
};

struct stat StatOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

TEST_F(SessionRecorderPosixTest, TheFileIsMadeAnewWithModeSixHundred) {
  const uint8_t byte = 0;
  {
    // Even with nothing masked, the mode is the user's alone.
    mode_t previous = umask(0);
    SessionRecorder recorder(path_.u8string());
    ASSERT_EQ(recorder.RecordMessage("c", &byte, 1), 1u);
    umask(previous);
    EXPECT_EQ(StatOf(path_).st_mode & 0777, 0600u);
  }
  // An earlier recording readable by all: replaced by a new file, not
  // rewritten in place, so its mode does not carry over.
  ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
  const ino_t old_file = StatOf(path_).st_ino;
  const fs::path other_link = folder_ / "other name";
  ASSERT_EQ(link(path_.c_str(), other_link.c_str()), 0);
  SessionRecorder recorder(path_.u8string());
  ASSERT_EQ(recorder.RecordMessage("c", &byte, 1), 1u);
  struct stat now = StatOf(path_);
  EXPECT_EQ(now.st_mode & 0777, 0600u);
  EXPECT_NE(now.st_ino, old_file);
  EXPECT_EQ(StatOf(other_link).st_mode & 0777, 0644u) << "the old file was changed";
}

TEST_F(SessionRecorderPosixTest, ASymbolicLinkInThePathsPlaceIsLeftAlone) {
  const fs::path target = folder_ / "elsewhere.recording";
  const std::string recording = "# corvane recording 1.1.5+33 2026-01-01T00:00:00Z\n";
  std::ofstream(target, std::ios::binary) << recording;
  fs::create_symlink(target, path_);

  SessionRecorder recorder(path_.u8string());
  const uint8_t byte = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(recorder.RecordMessage("c", &byte, 1), 0u);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("is not a recording"));
  EXPECT_EQ(ReadAll(target), recording);
  EXPECT_TRUE(fs::is_symlink(path_));
}

// The file may grow to a limit only (RLIMIT_FSIZE, in a child process): the
// write that crosses it is partly done when it fails. The file is then cut
// back to the entries before it, one warning says so, and nothing more is
// recorded.
TEST_F(SessionRecorderPosixTest, AFailedWriteLeavesTheFileAtItsLastWholeEntry) {
  constexpr rlim_t kLimit = 3000;
  const fs::path warnings = folder_ / "warnings.txt";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::FILE* redirected = std::freopen(warnings.c_str(), "w", stderr);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{kLimit, kLimit};
    if (redirected == nullptr || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    SessionRecorder recorder(path_.u8string());
    const std::vector<uint8_t> message(100, 0xab);
    const std::vector<uint8_t> reply(37, 0xcd);
    uint64_t last = 0;
    for (int i = 0; i < 40; ++i) {
      uint64_t number = recorder.RecordMessage("some.channel", message.data(), message.size());
      if (number == 0) break;
      last = number;
      recorder.RecordReply(number, number, reply.data(), reply.size());
    }
    // Numbers stop at the failure and do not start again.
    _exit(recorder.RecordMessage("some.channel", message.data(), message.size()) == 0 && last > 0
              ? 0
              : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string text = ReadAll(path_);
  EXPECT_LE(text.size(), kLimit);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  stand_in::SessionScript script;
  std::string error;
  ASSERT_TRUE(
      stand_in::ParseSessionScript(text, &script, &error, stand_in::RecordingLines::kChecked))
      << error;
  EXPECT_TRUE(script.warnings.empty()) << script.warnings[0];
  ASSERT_FALSE(script.steps.empty());
  for (const stand_in::SessionStep& step : script.steps) {
    EXPECT_EQ(step.message, std::vector<uint8_t>(100, 0xab));
  }
  const std::string warned = ReadAll(warnings);
  EXPECT_THAT(warned, HasSubstr("session recording: cannot write to "));
  EXPECT_EQ(warned.find('\n'), warned.size() - 1) << "more than one warning:\n" << warned;
}

}  // namespace
}  // namespace flutter
