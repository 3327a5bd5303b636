// corvane-session beside channels of the test's own: a reply that never comes
// or comes too late, replies compared with a recording's, waits skipped,
// usage, and --annotate.
#include "stand_in_engine/session_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "flutter/flutter_view_controller.h"
#include "stand_in_engine/dart_side.h"
#include "stand_in_engine/session_script.h"

namespace stand_in {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kHeader[] = "# corvane recording 1.1.5+33 2026-12-18T12:00:00Z\n";

// The outcome of one run. The tool itself returns 0, 1 or 2, so -1 means that no exit code was
// stored.
struct ToolRun {
  int exit_code = -1;
  std::string output;
  std::string errors;
};

// Gives each test its own folder and a freshly reset Dart side, and runs the tool within the test
// process. The handlers record what reached them in the members below, so a test can check what
// was sent as well as what was printed.
class SessionToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDartSide();
    std::random_device random;
    // The random part keeps test processes that run at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() /
              ("corvane-session-tool-test-" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(folder_));
  }
  void TearDown() override {
    // Joined first: destroying a std::thread that is still joinable would end the process, and the
    // slow handler's threads use replies that belong to the run.
    for (std::thread& thread : threads_) thread.join();
    kept_replies_.clear();
    ResetDartSide();
    std::error_code ignored;
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    fs::remove_all(folder_, ignored);
  }

  // Binary mode keeps '\n' from becoming "\r\n" on Windows, so the file holds exactly the given
  // text. The temporary stream closes at the end of its statement, so the file is complete when
  // the path is returned.
  std::string WriteSession(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.u8string();
  }

  // Runs the tool with the test's channels beside the core plugin:
  //   test.echo   answers at once with the message's bytes;
  //   test.keeps  keeps its reply and never answers;
  //   test.slow   answers with 0c0101 from another thread after 400 ms.
  ToolRun Run(const std::vector<std::string>& arguments) {
    ToolRun run;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The tool calls this only when it plays a session. Runs that stop at bad usage or only
    // annotate never install these channels.
    run.exit_code = RunSessionTool(arguments, [this](flutter::FlutterViewController& controller) {
      flutter::BinaryMessenger* messenger = controller.engine()->messenger();
      messenger->SetHandler("test.echo",
                            [this](const uint8_t* message, size_t size, flutter::ByteReply reply) {
                              ++echo_messages_;
                              // Because the answer equals the message, a script sets the reply it
                              // will get by choosing what it sends.
                              reply(message, size);
                            });
      messenger->SetHandler("test.keeps", [this](const uint8_t*, size_t, flutter::ByteReply reply) {
        // Moved into the fixture so that the reply outlives the handler call and stays merely
        // unanswered.
        kept_replies_.push_back(std::move(reply));
      });
      messenger->SetHandler("test.slow", [this](const uint8_t*, size_t, flutter::ByteReply reply) {
        // The thread takes its own copy of the reply, since the handler returns long before the
        // answer is due.
        threads_.emplace_back([reply] {
          // Longer than the 100 ms time-out and shorter than the 800 ms wait in the test of late
          // replies; changing one of these means checking the others.
          std::this_thread::sleep_for(std::chrono::milliseconds(400));
          const uint8_t answer[] = {0x0c, 0x01, 0x01};
          reply(answer, sizeof(answer));
        });
      });
    });
    run.output = ::testing::internal::GetCapturedStdout();
    run.errors = ::testing::internal::GetCapturedStderr();
    return run;
  }

  fs::path folder_;
  // Counts the messages that reached test.echo, which shows whether a script's sends really went
  // out.
  std::atomic<int> echo_messages_{0};
  std::vector<flutter::ByteReply> kept_replies_;
  std::vector<std::thread> threads_;
};

