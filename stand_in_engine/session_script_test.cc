// Session files: the steps they hold, and every kind of bad line refused with
// its line and column before anything could be sent.
#include "stand_in_engine/session_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
  ASSERT_EQ(script.steps.size(), 6u);

  EXPECT_EQ(script.steps[0].kind, Kind::kSend);
  EXPECT_EQ(script.steps[0].line, 4);
  EXPECT_EQ(script.steps[0].channel, "some.channel");
  EXPECT_EQ(script.steps[0].message, (std::vector<uint8_t>{0x0C, 0x01}));

  EXPECT_EQ(script.steps[1].channel, "other.channel");
  EXPECT_EQ(script.steps[1].message,
            *DartSideCodec().EncodeMessage(flutter::ValueList{"a", 1}));

  EXPECT_EQ(script.steps[2].channel, "empty.channel");
  EXPECT_TRUE(script.steps[2].message.empty());

  EXPECT_EQ(script.steps[3].kind, Kind::kWait);
  EXPECT_EQ(script.steps[3].milliseconds, 250);

  EXPECT_EQ(script.steps[4].kind, Kind::kSpawn);
  EXPECT_EQ(script.steps[4].command_line, "/bin/echo two  words");

  EXPECT_EQ(script.steps[5].kind, Kind::kClose);
  EXPECT_EQ(script.steps[5].line, 9);
}

TEST(SessionScriptTest, AnEmptyFileHasNoSteps) {
  SessionScript script;
  std::string error;
  EXPECT_TRUE(ParseSessionScript("# nothing to do\n\n", &script, &error));
  EXPECT_TRUE(script.steps.empty());
}

TEST(SessionScriptTest, BadLinesAreRefusedWithTheirPlace) {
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
    script.steps.resize(1);  // kept as it was on failure
    std::string error;
    EXPECT_FALSE(ParseSessionScript(c.text, &script, &error));
    EXPECT_THAT(error, ::testing::StartsWith(c.error));
    EXPECT_EQ(script.steps.size(), 1u);
  }
}

}  // namespace
}  // namespace stand_in
