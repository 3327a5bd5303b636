// The session recorder: what it writes is a recording that the stand-in
// engine's session parser reads back message for message and reply for reply;
// the file is made at the first message and never over a file that is not a
// recording; what the format cannot hold is left out with a comment. Through
// the messenger: only replies really sent are recorded.
#include "flutter/session_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "flutter/engine_project.h"
#include "flutter/flutter_engine.h"
#include "flutter/recording_format.h"
#include "flutter/recording_platform.h"
#include "flutter/session_recorder_internal.h"
#include "stand_in_engine/dart_side.h"
#include "stand_in_engine/session_script.h"

namespace flutter {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Binary mode keeps line ends and message bytes as they lie on disk, so the exact matches on "\n"
// below hold on every platform. A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// content is complete before a recorder looks at it.
void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// ASSERT macros need a void function, so a parse error is reported with EXPECT and the test runs
// on with whatever the script holds. Callers therefore assert the number of steps before they
// index them.
stand_in::SessionScript ParseChecked(const std::string& text) {
  stand_in::SessionScript script;
  std::string error;
  EXPECT_TRUE(
      stand_in::ParseSessionScript(text, &script, &error, stand_in::RecordingLines::kChecked))
      << error << "\n"
      << text;
  return script;
}

// A fresh folder per test, and the recording's path in it.
class SessionRecorderTest : public ::testing::Test {
 protected:
  // create_directory returns false for a folder that exists already, so a clash of random names
  // fails the test instead of sharing leftovers. The recording itself is only named here, since
  // several tests depend on it not being there yet.
  void SetUp() override {
    std::random_device random;
    folder_ = fs::temp_directory_path() /
              ("corvane-recorder-test-" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(folder_));
    path_ = folder_ / "run.recording";
  }
  // The error_code overload does not throw when something cannot be removed, so cleaning up cannot
  // fail a test that passed.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string path() const { return path_.u8string(); }

