#include "firebase/app/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "firebase/app/debugger_output.h"
#include "firebase/app/mutex.h"
#include "firebase/app/thread_annotations.h"

namespace firebase {
namespace {

// Read without the log lock; atomic only so that a level change racing a
// message is well defined.
std::atomic<int32_t> g_current_level{static_cast<int32_t>(LogLevel::Info)};

Mutex& LogLock();
Mutex& PlatformOutputLock();

// vsnprintf with a limit of 511 keeps at most 510 characters.
constexpr size_t kMessageLimit = 511;
char g_message_buffer[512] GUARDED_BY(LogLock());
char g_debugger_buffer[1024] GUARDED_BY(PlatformOutputLock());

// The message buffer, for the calls that fill and read it: handing an array to
// a function is no access that the lock check sees, calling this is.
char* MessageBuffer() REQUIRES(LogLock()) { return g_message_buffer; }

// Both locks are process-lifetime objects: heap-allocated on first use, never
// destroyed, so a thread logging while the process exits still finds them.
// The function-local statics make first use from any thread or any static
// initialiser safe.
Mutex& LogLock() {
  static Mutex* const lock = new Mutex(MutexMode::Recursive);
  return *lock;
}

Mutex& PlatformOutputLock() {
  static Mutex* const lock = new Mutex(MutexMode::Recursive);
  return *lock;
}

// Create both during static initialisation, so that the logging path itself
// does not allocate later.
[[maybe_unused]] Mutex& g_log_lock_at_start = LogLock();
[[maybe_unused]] Mutex& g_platform_output_lock_at_start = PlatformOutputLock();

const char* LevelPrefix(LogLevel level) {
  static const char* const kPrefixes[] = {"VERBOSE: ", "DEBUG: ",   "INFO: ",
                                          "WARNING: ", "ERROR: ", "ASSERT: "};
  auto index = static_cast<int32_t>(level);
  return index >= 0 && index < 6 ? kPrefixes[index] : "";
}

void WritePlatformLogF(LogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  WritePlatformLog(level, format, args);
  va_end(args);
}

}  // namespace

void LogMessageV(LogLevel level, const char* format, va_list args) {
  MutexGuard hold(LogLock());
  if (static_cast<int32_t>(level) < g_current_level.load(std::memory_order_relaxed)) return;
  vsnprintf(MessageBuffer(), kMessageLimit, format, args);
  DefaultLogCallback(level, MessageBuffer());
}

#define FIREBASE_LOG_AT(level)      \
  va_list args;                     \
  va_start(args, format);           \
  LogMessageV(level, format, args); \
  va_end(args)

void LogDebug(const char* format, ...) { FIREBASE_LOG_AT(LogLevel::Debug); }
void LogInfo(const char* format, ...) { FIREBASE_LOG_AT(LogLevel::Info); }
void LogWarning(const char* format, ...) { FIREBASE_LOG_AT(LogLevel::Warning); }
void LogError(const char* format, ...) { FIREBASE_LOG_AT(LogLevel::Error); }

void LogAssert(const char* format, ...) {
  FIREBASE_LOG_AT(LogLevel::Assert);
  // The sink has already ended the process; this only holds when the level
  // was raised above Assert, and code behind an assertion must never run.
  abort();
}

#undef FIREBASE_LOG_AT

void SetLogLevel(LogLevel level) {
  g_current_level.store(static_cast<int32_t>(level), std::memory_order_relaxed);
}

LogLevel GetLogLevel() {
  return static_cast<LogLevel>(g_current_level.load(std::memory_order_relaxed));
}

void DefaultLogCallback(LogLevel level, const char* message) {
  WritePlatformLogF(level, "%s", message);
  if (level == LogLevel::Assert) {
    // abort() does not flush stdio; without this the assertion's own line is
    // lost whenever standard output is a pipe or a file.
    fflush(stdout);
    abort();
  }
}

void WritePlatformLog(LogLevel level, const char* format, va_list args) {
  const char* prefix = LevelPrefix(level);
  va_list debugger_args;
  va_copy(debugger_args, args);

  fputs(prefix, stdout);
  vfprintf(stdout, format, args);
  fputc('\n', stdout);

  {
    MutexGuard hold(PlatformOutputLock());
    size_t prefix_length = strlen(prefix);
    memcpy(g_debugger_buffer, prefix, prefix_length);
    vsnprintf(g_debugger_buffer + prefix_length, sizeof(g_debugger_buffer) - 1 - prefix_length,
              format, debugger_args);
    g_debugger_buffer[sizeof(g_debugger_buffer) - 1] = '\0';
    WriteDebuggerString(g_debugger_buffer);
  }
  va_end(debugger_args);
}

}  // namespace firebase