TEST_F(SessionToolTest, AReplyThatNeverComesEndsInNoReplyAndTheRunGoesOn) {
  const std::string file = WriteSession("keeps.session", std::string(kHeader) +
                                                             "# message 1\n"
                                                             "send test.keeps hex:00\n"
                                                             "# message 2\n"
                                                             "send test.echo hex:0c0100\n"
                                                             "send test.keeps null\n");
  const auto start = std::chrono::steady_clock::now();
  ToolRun run = Run({"--reply-timeout=0.2", file});
  // Two time-outs of 0.2 s take about 0.4 s. The bound lies below the default of 10 s, so the test
  // fails if the option has no effect.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.errors, HasSubstr("message 1 (line 3) test.keeps: no reply\n"));
  EXPECT_THAT(run.errors, HasSubstr("line 6 test.keeps: no reply\n"));
  EXPECT_THAT(run.output, HasSubstr("reply test.echo hex:0c0100 = [null]\n"));
  EXPECT_EQ(kept_replies_.size(), 2u);
}

TEST_F(SessionToolTest, AReplyAfterItsTimeOutIsLateAndTakenForNoOtherMessage) {
  // The slow message times out after 100 ms and its answer comes at about 400 ms. The wait of 800
  // ms keeps the session running until then; without it the session could end before the late
  // reply is seen.
  const std::string file = WriteSession("slow.session", std::string(kHeader) +
                                                            "# message 1\n"
                                                            "send test.slow hex:00\n"
                                                            "# message 2\n"
                                                            "send test.echo hex:0c0100\n"
                                                            "wait 800\n");
  ToolRun run = Run({"--reply-timeout=0.1", file});

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.errors, HasSubstr("message 1 (line 3) test.slow: no reply\n"));
  EXPECT_THAT(
      run.errors,
      HasSubstr("message 1 (line 3) test.slow: late reply, after the time-out; taken for no "
                "message\n"));
  EXPECT_THAT(run.output, HasSubstr("reply test.echo hex:0c0100 = [null]\n"));
  // Only test.slow produces these bytes and no line of the script contains them, so finding them
  // in the output means the reply was matched to a message.
  EXPECT_THAT(run.output, Not(HasSubstr("0c0101"))) << "the late reply was taken for a message";
}

TEST_F(SessionToolTest, CheckNamesEachMessageWhoseReplyDiffersAndGoesOn) {
  // Two NaNs with different payloads: both print as nan.
  const std::string nan_one = "0600000000000000010000000000f87f";
  const std::string nan_two = "0600000000000000020000000000f87f";
  const std::string file = WriteSession(
      "check.session", std::string(kHeader) +
                           "# message 1\nsend test.echo hex:0c0100\n# reply 1 hex:0c0100\n"
                           "# message 2\nsend test.echo hex:0c0101\n# reply 2 hex:0c0100\n"
                           "# message 3\nsend test.echo hex:" +
                           nan_one + "\n# reply 3 hex:" + nan_two +
                           "\n"
                           "# message 4\nsend test.echo hex:0c0100\n# reply 4 hex:0c05\n"
                           "# message 5\nsend test.echo hex:0c0100\n");
  ToolRun run = Run({"--check", file});

  EXPECT_EQ(run.exit_code, 1);
  // All five sends went out, so a difference does not stop the session.
  EXPECT_EQ(echo_messages_, 5);
  EXPECT_THAT(run.errors, Not(HasSubstr("message 1 ")));
  EXPECT_THAT(run.errors, HasSubstr("message 2 (line 6) test.echo: expected [null], got [true]\n"));
  // Both values print alike, so the message must add the hex to show what differs. Message 2 needs
  // none, since [null] and [true] can be told apart.
  EXPECT_THAT(run.errors, HasSubstr("message 3 (line 9) test.echo: expected nan hex:" + nan_two +
                                    ", got nan hex:" + nan_one + "\n"));
  EXPECT_THAT(run.errors,
              HasSubstr("message 4 (line 12) test.echo: expected (does not decode) hex:0c05, got "
                        "[null] hex:0c0100\n"));
  // Message 5 has no recorded reply. It is not reported as a difference and appears only in the
  // last count of the summary.
  EXPECT_THAT(run.errors, Not(HasSubstr("message 5 ")));
  EXPECT_THAT(run.errors,
              HasSubstr("check: compared 4, differed 3, no reply 0, without a recorded reply 1\n"));
}

