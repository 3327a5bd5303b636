#ifndef FIREBASE_APP_LOGGER_H_
#define FIREBASE_APP_LOGGER_H_

// Loggers as objects: a SystemLogger bound to the process-wide log state of
// log.h, and Loggers with a level of their own that forward to a parent. Each
// app owns a Logger whose parent is the process-wide SystemLogger. The level
// is checked before the virtual EmitMessageV, so a filtered message is never
// formatted. Any thread may log through any logger.

#include <cstdarg>

#include "firebase/app/log.h"

namespace firebase {

class LoggerBase {
 public:
  virtual ~LoggerBase();
  virtual void SetLogLevel(LogLevel level) = 0;
  virtual LogLevel GetLogLevel() const = 0;
  // Delivers a message that has already passed this logger's level.
  // `args` is consumed.
  virtual void EmitMessageV(LogLevel level, const char* format, va_list args) = 0;

  // Emits at level Error when Error is at least this logger's level.
  void LogError(const char* format, ...);
};

// The process-wide log state: its level is the current level of log.h, and
// EmitMessageV is LogMessageV (which filters by that level once more).
class SystemLogger : public LoggerBase {
 public:
  void SetLogLevel(LogLevel level) override;
  LogLevel GetLogLevel() const override;
  void EmitMessageV(LogLevel level, const char* format, va_list args) override;
};

// The process-wide SystemLogger, the parent of every app's Logger. A
// process-lifetime singleton: created during static initialisation, never
// destroyed, so threads still logging at exit find it intact.
SystemLogger& GetSystemLogger();

// A child logger with its own level. EmitMessageV passes a message on to the
// parent only when the message's level is at least the parent's level.
class Logger : public LoggerBase {
 public:
  // `parent` is not owned and must outlive this logger.
  Logger(LoggerBase* parent, LogLevel level);

  void SetLogLevel(LogLevel level) override;
  LogLevel GetLogLevel() const override;
  void EmitMessageV(LogLevel level, const char* format, va_list args) override;

 private:
  LoggerBase* parent_;
  LogLevel level_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_LOGGER_H_
