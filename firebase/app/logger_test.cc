#include "firebase/app/logger.h"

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

TEST(LoggerTest, LinesFromManyThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      Logger logger(&GetSystemLogger(), LogLevel::Verbose);
      for (int i = 0; i < kLines; ++i) logger.LogError("thread %d line %d", t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  std::istringstream output(GetCapturedStdout());

  int next_line[kThreads] = {};
  std::string line;
  int lines = 0;
  while (std::getline(output, line)) {
    int t = -1, i = -1;
    ASSERT_EQ(sscanf(line.c_str(), "ERROR: thread %d line %d", &t, &i), 2) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(i, next_line[t]++) << "lines of one thread keep their order";
    ++lines;
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

}  // namespace
}  // namespace firebase
