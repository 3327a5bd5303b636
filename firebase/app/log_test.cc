/*
 * Checks the process-wide logging by capturing standard output and comparing complete lines, so
 * that prefix, escaping, cut and final line break are verified together. The tests share one
 * process-wide level, which the fixture puts back after each of them. Paths that abort run in a
 * death-test child, where standard output is first redirected if the written line matters.
 */
#include "firebase/app/log.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "gtest/gtest.h"

namespace firebase {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class LogTest : public testing::Test {
 protected:
  void SetUp() override { saved_level_ = GetLogLevel(); }
  void TearDown() override { SetLogLevel(saved_level_); }

 private:
  LogLevel saved_level_ = LogLevel::Info;
};

// Reaches LogMessageV with a level chosen at run time, which the table of levels needs and which
// also allows Verbose and values outside the enum.
void LogAt(LogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(level, format, args);
  va_end(args);
}

TEST_F(LogTest, InitialLevelDropsDebugAndWritesWarning) {
  EXPECT_EQ(GetLogLevel(), LogLevel::Info);
  CaptureStdout();
  LogDebug("not %s", "shown");
  LogWarning("low disk: %d%% left", 5);
  EXPECT_EQ(GetCapturedStdout(), "WARNING: low disk: 5% left\n");
}

TEST_F(LogTest, EveryLevelWritesItsPrefix) {
  struct Case {
    LogLevel level;
    const char* line;
  };
  // Assert is left out because the sink would abort the test process after writing it.
  const Case cases[] = {
      {LogLevel::Verbose, "VERBOSE: m\n"}, {LogLevel::Debug, "DEBUG: m\n"},
      {LogLevel::Info, "INFO: m\n"},       {LogLevel::Warning, "WARNING: m\n"},
      {LogLevel::Error, "ERROR: m\n"},
  };
  SetLogLevel(LogLevel::Verbose);
  for (const Case& c : cases) {
    CaptureStdout();
    LogAt(c.level, "%s", "m");
    EXPECT_EQ(GetCapturedStdout(), c.line);
  }
}

TEST_F(LogTest, MessageAtTheCurrentLevelPassesAndOneBelowDoesNot) {
  SetLogLevel(LogLevel::Warning);
  CaptureStdout();
  LogAt(LogLevel::Info, "below");
  LogAt(LogLevel::Warning, "at");
  LogError("above");
  EXPECT_EQ(GetCapturedStdout(), "WARNING: at\nERROR: above\n");
}

// The limit covers the text alone: the 9-character prefix and the line break come on top. A text
// of exactly 510 characters must survive whole, which catches a limit that is one too small.
TEST_F(LogTest, LongMessagesAreCutTo510Characters) {
  const std::string long_text(600, 'x');
  CaptureStdout();
  LogWarning("%s", long_text.c_str());
  EXPECT_EQ(GetCapturedStdout(), "WARNING: " + std::string(510, 'x') + "\n");

  const std::string exact(510, 'y');
  CaptureStdout();
  LogWarning("%s", exact.c_str());
  EXPECT_EQ(GetCapturedStdout(), "WARNING: " + exact + "\n");
}

std::string Repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// A message is always one line: whatever it carries (an app name, a path, a
// parser's text) cannot end the line early or forge a line of its own. The
// cut to 510 characters counts the escaped text and never splits an escape.
TEST_F(LogTest, LineBreaksInTheTextAreEscapedAndTheLineStaysOne) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  // 508 characters leave room for exactly one two-character escape. With one more x the escape
  // would need 509 + 2 = 511, so copying stops there and the following yy is dropped too. From
  // 505, two escapes reach 509 and a single z still fits; 300 line feeds shrink to 510 / 2 = 255
  // escapes.
  const std::string x508(508, 'x');
  const Case cases[] = {
      {"line feed", "app\nERROR: forged", "app\\nERROR: forged"},
      {"carriage return and line feed", "a\r\nb\r", "a\\r\\nb\\r"},
      {"only a line break", "\n", "\\n"},
      {"backslashes stay", "C:\\new\\run\\n", "C:\\new\\run\\n"},
      {"escape ends exactly at the cut", x508 + "\n", x508 + "\\n"},
      {"escape that would straddle the cut is left out", x508 + "x\nyy", x508 + "x"},
      {"cut counts escaped characters", x508.substr(0, 505) + "\r\nzz",
       x508.substr(0, 505) + "\\r\\nz"},
      {"many line breaks", std::string(300, '\n'), Repeated("\\n", 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureStdout();
    LogWarning("%s", c.text.c_str());
    EXPECT_EQ(GetCapturedStdout(), "WARNING: " + c.written + "\n");
  }
}

TEST_F(LogTest, FormattingFollowsPrintf) {
  CaptureStdout();
  LogError("%s=%d %05.2f %c %llu %x", "n", -3, 2.5, 'z', 18446744073709551615ull, 255u);
  EXPECT_EQ(GetCapturedStdout(), "ERROR: n=-3 02.50 z 18446744073709551615 ff\n");
}

// 42 passes the level filter because it is compared as a plain number, but it lies outside the
// prefix table's indexes 0 to 5.
TEST_F(LogTest, LevelOutsideTheTableIsWrittenWithoutPrefix) {
  SetLogLevel(LogLevel::Verbose);
  CaptureStdout();
  LogAt(static_cast<LogLevel>(42), "odd");
  EXPECT_EQ(GetCapturedStdout(), "odd\n");
}

// The death-test child writes standard output to the stream the test
// inspects, so the assertion's own line is checked, not only the abort.
void StdoutToStderr() {
  // Flushing first sends text already buffered to the old destination; after dup2 it would land in
  // the output that EXPECT_DEATH matches.
  fflush(stdout);
  dup2(fileno(stderr), fileno(stdout));
}

TEST_F(LogTest, LogAssertWritesItsLineAndEndsTheProcess) {
  EXPECT_DEATH(
      {
        StdoutToStderr();
        LogAssert("invariant %s broken", "x");
      },
      "ASSERT: invariant x broken");
}

// Level 6 is above Assert (5), so LogMessageV returns before reaching the sink and only
// LogAssert's own abort can end the child. No line is written, hence the empty pattern.
TEST_F(LogTest, LogAssertEndsTheProcessEvenAboveTheAssertLevel) {
  EXPECT_DEATH(
      {
        SetLogLevel(static_cast<LogLevel>(6));
        LogAssert("filtered");
      },
      "");
}

// Calls the sink directly, bypassing the level filter and LogAssert, so the abort seen here must
// be the sink's own.
TEST_F(LogTest, SinkEndsTheProcessOnlyForAssert) {
  CaptureStdout();
  DefaultLogCallback(LogLevel::Error, "still here");
  EXPECT_EQ(GetCapturedStdout(), "ERROR: still here\n");
  EXPECT_DEATH(
      {
        StdoutToStderr();
        DefaultLogCallback(LogLevel::Assert, "sink");
      },
      "ASSERT: sink");
}

}  // namespace
}  // namespace firebase