  fs::path folder_;
  fs::path path_;
};

TEST_F(SessionRecorderTest, WritesASessionOfTheMessagesAndTheirRepliesPairedByLabel) {
  SessionRecorder recorder(path());
  EXPECT_FALSE(fs::exists(path_)) << "made before the first message";

  // The recorder treats these as plain bytes. In the standard codec the first would be a list
  // holding one null and the second a null; the third is empty.
  const Bytes first = {0x0c, 0x01, 0x00};
  const Bytes second = {0x00};
  const Bytes third = {};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(recorder.RecordMessage("a.first", first.data(), first.size()), 1u);
  // Well over the 10 ms from which a pause is written as a wait step, so one must appear before
  // the second message.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(recorder.RecordMessage("a.second", second.data(), second.size()), 2u);
  // A null pointer is valid together with size 0, here and for the reply to this message below.
  EXPECT_EQ(recorder.RecordMessage("a.third", nullptr, 0), 3u);
  EXPECT_EQ(recorder.messages_numbered(), 3u);
  // Replies in another order than their messages, one after later messages.
  const Bytes reply_two = {0x0c, 0x01, 0x01};
  const Bytes reply_one = {0xff};
  recorder.RecordReply(2, 2, reply_two.data(), reply_two.size());
  // Message 1 is answered when 3 messages have been numbered, which gives the "after 3" checked
  // below. For reply 2 both numbers are 2, and its line ends without that suffix.
  recorder.RecordReply(1, 3, reply_one.data(), reply_one.size());
  recorder.RecordReply(3, 3, nullptr, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  const std::string text = ReadAll(path_);
  EXPECT_THAT(text, StartsWith("# corvane recording "));
  EXPECT_THAT(text, HasSubstr("# reply 1 hex:ff after 3\n"));
  EXPECT_THAT(text, HasSubstr("# reply 2 hex:0c0101\n"));
  stand_in::SessionScript script = ParseChecked(text);
  EXPECT_TRUE(script.recording);
  EXPECT_TRUE(script.warnings.empty());

  // Wait steps may stand between the sends, depending on how fast the test runs, so sends are
  // collected apart and the waits are only added up.
  std::vector<stand_in::SessionStep> sends;
  int waited = 0;
  for (const stand_in::SessionStep& step : script.steps) {
    if (step.kind == stand_in::SessionStep::Kind::kSend) sends.push_back(step);
    if (step.kind == stand_in::SessionStep::Kind::kWait) waited += step.milliseconds;
  }
  // A lower bound only: a sleep may last longer than asked, and other slow moments add to the sum.
  EXPECT_GE(waited, 40);
  ASSERT_EQ(sends.size(), 3u);
  const struct {
    const char* channel;
    Bytes message;
    Bytes reply;
  } expected[] = {
      {"a.first", first, reply_one}, {"a.second", second, reply_two}, {"a.third", third, {}}};
  for (size_t i = 0; i < sends.size(); ++i) {
    SCOPED_TRACE(expected[i].channel);
    // Message numbers start at 1, the index at 0.
    EXPECT_EQ(sends[i].message_number, i + 1);
    EXPECT_EQ(sends[i].channel, expected[i].channel);
    EXPECT_EQ(sends[i].message, expected[i].message);
    ASSERT_TRUE(sends[i].recorded_reply.has_value());
    EXPECT_EQ(*sends[i].recorded_reply, expected[i].reply);
  }
}

// Calls the formatter itself, without a recorder or a clock, so that pauses of hours can be tested
// at once.
TEST_F(SessionRecorderTest, PausesBecomeWaitStepsWithinTheStepsLimit) {
  const uint8_t byte = 0;
  const struct {
    int64_t pause_ms;
    const char* waits;
  } cases[] = {
      {0, ""},
      {9, ""},
      {10, "wait 10\n"},
      {3600000, "wait 3600000\n"},
      {7200001, "wait 3600000\nwait 3600000\nwait 1\n"},
  };
  // The 10 ms minimum applies to the whole pause, not to what is left after splitting: 9 gives no
  // step, but 7200001 is 3600000 + 3600000 + 1 and its last 1 ms is written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pause_ms);
    EXPECT_EQ(recording::MessageEntry(4, c.pause_ms, "c", &byte, 1),
              std::string(c.waits) + "# message 4\nsend c hex:00\n");
  }
}

TEST_F(SessionRecorderTest, MessagesOnChannelsTheFormatCannotNameAreLeftOutWithAComment) {
  SessionRecorder recorder(path());
  const uint8_t byte = 7;
  for (const char* channel : {"with blank", "with\ttab", "with\nline break", "with\rreturn", ""}) {
    SCOPED_TRACE(channel);
    // A refused message uses up no number, which is why the one on fine.channel below is still
    // number 1.
    EXPECT_EQ(recorder.RecordMessage(channel, &byte, 1), 0u);
  }
  EXPECT_EQ(recorder.RecordMessage("fine.channel", &byte, 1), 1u);

  const std::string text = ReadAll(path_);
  // The comment must not quote the refused name, since a line break in it would start a stray line
  // in the recording. Four of the five names contain this word; the fifth is empty.
  EXPECT_EQ(text.find("with"), std::string::npos) << text;
  stand_in::SessionScript script = ParseChecked(text);
  ASSERT_EQ(script.steps.size(), 1u);
  EXPECT_EQ(script.steps[0].channel, "fine.channel");
  EXPECT_EQ(script.steps[0].message_number, 1u);
  size_t comments = 0;
  for (size_t at = text.find("is left out"); at != std::string::npos;
       at = text.find("is left out", at + 1)) {
    ++comments;
  }
  // One comment for each refused message, the one with the empty name included.
  EXPECT_EQ(comments, 5u);
}

// An earlier recording is replaced by a new file; anything else at the path
// stays as it was and nothing is recorded, with one warning.
TEST_F(SessionRecorderTest, ReplacesOnlyAnEarlierRecording) {
  const uint8_t byte = 1;
  {
    // The version and date differ from those of a new recording; the file still counts as one and
    // may be replaced.
    WriteAll(path_,
             "# corvane recording 0.0.1+1 2020-01-01T00:00:00Z\n# message 1\nsend old hex:00\n");
    SessionRecorder recorder(path());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(recorder.RecordMessage("new.channel", &byte, 1), 1u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const std::string text = ReadAll(path_);
    EXPECT_EQ(text.find("old"), std::string::npos) << text;
    EXPECT_THAT(text, HasSubstr("send new.channel hex:01\n"));
  }
  const struct {
    const char* name;
    const char* content;  // null: a folder
  } others[] = {
      {"a session written by hand", "send some.channel null\n"},
      {"an empty file", ""},
      {"a recording's first line further down", "\n# corvane recording 1.1.5+33 x\n"},
      {"a folder", nullptr},
  };
  // An empty file counts as foreign, and so does one whose heading follows a line break: the
  // heading must be the very first thing in the file.
  for (const auto& other : others) {
    SCOPED_TRACE(other.name);
    // Clears what the round before left, be it a file or a folder; the first round removes the
    // recording made above.
    fs::remove_all(path_);
    if (other.content != nullptr) {
      WriteAll(path_, other.content);
    } else {
      fs::create_directory(path_);
    }
    SessionRecorder recorder(path());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(recorder.RecordMessage("new.channel", &byte, 1), 0u);
    // The second call shows that a failed start is not tried again, and the reply after it that an
    // ended recording takes no reply lines. Neither may add a warning, as the exact comparison
    // below checks.
    EXPECT_EQ(recorder.RecordMessage("new.channel", &byte, 1), 0u);
    recorder.RecordReply(1, 1, &byte, 1);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings, "session recording: " + path() +
                            " is there and is not a recording; it is left alone and nothing is "
                            "recorded\n");
    if (other.content != nullptr) {
      EXPECT_EQ(ReadAll(path_), other.content);
    } else {
      EXPECT_TRUE(fs::is_directory(path_));
    }
  }
}

TEST_F(SessionRecorderTest, AFileThatCannotBeMadeRecordsNothingWithOneWarning) {
  // The parent folder is missing, and the recorder does not create it.
  SessionRecorder recorder((folder_ / "no such folder" / "run.recording").u8string());
  const uint8_t byte = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(recorder.RecordMessage("c", &byte, 1), 0u);
  EXPECT_EQ(recorder.RecordMessage("c", &byte, 1), 0u);
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(warnings, StartsWith("session recording: cannot create "));
  // The first line break is the last character, so there is one line. Empty output would pass here
  // too, as npos equals size() - 1 for size 0; the check above rules that out.
  EXPECT_EQ(warnings.find('\n'), warnings.size() - 1) << warnings;
}

TEST(RecordingEnvironmentTest, TakingTheSettingRemovesIt) {
  const char kName[] = "CORVANE_RECORDER_TEST_SETTING";
  std::string value = "untouched";
  EXPECT_FALSE(internal::TakeEnvironmentVariable(kName, &value));
  // When the variable is not set, the output string keeps its value.
  EXPECT_EQ(value, "untouched");

  // The name holds a two-byte UTF-8 character, which must come back byte for byte.
  ASSERT_EQ(internal::TEST_SetEnvironmentVariable(kName, "some file \xc3\xa9.recording"), true);
  EXPECT_TRUE(internal::TakeEnvironmentVariable(kName, &value));
  EXPECT_EQ(value, "some file \xc3\xa9.recording");
  EXPECT_FALSE(internal::TakeEnvironmentVariable(kName, &value)) << "still in the environment";
}

// Through the messenger: each message is recorded before its handler runs;
// a duplicate reply, and a reply after the engine has gone, are not
// recorded.
class RecordingMessengerTest : public SessionRecorderTest {
 protected:
  // The recorder is installed before the engine is made, so the messenger has it from the first
  // message on. Installing it also uses up the once-per-process reading of the real setting, so
  // the messenger's constructor cannot replace it later.
  void SetUp() override {
    SessionRecorderTest::SetUp();
    stand_in::ResetDartSide();
    recorder_ = std::make_shared<SessionRecorder>(path());
    internal::TEST_SetProcessSessionRecorder(recorder_);
    engine_ = std::make_unique<FlutterEngine>(EngineProject(L"data"));
  }
  // The engine goes before the recorder is uninstalled, and the base class comes last because it
  // deletes the folder the recorder writes to.
  void TearDown() override {
    kept_reply_ = nullptr;
    engine_.reset();
    internal::TEST_SetProcessSessionRecorder(nullptr);
    stand_in::ResetDartSide();
    SessionRecorderTest::TearDown();
  }

