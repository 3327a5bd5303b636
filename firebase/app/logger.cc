/*
 * Passes messages up a chain of loggers: LogError checks the logger's own level, then EmitMessageV
 * hands the unformatted arguments to the parent until SystemLogger gives them to LogMessageV.
 */
#include "firebase/app/logger.h"

#include "base/no_destructor.h"

namespace firebase {
namespace {
// Created during static initialisation (see GetSystemLogger).
[[maybe_unused]] SystemLogger& g_system_logger_at_start = GetSystemLogger();
}  // namespace

LoggerBase::~LoggerBase() = default;

void LoggerBase::LogError(const char* format, ...) {
  if (LogLevel::Error < GetLogLevel()) return;
  va_list args;
  va_start(args, format);
  EmitMessageV(LogLevel::Error, format, args);
  va_end(args);
}

// The firebase:: qualifier is required: the bare name would find this member and recurse without
// end.
void SystemLogger::SetLogLevel(LogLevel level) { firebase::SetLogLevel(level); }

LogLevel SystemLogger::GetLogLevel() const { return firebase::GetLogLevel(); }

void SystemLogger::EmitMessageV(LogLevel level, const char* format, va_list args) {
  LogMessageV(level, format, args);
}

SystemLogger& GetSystemLogger() {
  static base::NoDestructor<SystemLogger> logger;
  return *logger;
}

Logger::Logger(LoggerBase* parent, LogLevel level) : parent_(parent), level_(level) {}

void Logger::SetLogLevel(LogLevel level) { level_ = level; }

LogLevel Logger::GetLogLevel() const { return level_; }

// Does not consult level_, so a direct call bypasses this logger's own level. With the parent at
// Warning (3), Info (2) stops here.
void Logger::EmitMessageV(LogLevel level, const char* format, va_list args) {
  if (level < parent_->GetLogLevel()) return;
  parent_->EmitMessageV(level, format, args);
}

}  // namespace firebase
