#include "firebase/app/logger.h"

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace firebase {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A parent that records what reaches it.
class RecordingLogger : public LoggerBase {
 public:
  explicit RecordingLogger(LogLevel level) : level_(level) {}
  void SetLogLevel(LogLevel level) override { level_ = level; }
  LogLevel GetLogLevel() const override { return level_; }
  void EmitMessageV(LogLevel level, const char* format, va_list args) override {
    char text[64];
    vsnprintf(text, sizeof(text), format, args);
    received.push_back(std::to_string(static_cast<int>(level)) + ":" + text);
  }

  std::vector<std::string> received;

 private:
  LogLevel level_;
};

void EmitThrough(LoggerBase& logger, LogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  logger.EmitMessageV(level, format, args);
  va_end(args);
}

TEST(LoggerTest, AppLoggerPassesErrorsToTheSystemLogger) {
  Logger app_logger(&GetSystemLogger(), LogLevel::Verbose);
  CaptureStdout();
  app_logger.LogError("heartbeat file %s unreadable", "a.bin");
  EXPECT_EQ(GetCapturedStdout(), "ERROR: heartbeat file a.bin unreadable\n");
}

TEST(LoggerTest, LoggerAboveErrorDropsErrorsAtItsOwnCheck) {
  RecordingLogger parent(LogLevel::Verbose);
  Logger logger(&parent, LogLevel::Assert);
  logger.LogError("dropped");
  EXPECT_TRUE(parent.received.empty());

  logger.SetLogLevel(LogLevel::Error);
  EXPECT_EQ(logger.GetLogLevel(), LogLevel::Error);
  logger.LogError("kept %d", 1);
  EXPECT_EQ(parent.received, std::vector<std::string>{"4:kept 1"});
}

TEST(LoggerTest, LoggerForwardsOnlyWhatPassesTheParentsLevel) {
  RecordingLogger parent(LogLevel::Warning);
  Logger logger(&parent, LogLevel::Verbose);
  EmitThrough(logger, LogLevel::Info, "below parent");
  EmitThrough(logger, LogLevel::Warning, "at parent %s", "level");
  EXPECT_EQ(parent.received, std::vector<std::string>{"3:at parent level"});
}

TEST(LoggerTest, SystemLoggerIsTheProcessWideLogState) {
  SystemLogger& system = GetSystemLogger();
  EXPECT_EQ(&system, &GetSystemLogger());
  LogLevel saved = GetLogLevel();
  system.SetLogLevel(LogLevel::Error);
  EXPECT_EQ(GetLogLevel(), LogLevel::Error);
  EXPECT_EQ(system.GetLogLevel(), LogLevel::Error);

  // The system logger filters by the process-wide level once more.
  CaptureStdout();
  EmitThrough(system, LogLevel::Warning, "dropped");
  EmitThrough(system, LogLevel::Error, "kept");
  EXPECT_EQ(GetCapturedStdout(), "ERROR: kept\n");
  system.SetLogLevel(saved);
}

// Apps log from their own threads while the program writes its own lines
// (replies, transcripts) to the same stream, one call per line. Every line of
// either kind must come out whole, and each thread's lines in order.
TEST(LoggerTest, LogLinesStayWholeBesideOtherOutput) {
  constexpr int kLoggingThreads = 8;
  constexpr int kLogLines = 150;
  constexpr int kMaxReplyLines = 50000;
  CaptureStdout();
  // The logging threads start together; the printing thread writes from
  // before they start until they have all finished (or it has written
  // kMaxReplyLines), yielding between lines so that its lines spread over the
  // whole time of logging whatever the threads' relative speeds.
  std::atomic<bool> start{false};
  std::atomic<bool> logging_done{false};
  std::atomic<int> replies{0};
  std::thread printer([&] {
    do {
      const std::string line = "reply " + std::to_string(replies++) + "\n";
      fwrite(line.data(), 1, line.size(), stdout);
      start = true;
      std::this_thread::yield();
    } while (!logging_done && replies < kMaxReplyLines);
  });
  std::vector<std::thread> loggers;
  for (int t = 0; t < kLoggingThreads; ++t) {
    loggers.emplace_back([t, &start] {
      Logger logger(&GetSystemLogger(), LogLevel::Verbose);
      while (!start) std::this_thread::yield();
      for (int i = 0; i < kLogLines; ++i) logger.LogError("thread %d line %d", t, i);
    });
  }
  for (auto& logger : loggers) logger.join();
  logging_done = true;
  printer.join();
  std::istringstream output(GetCapturedStdout());

  int next_log_line[kLoggingThreads] = {};
  int next_reply = 0;
  std::vector<std::string> broken_lines;
  std::string line;
  while (std::getline(output, line)) {
    int t = -1, i = -1, end = 0;
    if (sscanf(line.c_str(), "ERROR: thread %d line %d%n", &t, &i, &end) == 2 &&
        static_cast<size_t>(end) == line.size() && t >= 0 && t < kLoggingThreads) {
      EXPECT_EQ(i, next_log_line[t]++) << "lines of one thread keep their order";
    } else if (sscanf(line.c_str(), "reply %d%n", &i, &end) == 1 &&
               static_cast<size_t>(end) == line.size()) {
      EXPECT_EQ(i, next_reply++);
    } else {
      broken_lines.push_back(line);
    }
  }
  ASSERT_TRUE(broken_lines.empty())
      << broken_lines.size() << " broken lines; the first: " << broken_lines.front();
  for (int t = 0; t < kLoggingThreads; ++t) EXPECT_EQ(next_log_line[t], kLogLines) << t;
  EXPECT_EQ(next_reply, replies.load());
}

}  // namespace
}  // namespace firebase
