#include "firebase/app/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "firebase/app/debugger_output.h"
#include "firebase/app/mutex.h"

namespace firebase {
namespace {

// Read without the log lock; atomic only so that a level change racing a
// message is well defined.
std::atomic<int32_t> g_current_level{static_cast<int32_t>(LogLevel::Info)};

// A message keeps at most this many characters of text; the cut applies to
// the text as written, after its line breaks have been escaped.
constexpr size_t kMaxTextLength = 510;
// "VERBOSE: " and "WARNING: ".
constexpr size_t kLongestPrefixLength = 9;

// vsnprintf with a limit of 511 keeps at most 510 characters.
constexpr size_t kMessageLimit = kMaxTextLength + 1;
char g_message_buffer[512];  // guarded by LogLock()

// Guarded by PlatformOutputLock(): the text that WritePlatformLog formats, and
// the line built from it (prefix, text, line break, NUL), which both outputs
// take.
char g_text_buffer[kMaxTextLength + 1];
char g_line_buffer[kLongestPrefixLength + kMaxTextLength + 2];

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

// Copies `text` to `out` so that it stays on one line: CR and LF become the
// two characters "\r" and "\n"; every other byte, a backslash too, is copied
// as it is. Stops before a character that no longer fits in `capacity`
// characters, so an escape is never cut in half. Returns the number of
// characters written; writes no NUL.
size_t CopyOnOneLine(const char* text, char* out, size_t capacity) {
  size_t length = 0;
  for (; *text != '\0'; ++text) {
    const char escape = *text == '\n' ? 'n' : *text == '\r' ? 'r' : '\0';
    if (length + (escape ? 2 : 1) > capacity) break;
    if (escape) {
      out[length++] = '\\';
      out[length++] = escape;
    } else {
      out[length++] = *text;
    }
  }
  return length;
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
  vsnprintf(g_message_buffer, kMessageLimit, format, args);
  DefaultLogCallback(level, g_message_buffer);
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
  MutexGuard hold(PlatformOutputLock());
  vsnprintf(g_text_buffer, sizeof(g_text_buffer), format, args);

  const char* prefix = LevelPrefix(level);
  const size_t prefix_length = strlen(prefix);
  memcpy(g_line_buffer, prefix, prefix_length);
  size_t length =
      prefix_length + CopyOnOneLine(g_text_buffer, g_line_buffer + prefix_length, kMaxTextLength);
  g_line_buffer[length++] = '\n';
  // One call hands the whole line to the stream, so no other output of the
  // process can land inside it; going through the stream (not the descriptor)
  // keeps the line behind what the stream still buffers.
  fwrite(g_line_buffer, 1, length, stdout);

  // The debugger copy is the same line without its line break.
  g_line_buffer[length - 1] = '\0';
  WriteDebuggerString(g_line_buffer);
}

}  // namespace firebase
