#include "firebase/app/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/no_destructor.h"
#include "firebase/app/debugger_output.h"
#include "firebase/app/mutex.h"
#include "firebase/app/thread_annotations.h"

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

Mutex& LogLock();
Mutex& PlatformOutputLock();

// vsnprintf with a limit of 511 keeps at most 510 characters.
constexpr size_t kMessageLimit = kMaxTextLength + 1;
char g_message_buffer[512] GUARDED_BY(LogLock());

// The text that WritePlatformLog formats, and the line built from it (prefix,
// text, line break, NUL), which both outputs take.
constexpr size_t kTextBufferSize = kMaxTextLength + 1;
char g_text_buffer[kTextBufferSize] GUARDED_BY(PlatformOutputLock());
char g_line_buffer[kLongestPrefixLength + kMaxTextLength + 2] GUARDED_BY(PlatformOutputLock());

// The buffers, for the calls that fill and read them: handing an array to a
// function is no access that the lock check sees, calling these is.
char* MessageBuffer() REQUIRES(LogLock()) { return g_message_buffer; }
char* TextBuffer() REQUIRES(PlatformOutputLock()) { return g_text_buffer; }
char* LineBuffer() REQUIRES(PlatformOutputLock()) { return g_line_buffer; }

// Both locks are process-lifetime objects (base/no_destructor.h): made on
// first use, never destroyed, so a thread logging while the process exits
// still finds them. The function-local statics make first use from any
// thread or any static initialiser safe.
Mutex& LogLock() {
  static base::NoDestructor<Mutex> lock(MutexMode::Recursive);
  return *lock;
}

Mutex& PlatformOutputLock() {
  static base::NoDestructor<Mutex> lock(MutexMode::Recursive);
  return *lock;
}

// Create both during static initialisation, so that the logging path itself
// does not allocate later.
[[maybe_unused]] Mutex& g_log_lock_at_start = LogLock();
[[maybe_unused]] Mutex& g_platform_output_lock_at_start = PlatformOutputLock();

const char* LevelPrefix(LogLevel level) {
  static const char* const kPrefixes[] = {
      "VERBOSE: ", "DEBUG: ", "INFO: ", "WARNING: ", "ERROR: ", "ASSERT: "};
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
  MutexGuard hold(PlatformOutputLock());
  char* const text = TextBuffer();
  char* const line = LineBuffer();
  vsnprintf(text, kTextBufferSize, format, args);

  const char* prefix = LevelPrefix(level);
  const size_t prefix_length = strlen(prefix);
  memcpy(line, prefix, prefix_length);
  size_t length = prefix_length + CopyOnOneLine(text, line + prefix_length, kMaxTextLength);
  line[length++] = '\n';
  // One call hands the whole line to the stream, so no other output of the
  // process can land inside it; going through the stream (not the descriptor)
  // keeps the line behind what the stream still buffers.
  fwrite(line, 1, length, stdout);

  // The debugger copy is the same line without its line break.
  line[length - 1] = '\0';
  WriteDebuggerString(line);
}

}  // namespace firebase