// The exit code of a check: 0 only when something was compared and nothing
// differed or failed to come.
TEST_F(SessionToolTest, CheckExitsZeroOnlyWhenItComparedRepliesAndAllAgreed) {
  // In "not a recording" the header is missing, so the "# reply 1" line is an ordinary comment and
  // the send counts as unrecorded. In the last case the missing reply is counted apart from the
  // compared ones: two sends give one compared and one without a reply.
  const struct {
    const char* name;
    std::string text;
    int exit_code;
    const char* summary;
  } cases[] = {
      {"all agree",
       std::string(kHeader) + "# message 1\nsend test.echo hex:0c0100\n# reply 1 hex:0c0100\n", 0,
       "check: compared 1, differed 0, no reply 0, without a recorded reply 0\n"},
      {"no recorded reply", std::string(kHeader) + "# message 1\nsend test.echo hex:0c0100\n", 1,
       "check: compared 0, differed 0, no reply 0, without a recorded reply 1; nothing was "
       "checked\n"},
      {"not a recording", "send test.echo hex:0c0100\n# reply 1 hex:0c0100\n", 1,
       "check: compared 0, differed 0, no reply 0, without a recorded reply 1; nothing was "
       "checked\n"},
      {"a recorded reply that does not come",
       std::string(kHeader) + "# message 1\nsend test.echo hex:0c0100\n# reply 1 hex:0c0100\n"
                              "# message 2\nsend test.keeps hex:00\n# reply 2 hex:0c0100\n",
       1, "check: compared 1, differed 0, no reply 1, without a recorded reply 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file. The short time-out matters only for the case that uses
    // test.keeps, which would otherwise wait the default 10 s.
    ToolRun run = Run({"--check", "--reply-timeout=0.2", WriteSession("exit.session", c.text)});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.errors;
    EXPECT_THAT(run.errors, HasSubstr(c.summary));
  }
}

TEST_F(SessionToolTest, ABadRecordingLineFailsACheckBeforeAnythingIsSent) {
  const std::string file = WriteSession(
      "bad.session",
      std::string(kHeader) + "# message 1\nsend test.echo hex:0c0100\n# reply 1 hex:0c01x\n");
  ToolRun checked = Run({"--check", file});
  EXPECT_EQ(checked.exit_code, 1);
  // Lines and columns count from 1: the reply is the fourth line after the header is included, and
  // the 'x' is its 19th character.
  EXPECT_THAT(checked.errors, HasSubstr(": line 4, column 19: expected a hex digit\n"));
  // The whole script is parsed before the first send, so even message 1, which comes before the
  // bad line, stays unsent.
  EXPECT_EQ(echo_messages_, 0);

  // Played without a check, the line is a comment.
  ToolRun played = Run({file});
  EXPECT_EQ(played.exit_code, 0) << played.errors;
  EXPECT_EQ(echo_messages_, 1);
}

// A recording cut short plays the messages before the cut, saying what it
// dropped.
TEST_F(SessionToolTest, ACutOffRecordingPlaysWhatCameBeforeWithAWarning) {
  const std::string file = WriteSession(
      "cut.session",
      std::string(kHeader) + "# message 1\nsend test.echo hex:0c0100\n# message 2\nsend test.ec");
  ToolRun run = Run({file});
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(echo_messages_, 1);
  EXPECT_THAT(run.errors, HasSubstr("dart session " + file +
                                    ": line 5: the last line has no line break, as a recording "
                                    "cut short leaves it; dropped\n"));
  EXPECT_THAT(run.errors, HasSubstr("dart session " + file +
                                    ": line 4: the label of message 2 ends the file without its "
                                    "send; dropped\n"));
}

TEST_F(SessionToolTest, NoWaitsSkipsTheWaitSteps) {
  const std::string file =
      WriteSession("waits.session", "wait 30000\nsend test.echo hex:0c0100\nwait 30000\n");
  const auto start = std::chrono::steady_clock::now();
  ToolRun run = Run({"--no-waits", file});
  // Honouring either wait would take 30 s, so the bound catches one that is not skipped.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(echo_messages_, 1);
}

TEST_F(SessionToolTest, BadUsageExitsTwo) {
  // The content hardly matters, as every case below is refused while the arguments are parsed,
  // before the file is opened.
  const std::string file = WriteSession("any.session", "close\n");
  // The time-out cases cover each way to be refused: zero, a sign where a digit must stand, a
  // point with no digit after it, a value above 3600, and no digits at all.
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{}, "usage: corvane-session"},
      {{file, ".", "extra"}, "usage: corvane-session"},
      {{"--annotate", file, "."}, "usage: corvane-session"},
      {{"--annotate", "--check", file}, "usage: corvane-session"},
      {{"--verbose", file}, "corvane-session: unknown option --verbose"},
      {{"--reply-timeout=0", file}, "--reply-timeout=0: expected seconds"},
      {{"--reply-timeout=-1", file}, "expected seconds"},
      {{"--reply-timeout=1.", file}, "expected seconds"},
      {{"--reply-timeout=3601", file}, "expected seconds"},
      {{"--reply-timeout=ten", file}, "expected seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_THAT(run.errors, HasSubstr(c.error));
  }
}

