// Records the messages that the Dart side sends to this program's channel
// handlers, with the replies the native side sends back, as a session
// recording (recording_format.h): a session file that the stand-in engine's
// corvane-session can play again and check reply by reply.
//
// The process has its own recorder only when the user asks for it: the
// environment setting CORVANE_RECORD_SESSION=FILE, read and removed from the
// environment when the first messenger wrapper (BinaryMessengerImpl) is made.
// BinaryMessengerImpl::DispatchIncoming records each message before its
// handler runs, and its reply records the reply when it is really sent.
//
// A recording holds the messages and replies as they are, the application's
// API keys included: it is written for the user who asked for it (a file
// only that user may read, where the platform allows it) and never redacted,
// since the check compares bytes.
#ifndef FLUTTER_SESSION_RECORDER_H_
#define FLUTTER_SESSION_RECORDER_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "flutter/recording_platform.h"

namespace flutter {

class SessionRecorder {
 public:
  // Records into the file at `path` (UTF-8). Nothing is touched until the
  // first message: then the file is made anew, replacing an earlier
  // recording at that path; anything else there is left alone and nothing is
  // recorded. Warnings go to standard error.
  explicit SessionRecorder(std::string path);
  ~SessionRecorder();

  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  const std::string& path() const { return path_; }

  // A message arrived on `channel` and goes to its handler next: writes its
  // entry (the pause since the message before, its label and its send step)
  // and returns its number, from 1. Returns 0 when it is not recorded: the
  // recording has ended or could not start, or the channel's name cannot
  // stand in a send step (then a comment says a message was left out).
  // Platform thread.
  uint64_t RecordMessage(const std::string& channel, const uint8_t* bytes, size_t size);

  // How many messages have been numbered. Any thread.
  uint64_t messages_numbered() const { return messages_numbered_.load(std::memory_order_relaxed); }

  // The reply to message `number` (from RecordMessage, not 0) was sent when
  // `numbered` messages had been numbered: writes its reply line. Any
  // thread, in any order; never while holding the engine messenger's lock.
  void RecordReply(uint64_t number, uint64_t numbered, const uint8_t* bytes, size_t size);

 private:
  enum class State { kNotStarted, kRecording, kEnded };

  // Callers hold mutex_. Makes the file at the first message; false when the
  // recording cannot start (and it then never does).
  bool StartLocked();
  // Writes one whole entry; a failed write ends the recording with one
  // warning. Callers hold mutex_.
  bool WriteLocked(const std::string& entry);
  // Ends the recording with one warning (none when it has ended already).
  void EndLocked(const std::string& why);
  void End(const std::string& why) noexcept;

  const std::string path_;
  std::mutex mutex_;
  // Guarded by mutex_:
  State state_ = State::kNotStarted;
  std::unique_ptr<internal::RecordingFile> file_;
  std::chrono::steady_clock::time_point last_message_time_;
  std::atomic<uint64_t> messages_numbered_{0};  // written under mutex_
};

// The process's recorder, or null when recording is off. Made when the
// first messenger wrapper is made, or by the first call of this function if
// that comes earlier (which reads and removes the setting as the messenger
// would: call it before other threads start); lives for the whole process.
// Platform thread.
SessionRecorder* ProcessSessionRecorder();

}  // namespace flutter

#endif  // FLUTTER_SESSION_RECORDER_H_
