/*
 * Appends the application's messages and the native replies to them to a text file that a session
 * player can replay. The process's recorder comes from an environment variable that is read once,
 * on first use; without a value there is no recorder. The file is created only when the first
 * message arrives, and from then on each entry is formatted as text and appended under one mutex.
 * The state moves from not started to recording to ended and never back, so the first failure
 * stops the recording with a single warning.
 */
#include "flutter/session_recorder.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/no_destructor.h"
#include "corvane_version.h"
#include "flutter/recording_format.h"
#include "flutter/session_recorder_internal.h"

namespace flutter {
namespace {

void Warn(const std::string& text) {
  std::string line = "session recording: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// What is at `path` before the first message.
enum class Existing { kNothing, kRecording, kSomethingElse };

Existing WhatIsAt(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  // Tested before the error code, which may be set for a missing path too. The status is that of
  // the path itself, so a symbolic link counts as something else even when it leads to a
  // recording.
  if (status.type() == std::filesystem::file_type::not_found) return Existing::kNothing;
  if (error || status.type() != std::filesystem::file_type::regular) {
    return Existing::kSomethingElse;
  }
  std::ifstream file(path, std::ios::binary);
  char start[64];
  file.read(start, sizeof(start));
  std::string_view first_line(start, static_cast<size_t>(file.gcount()));
  // Without a line break in the bytes read, find returns npos and all of them are taken as the
  // line. A file that cannot be opened yields an empty line.
  first_line = first_line.substr(0, first_line.find('\n'));
  if (!first_line.empty() && first_line.back() == '\r') first_line.remove_suffix(1);
  return recording::IsHeaderLine(first_line) ? Existing::kRecording : Existing::kSomethingElse;
}

std::shared_ptr<SessionRecorder>& Holder() {
  // Never destroyed: replies on other threads may record while the process ends.
  static base::NoDestructor<std::shared_ptr<SessionRecorder>> holder;
  return *holder;
}

std::once_flag setting_read;

void ReadSetting() {
  std::string value;
  if (!internal::TakeEnvironmentVariable(internal::kRecordSessionVariable, &value) ||
      value.empty()) {
    return;
  }
  std::error_code error;
  // Resolved now because the file is created only at the first message, when the working directory
  // may have changed.
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(value), error);
  std::string path = error ? value : absolute.lexically_normal().u8string();
  Holder() = std::make_shared<SessionRecorder>(path);
  Warn("recording the messages that the application sends and the native replies to " + path +
       "; the file holds them as they are, the application's API keys included");
}

}  // namespace

SessionRecorder::SessionRecorder(std::string path) : path_(std::move(path)) {}

SessionRecorder::~SessionRecorder() = default;

uint64_t SessionRecorder::RecordMessage(const std::string& channel, const uint8_t* bytes,
                                        size_t size) {
  // Nothing may leave: the caller is the engine's callback.
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    // A result of 0 means that the message is not in the recording; real numbers start at 1.
    if (state_ == State::kNotStarted && !StartLocked()) return 0;
    if (state_ != State::kRecording) return 0;
    if (!recording::ChannelFitsSendStep(channel)) {
      // Neither the number nor last_message_time_ moves, so the next pause is measured across the
      // message left out.
      WriteLocked(recording::CommentEntry(
          "a message on a channel whose name has a blank or a line break is left out here"));
      return 0;
    }
    // Taken under the lock, so times follow the order of the numbers and no pause is negative. The
    // cast below drops fractions: 9.9 ms becomes 9 and gets no wait step, 10.9 ms becomes 10 and
    // gets one.
    const auto now = std::chrono::steady_clock::now();
    const uint64_t number = messages_numbered_.load(std::memory_order_relaxed) + 1;
    const int64_t pause_ms =
        number == 1
            ? 0
            : std::chrono::duration_cast<std::chrono::milliseconds>(now - last_message_time_)
                  .count();
    if (!WriteLocked(recording::MessageEntry(number, pause_ms, channel, bytes, size))) return 0;
    last_message_time_ = now;
    messages_numbered_.store(number, std::memory_order_relaxed);
    return number;
  } catch (const std::exception& failure) {
    // The lock was released when the try block was left, so End can take the same mutex again.
    End(std::string("cannot record a message: ") + failure.what());
    return 0;
  }
}

void SessionRecorder::RecordReply(uint64_t number, uint64_t numbered, const uint8_t* bytes,
                                  size_t size) {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != State::kRecording) return;
    // For number 2 and numbered 5 the line ends in "after 5"; for numbered 2 that part is left
    // out.
    WriteLocked(recording::ReplyEntry(number, numbered, bytes, size));
  } catch (const std::exception& failure) {
    End(std::string("cannot record a reply: ") + failure.what());
  }
}

bool SessionRecorder::StartLocked() {
  const std::filesystem::path path = std::filesystem::u8path(path_);
  std::string why;
  switch (WhatIsAt(path)) {
    case Existing::kNothing:
      break;
    case Existing::kRecording: {
      std::error_code error;
      // CreateNew fails when anything is at the path, so the earlier recording has to go first.
      if (!std::filesystem::remove(path, error)) {
        why = "cannot replace the earlier recording " + path_ + " (" + error.message() + ")";
      }
      break;
    }
    case Existing::kSomethingElse:
      why = path_ + " is there and is not a recording; it is left alone";
      break;
  }
  if (why.empty()) {
    std::string error;
    file_ = internal::RecordingFile::CreateNew(path_, &error);
    if (file_ == nullptr) why = "cannot create " + path_ + " (" + error + ")";
  }
  if (!why.empty()) {
    state_ = State::kEnded;
    Warn(why + " and nothing is recorded");
    return false;
  }
  // Set before the header is written: a failed write moves the state on to kEnded, and setting it
  // afterwards would undo that.
  state_ = State::kRecording;
  return WriteLocked(recording::HeaderLine(CORVANE_VERSION_TEXT, internal::UtcTimestamp()) + "\n");
}

// Needs mutex_ held and the state kRecording, since file_ is null once the recording has ended.
bool SessionRecorder::WriteLocked(const std::string& entry) {
  std::string error;
  if (file_->Append(entry, &error)) return true;
  EndLocked("cannot write to " + path_ + " (" + error + ")");
  return false;
}

void SessionRecorder::EndLocked(const std::string& why) {
  if (state_ == State::kEnded) return;  // said already
  state_ = State::kEnded;
  file_.reset();
  Warn(why + "; the recording ends here and holds what came before");
}

void SessionRecorder::End(const std::string& why) noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    EndLocked(why);
  } catch (const std::exception&) {
    // Out of memory or locks: nothing more can be said.
  }
}

// Null when the variable was unset or empty. The holder keeps ownership of what is returned.
SessionRecorder* ProcessSessionRecorder() {
  internal::SetUpProcessSessionRecorder();
  return internal::ProcessSessionRecorderHolder().get();
}

namespace internal {

void SetUpProcessSessionRecorder() { std::call_once(setting_read, ReadSetting); }

const std::shared_ptr<SessionRecorder>& ProcessSessionRecorderHolder() { return Holder(); }

void TEST_SetProcessSessionRecorder(std::shared_ptr<SessionRecorder> recorder) {
  // Uses up the one reading of the setting first; otherwise a later first use could read the
  // environment and replace the recorder set here.
  SetUpProcessSessionRecorder();
  Holder() = std::move(recorder);
}

}  // namespace internal
}  // namespace flutter
