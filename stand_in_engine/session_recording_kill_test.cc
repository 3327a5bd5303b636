// A recording survives its writer being killed without warning: whenever
// corvane-session dies of SIGKILL part-way through a recorded run, the file
// it leaves is a valid session of the messages it had received, in order,
// each with the reply it had (if it had one yet).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "stand_in_engine/dart_side_serializer.h"
#include "stand_in_engine/session_script.h"

namespace stand_in {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kMessages = 12;
constexpr char kChannel[] =
    "dev.flutter.pigeon.firebase_core_platform_interface.FirebaseCoreHostApi.initializeCore";

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class SessionRecordingKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("corvane-recording-kill-test-" +
                                           std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(fs::create_directories(folder_ / "appdata"));
    // Messages that differ ([0], [1], ...; initializeCore ignores them), a
    // pause between each two.
    std::string session;
    for (int i = 0; i < kMessages; ++i) {
      session += "send " + std::string(kChannel) + " [" + std::to_string(i) + "]\nwait 100\n";
    }
    std::ofstream(folder_ / "played.session", std::ios::binary) << session;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path recording() const { return folder_ / "recording.session"; }

  // Starts corvane-session on the session with recording on.
  pid_t StartRecordedRun() {
    std::error_code ignored;
    fs::remove(recording(), ignored);
    std::cout.flush();  // or the child would write it out again
    pid_t child = fork();
    if (child == 0) {
      int null = open("/dev/null", O_WRONLY);
      if (chdir(folder_.c_str()) != 0 ||
          setenv("CORVANE_RECORD_SESSION", "recording.session", 1) != 0 ||
          setenv("XDG_DATA_HOME", (folder_ / "appdata").c_str(), 1) != 0 || null < 0 ||
          dup2(null, 1) < 0 || dup2(null, 2) < 0) {
        _exit(120);
      }
      execl(CORVANE_SESSION_TOOL, CORVANE_SESSION_TOOL, "played.session",
            static_cast<char*>(nullptr));
      _exit(121);
    }
    return child;
  }

  static void Kill(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
  }

  // The recording is a valid session of the first messages of the run, each
  // with its own bytes and the same reply; returns how many it holds.
  int CheckRecording(const std::string& where) {
    if (!fs::exists(recording())) return 0;  // killed before the first message
    const std::string text = ReadAll(recording());
    SessionScript script;
    std::string error;
    EXPECT_TRUE(ParseSessionScript(text, &script, &error, RecordingLines::kChecked))
        << where << ": " << error << "\n"
        << text;
    for (const std::string& warning : script.warnings) {
      EXPECT_TRUE(warning.find("the last line has no line break") != std::string::npos ||
                  warning.find("ends the file without its send") != std::string::npos)
          << where << ": " << warning;
    }
    int messages = 0;
    std::vector<uint8_t> first_reply;
    for (const SessionStep& step : script.steps) {
      if (step.kind == SessionStep::Kind::kWait) continue;
      EXPECT_EQ(step.kind, SessionStep::Kind::kSend) << where;
      EXPECT_EQ(step.message_number, static_cast<uint64_t>(messages + 1)) << where;
      EXPECT_EQ(step.message, *DartSideCodec().EncodeMessage(
                                  flutter::ValueList{flutter::EncodableValue(messages)}))
          << where << ", message " << messages + 1;
      if (step.recorded_reply) {
        if (first_reply.empty()) first_reply = *step.recorded_reply;
        EXPECT_FALSE(step.recorded_reply->empty()) << where;
        EXPECT_EQ(*step.recorded_reply, first_reply) << where << ", message " << messages + 1;
      }
      ++messages;
    }
    EXPECT_LE(messages, kMessages) << where;
    return messages;
  }

  fs::path folder_;
};

TEST_F(SessionRecordingKillTest, AKillAtARandomMomentLeavesAValidSessionOfTheMessagesBefore) {
  const unsigned seed = std::random_device()();
  std::cout << "seed " << seed << "\n";
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // The run takes kMessages * 100 ms and more; some kills land before the
  // first message, some after the last.
  std::uniform_int_distribution<int> delay_ms(0, kMessages * 100 + 300);
  for (int round = 0; round < 6; ++round) {
    const int delay = delay_ms(random);
    pid_t child = StartRecordedRun();
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    Kill(child);
    const int messages = CheckRecording("killed after " + std::to_string(delay) + " ms");
    std::cout << "killed after " << delay << " ms: " << messages << " messages recorded\n";
  }
}

TEST_F(SessionRecordingKillTest, AKillRightAfterAnEntryReachedTheFileKeepsThatEntry) {
  for (int k : {1, 4, 9}) {
    SCOPED_TRACE("message " + std::to_string(k));
    pid_t child = StartRecordedRun();
    ASSERT_GT(child, 0);
    // Message k's entry is in once its send line is whole.
    const std::string label = "# message " + std::to_string(k) + "\nsend ";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool reached = false;
    while (!reached && std::chrono::steady_clock::now() < deadline) {
      const std::string text = ReadAll(recording());
      size_t at = text.find(label);
      reached = at != std::string::npos && text.find('\n', at + label.size()) != std::string::npos;
      if (!reached) std::this_thread::sleep_for(1ms);
    }
    Kill(child);
    ASSERT_TRUE(reached) << "message " << k << " never reached the file";
    const int messages = CheckRecording("killed after message " + std::to_string(k));
    EXPECT_GE(messages, k);
    std::cout << "killed once message " << k << " was in: " << messages << " messages recorded\n";
  }
}

}  // namespace
}  // namespace stand_in