  std::shared_ptr<SessionRecorder> recorder_;
  std::unique_ptr<FlutterEngine> engine_;
  // Filled by a handler that does not answer at once, so that a test can reply after the handler
  // has returned.
  ByteReply kept_reply_;
};

TEST_F(RecordingMessengerTest, TheMessageIsInTheFileBeforeItsHandlerRuns) {
  std::string seen_by_handler;
  engine_->messenger()->SetHandler("seen", [&](const uint8_t*, size_t, ByteReply reply) {
    // Reading the file from inside the handler shows that the entry has really reached it by then,
    // not just a buffer in the recorder.
    seen_by_handler = ReadAll(path_);
    reply(nullptr, 0);
  });
  stand_in::DeliverMessage("seen", {0x2a});
  EXPECT_THAT(seen_by_handler, HasSubstr("# message 1\nsend seen hex:2a\n"));
  // An empty reply is still a reply: it gets a line with no digits after "hex:".
  EXPECT_THAT(ReadAll(path_), HasSubstr("# reply 1 hex:\n"));
}

TEST_F(RecordingMessengerTest, OnlyRepliesReallySentAreRecorded) {
  engine_->messenger()->SetHandler(
      "kept", [this](const uint8_t*, size_t, ByteReply reply) { kept_reply_ = std::move(reply); });
  stand_in::DeliverMessage("kept", {1});
  const uint8_t first[] = {0x11};
  const uint8_t second[] = {0x22};
  ::testing::internal::CaptureStderr();
  kept_reply_(first, 1);
  // Both refused replies carry 0x22, while the messages are 01 and 02, so the one search for
  // "hex:22" at the end covers both.
  kept_reply_(second, 1);  // duplicate: not sent
  ::testing::internal::GetCapturedStderr();

  // The handler runs again and overwrites the used reply with the one for message 2, which is
  // still open when the engine goes.
  stand_in::DeliverMessage("kept", {2});
  engine_.reset();
  kept_reply_(second, 1);  // the engine is gone: not sent

  const std::string text = ReadAll(path_);
  // A slow moment between the two messages adds a wait step; only the sends
  // matter here.
  std::vector<stand_in::SessionStep> sends;
  // The loop's reference to the member keeps the whole temporary script alive, so its steps can be
  // moved out.
  for (stand_in::SessionStep& step : ParseChecked(text).steps) {
    if (step.kind == stand_in::SessionStep::Kind::kSend) sends.push_back(std::move(step));
  }
  ASSERT_EQ(sends.size(), 2u) << text;
  ASSERT_TRUE(sends[0].recorded_reply.has_value());
  EXPECT_EQ(*sends[0].recorded_reply, Bytes{0x11});
  EXPECT_FALSE(sends[1].recorded_reply.has_value()) << text;
  EXPECT_EQ(text.find("hex:22"), std::string::npos) << text;
}

}  // namespace
}  // namespace flutter
