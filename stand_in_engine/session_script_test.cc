// Session files: the steps they hold, and every kind of bad line refused with
// its line and column before anything could be sent.
#include "stand_in_engine/session_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "flutter/encodable_value.h"
#include "stand_in_engine/dart_side_serializer.h"

namespace stand_in {
namespace {

using Kind = SessionStep::Kind;

TEST(SessionScriptTest, ReadsEveryStepKind) {
  const std::string text =
      "\xEF\xBB\xBF# a comment\r\n"
      "\n"
      "   # an indented comment\n"
      "send some.channel hex:0C01\r\n"
      "send other.channel  [\"a\", 1]  \n"
      "send empty.channel hex:\n"
      "\twait 250\n"
      "spawn  /bin/echo two  words \n"
      "close";
  SessionScript script;
  std::string error;
  ASSERT_TRUE(ParseSessionScript(text, &script, &error)) << error;
  // An ASSERT, because the checks below index the steps and must not run on a shorter list.
  ASSERT_EQ(script.steps.size(), 6u);

  EXPECT_EQ(script.steps[0].kind, Kind::kSend);
  EXPECT_EQ(script.steps[0].line, 4);
  EXPECT_EQ(script.steps[0].channel, "some.channel");
  EXPECT_EQ(script.steps[0].message, (std::vector<uint8_t>{0x0C, 0x01}));

  EXPECT_EQ(script.steps[1].channel, "other.channel");
  // Compares with the codec's own bytes for the same list, so the test does not spell out the
  // encoding. The two blanks after the value in the text must not matter.
  EXPECT_EQ(script.steps[1].message, *DartSideCodec().EncodeMessage(flutter::ValueList{"a", 1}));

  EXPECT_EQ(script.steps[2].channel, "empty.channel");
  EXPECT_TRUE(script.steps[2].message.empty());

  EXPECT_EQ(script.steps[3].kind, Kind::kWait);
  EXPECT_EQ(script.steps[3].milliseconds, 250);

  EXPECT_EQ(script.steps[4].kind, Kind::kSpawn);
  // The two blanks before the command and the one after it are gone, while the two between the
  // words remain.
  EXPECT_EQ(script.steps[4].command_line, "/bin/echo two  words");

  EXPECT_EQ(script.steps[5].kind, Kind::kClose);
  EXPECT_EQ(script.steps[5].line, 9);
}

// A file with nothing but comments and blank lines is valid: success with no steps, not an error.
TEST(SessionScriptTest, AnEmptyFileHasNoSteps) {
  SessionScript script;
  std::string error;
  EXPECT_TRUE(ParseSessionScript("# nothing to do\n\n", &script, &error));
  EXPECT_TRUE(script.steps.empty());
}

TEST(SessionScriptTest, BadLinesAreRefusedWithTheirPlace) {
  // Each expected error is matched as a prefix, so a case may leave off the end of the message, as
  // the twenty-digit wait does. Columns point at the offending text or, where something is
  // missing, just past the end: "send a.b" has 8 characters and fails at column 9, and the odd
  // digit count of "hex:012" is reported at column 17, after 16 characters. The quoted é takes two
  // bytes but one column, which puts the stray x at 14.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"sned a.b null", "line 1, column 1: unknown step 'sned'"},
      {"close now", "line 1, column 7: nothing may follow 'close'"},
      {"# first\nsend", "line 2, column 5: expected a channel name after 'send'"},
      {"send a.b", "line 1, column 9: expected a value after the channel name"},
      {"send a.b hex:0g", "line 1, column 15: expected a hex digit"},
      {"send a.b hex:012", "line 1, column 17: odd number of hex digits"},
      {"send a.b hex:01 02", "line 1, column 16: expected a hex digit"},
      {"send a.b [1, nope]", "line 1, column 14: unknown word 'nope'"},
      {"send a.b \"\xc3\xa9\" x", "line 1, column 14: unexpected text after the value"},
      {"wait", "line 1, column 5: expected milliseconds from 0 to 3600000 after 'wait'"},
      {"wait -1", "line 1, column 6: expected milliseconds from 0 to 3600000 after 'wait'"},
      {"wait 3600001", "line 1, column 6: expected milliseconds from 0 to 3600000 after 'wait'"},
      {"wait 99999999999999999999", "line 1, column 6: expected milliseconds"},
      {"wait 5 ms", "line 1, column 8: nothing may follow the milliseconds"},
      {"spawn   ", "line 1, column 9: expected a command line after 'spawn'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SessionScript script;
    // A single default step acts as a marker: had the parser written to the script before failing,
    // the size checked below would no longer be 1.
    script.steps.resize(1);  // kept as it was on failure
    std::string error;
    EXPECT_FALSE(ParseSessionScript(c.text, &script, &error));
    EXPECT_THAT(error, ::testing::StartsWith(c.error));
    EXPECT_EQ(script.steps.size(), 1u);
  }
}

constexpr char kHeader[] = "# corvane recording 1.1.5+33 2026-12-18T12:00:00Z\n";

// A failed parse is reported but does not stop the test; the list returned is then empty, since
// the script was never written.
std::vector<std::string> Warnings(const std::string& text, RecordingLines mode) {
  SessionScript script;
  std::string error;
  EXPECT_TRUE(ParseSessionScript(text, &script, &error, mode)) << error;
  return script.warnings;
}

// Labels name the send after them (comments and blank lines may stand
// between); reply lines pair with their label wherever they stand.
TEST(SessionScriptTest, ReadsARecordingsLabelsAndReplies) {
  const std::string text = std::string(kHeader) +
                           "# reply 2 hex:0c0100 after 3\n"
                           "wait 15\n"
                           "# message 1\n"
                           "send first.channel hex:01\n"
                           "# reply 1 hex:\n"
                           "# message 2\n"
                           "#   = [\"an annotation\"]\n"
                           "\n"
                           "send second.channel hex:02\n"
                           "send by.hand null\n"
                           "# message 3\n"
                           "send third.channel hex:03\n"
                           "# a plain comment: # message 9\n"
                           "close\n";
  // With no malformed, repeated or stray lines, both modes must give the same steps and no
  // warnings.
  for (RecordingLines mode : {RecordingLines::kComments, RecordingLines::kChecked}) {
    SCOPED_TRACE(mode == RecordingLines::kChecked ? "checked" : "comments");
    SessionScript script;
    std::string error;
    ASSERT_TRUE(ParseSessionScript(text, &script, &error, mode)) << error;
    EXPECT_TRUE(script.recording);
    EXPECT_TRUE(script.warnings.empty());
    ASSERT_EQ(script.steps.size(), 6u);
    EXPECT_EQ(script.steps[0].kind, Kind::kWait);
    const struct {
      size_t step;
      uint64_t number;
      std::optional<std::vector<uint8_t>> reply;
      int reply_line;
    } sends[] = {{1, 1, std::vector<uint8_t>{}, 6},
                 {2, 2, std::vector<uint8_t>{0x0c, 0x01, 0x00}, 2},
                 {3, 0, std::nullopt, 0},
                 {4, 3, std::nullopt, 0}};
    for (const auto& send : sends) {
      SCOPED_TRACE(script.steps[send.step].channel);
      EXPECT_EQ(script.steps[send.step].message_number, send.number);
      EXPECT_EQ(script.steps[send.step].recorded_reply, send.reply);
      EXPECT_EQ(script.steps[send.step].recorded_reply_line, send.reply_line);
    }
    // Step 1 gave its bytes as hex; step 3 gave null in the value notation.
    EXPECT_TRUE(script.steps[1].written_as_hex);
    EXPECT_FALSE(script.steps[3].written_as_hex);
  }
}

// The reply line here has bad hex digits, which checking would refuse in a recording. Without the
// header it is skipped unread, even in checked mode.
TEST(SessionScriptTest, WithoutARecordingsFirstLineLabelsAreComments) {
  SessionScript script;
  std::string error;
  ASSERT_TRUE(ParseSessionScript("# message 1\nsend a.b hex:01\n# reply 1 hex:zz\nsend c.d hex:02",
                                 &script, &error, RecordingLines::kChecked))
      << error;
  EXPECT_FALSE(script.recording);
  ASSERT_EQ(script.steps.size(), 2u);  // the last line is a step without its line break
  EXPECT_EQ(script.steps[0].message_number, 0u);
  EXPECT_FALSE(script.steps[0].recorded_reply.has_value());
}

// What a write cut short leaves at the end of a recording is dropped, with a
// warning, in either mode; a reply whose message was deleted is worth a
// warning only when the replies are checked.
TEST(SessionScriptTest, CutOffEndsAndUnpairedRepliesAreWarnings) {
  const struct {
    const char* name;
    std::string text;
    size_t steps;
    std::vector<std::string> comments_warnings;
    std::vector<std::string> checked_warnings;
  } cases[] = {
      {"a send cut short",
       std::string(kHeader) + "# message 1\nsend a.b hex:01\n# message 2\nsend a.b hex:0",
       1,
       {"line 5: the last line has no line break, as a recording cut short leaves it; dropped",
        "line 4: the label of message 2 ends the file without its send; dropped"},
       {"line 5: the last line has no line break, as a recording cut short leaves it; dropped",
        "line 4: the label of message 2 ends the file without its send; dropped"}},
      {"a reply cut short",
       std::string(kHeader) + "# message 1\nsend a.b hex:01\n# reply 1 hex:0c",
       1,
       {"line 4: the last line has no line break, as a recording cut short leaves it; dropped"},
       {"line 4: the last line has no line break, as a recording cut short leaves it; dropped"}},
      {"a label at the end",
       std::string(kHeader) + "send a.b hex:01\n# message 2\n",
       1,
       {"line 3: the label of message 2 ends the file without its send; dropped"},
       {"line 3: the label of message 2 ends the file without its send; dropped"}},
      {"a reply without its message",
       std::string(kHeader) + "# message 1\nsend a.b hex:01\n# reply 4 hex:00\n",
       1,
       {},
       {"line 4: the reply to message 4, which is not in the file; not compared"}},
      {"blanks after the last line break", std::string(kHeader) + "send a.b hex:01\n  ", 1, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Warnings(c.text, RecordingLines::kComments), c.comments_warnings);
    EXPECT_EQ(Warnings(c.text, RecordingLines::kChecked), c.checked_warnings);
    SessionScript script;
    std::string error;
    // Parsed again in the default mode, this time for the steps: a dropped send must not be among
    // them, and those before it must be kept.
    ASSERT_TRUE(ParseSessionScript(c.text, &script, &error));
    EXPECT_EQ(script.steps.size(), c.steps);
  }
}

// Checked, a bad label or reply line is refused like any bad line, with its
// place; played, it is a comment.
TEST(SessionScriptTest, BadRecordingLinesAreRefusedWhenChecked) {
  const struct {
    const char* text;  // after the first line
    const char* error;
  } cases[] = {
      {"# message\nsend a.b hex:01\n", "line 2, column 10: expected '# message N'"},
      {"# message one\nsend a.b hex:01\n", "line 2, column 11: expected a message number from 1"},
      {"# message 0\nsend a.b hex:01\n", "line 2, column 11: expected a message number from 1"},
      {"# message 01\nsend a.b hex:01\n", "line 2, column 11: expected a message number from 1"},
      {"# message 1 2\nsend a.b hex:01\n",
       "line 2, column 12: nothing may follow the message number"},
      {"# message  1\nsend a.b hex:01\n", "line 2, column 11: expected a message number from 1"},
      {"# message 1234567890123456789\nsend a.b hex:01\n",
       "line 2, column 11: expected a message number from 1"},
      {"# reply 1\n", "line 2, column 10: expected ' hex:' and the reply's bytes"},
      {"# reply 1 0c01\n", "line 2, column 10: expected ' hex:' and the reply's bytes"},
      {"# reply 1 hex:0c0\n", "line 2, column 18: odd number of hex digits"},
      {"# reply 1 hex:0x01\n", "line 2, column 16: expected a hex digit"},
      {"# reply 1 hex:01 later 3\n",
       "line 2, column 17: expected ' after M' or the end of the line"},
      {"# reply 2 hex:01 after 2\n", "line 2, column 24: 'after M' needs M greater than"},
      {"# reply 2 hex:01 after\n", "line 2, column 17: expected ' after M' or the end of the line"},
      {"# reply 2 hex:01 after 5 more\n", "line 2, column 25: nothing may follow 'after M'"},
      {"# message 1\nsend a.b hex:01\n# message 1\nsend a.b hex:02\n",
       "line 4, column 1: a second label for message 1 (the first is on line 2)"},
      {"# reply 1 hex:01\n# reply 1 hex:02\n",
       "line 3, column 1: a second reply for message 1 (the first is on line 2)"},
      {"# message 1\nwait 5\nsend a.b hex:01\n",
       "line 2, column 1: the label of message 1 is not followed by its send step"},
      {"  # message 1\n# message 2\nsend a.b hex:01\n",
       "line 2, column 3: the label of message 1 is not followed by its send step"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = std::string(kHeader) + c.text;
    SessionScript script;
    std::string error;
    EXPECT_FALSE(ParseSessionScript(text, &script, &error, RecordingLines::kChecked));
    EXPECT_THAT(error, ::testing::StartsWith(c.error));
    // The same text must be accepted when it is only played: malformed lines pass as comments, and
    // repeated or stray ones cause no error.
    EXPECT_TRUE(ParseSessionScript(text, &script, &error, RecordingLines::kComments)) << error;
  }
}

}  // namespace
}  // namespace stand_in