// The annotated file plays and checks exactly as the file does: the same
// steps, labels and recorded replies, and the same line cut short at its end.
TEST_F(SessionToolTest, AnnotationsAreCommentsThatChangeNothing) {
  // The lines cover a hex message that decodes, a reply with text after its hex, a message that
  // does not decode, an empty reply, a value written by hand, and a last line cut short.
  const std::string text = std::string(kHeader) +
                           "wait 20\n"
                           "# message 1\n"
                           "send test.echo hex:0c020107036f6e65\n"
                           "# reply 1 hex:0c0100 after 2\n"
                           "# message 2\n"
                           "send test.echo hex:0c05\n"
                           "# reply 2 hex:\n"
                           "send test.echo [\"by hand\"]\n"
                           "# message 3\n"
                           "send test.echo hex:0c01";
  const std::string file = WriteSession("annotate.session", text);
  ToolRun annotated = Run({"--annotate", file});
  ASSERT_EQ(annotated.exit_code, 0) << annotated.errors;
  EXPECT_THAT(annotated.errors, HasSubstr("the last line has no line break"));
  EXPECT_THAT(annotated.output,
              HasSubstr("send test.echo hex:0c020107036f6e65\n#   = [true, \"one\"]\n"
                        "# reply 1 hex:0c0100 after 2\n#   = [null]\n"));
  EXPECT_THAT(annotated.output, HasSubstr("send test.echo hex:0c05\n#   = (does not decode)\n"));
  EXPECT_THAT(annotated.output, HasSubstr("# reply 2 hex:\n#   = (empty)\n"));
  // The cut line is a hex send too, yet it gets neither an annotation nor a line break.
  EXPECT_THAT(annotated.output, ::testing::EndsWith("\n# message 3\nsend test.echo hex:0c01"));

  SessionScript before;
  SessionScript after;
  std::string error;
  // Checked parsing reads the recorded replies as well, so the loop below can compare them.
  ASSERT_TRUE(ParseSessionScript(text, &before, &error, RecordingLines::kChecked)) << error;
  ASSERT_TRUE(ParseSessionScript(annotated.output, &after, &error, RecordingLines::kChecked))
      << error;
  EXPECT_TRUE(after.recording);
  // Only the number of warnings is compared, because their texts name line numbers, which the
  // added annotations shift.
  EXPECT_EQ(after.warnings.size(), before.warnings.size());
  // Must stop the test on a mismatch, since the loop indexes both lists by the length of the
  // first.
  ASSERT_EQ(after.steps.size(), before.steps.size());
  // The steps' line numbers are left out on purpose: they move down by one for each annotation
  // above them.
  for (size_t i = 0; i < before.steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after.steps[i].kind, before.steps[i].kind);
    EXPECT_EQ(after.steps[i].channel, before.steps[i].channel);
    EXPECT_EQ(after.steps[i].message, before.steps[i].message);
    EXPECT_EQ(after.steps[i].milliseconds, before.steps[i].milliseconds);
    EXPECT_EQ(after.steps[i].message_number, before.steps[i].message_number);
    EXPECT_EQ(after.steps[i].recorded_reply, before.steps[i].recorded_reply);
  }

  // Annotating again replaces the annotations instead of adding to them.
  ToolRun again = Run({"--annotate", WriteSession("annotated.session", annotated.output)});
  // This holds only if skipped annotations still count as input lines; otherwise the values would
  // land after the wrong lines or be lost.
  EXPECT_EQ(again.output, annotated.output);
}

}  // namespace
}  // namespace stand_in
