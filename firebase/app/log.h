#ifndef FIREBASE_APP_LOG_H_
#define FIREBASE_APP_LOG_H_

// The process-wide logging facility of the app core. A message passes when its
// level is at least the current level (initially Info); it is formatted
// printf-style into a fixed buffer and written by the sink as one line,
// "<PREFIX>: <text>\n", on standard output and, without the line break, to an
// attached debugger. A message is always exactly one line: a CR or LF in the
// text is written as the two characters "\r" or "\n" (backslashes stay as
// they are), and the text as written is cut to 510 characters, never inside
// such an escape. An Assert message ends the process (abort) once written.
//
// Any thread may log; the log lock (recursive, so the lock code may itself
// assert while logging) serialises formatting and the sink. Each line reaches
// the standard-output stream in one piece, so output that other threads write
// to that stream never lands inside a log line. Nothing on the logging path
// allocates from the heap.

#include <cstdarg>
#include <cstdint>

namespace firebase {

enum class LogLevel : int32_t {
  Verbose = 0,
  Debug = 1,
  Info = 2,
  Warning = 3,
  Error = 4,
  Assert = 5,
};

void LogDebug(const char* format, ...);
void LogInfo(const char* format, ...);
void LogWarning(const char* format, ...);
void LogError(const char* format, ...);
// Writes the message at level Assert and ends the process; never returns.
[[noreturn]] void LogAssert(const char* format, ...);

// The central step: filter by the current level, format, call the sink, all
// under the log lock. `args` is consumed.
void LogMessageV(LogLevel level, const char* format, va_list args);

// Stores the current level; no range check. Reached through SystemLogger.
void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();

// The sink: WritePlatformLog(level, "%s", message); then, for Assert, abort().
void DefaultLogCallback(LogLevel level, const char* message);

// Writes the level's prefix and the formatted text (line breaks escaped, cut
// to 510 characters) as one line to the standard-output stream in a single
// write (no flush), and the same prefix and text without the line break to the
// debugger (only on Windows; elsewhere that copy is left out). `args` is
// consumed. Levels outside Verbose..Assert get no prefix. Any thread; calls
// are serialised by the platform-output lock.
void WritePlatformLog(LogLevel level, const char* format, va_list args);

}  // namespace firebase

#endif  // FIREBASE_APP_LOG_H_
