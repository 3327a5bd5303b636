#ifndef STAND_IN_ENGINE_SESSION_PLAYER_H_
#define STAND_IN_ENGINE_SESSION_PLAYER_H_

// The stand-in's Dart side on one running engine. When the engine starts in a
// view it prints the entry-point arguments it received ("dart args [...]" on
// standard output); after the first frame it plays its session file:
//
//   - the file is the entry-point argument "--session=PATH" when given (UTF-8,
//     relative to the working directory), else "session.txt" in the assets
//     folder; without a file there (and no "--session=") the Dart side idles;
//   - each send is delivered to the native callback of its channel; when the
//     reply comes (from any thread) the line "reply CHANNEL hex:BYTES = VALUE"
//     goes to standard output, and the next step runs from the run loop;
//   - wait and spawn steps go on from the run loop ("spawned pid N" on
//     standard output for spawn);
//   - close, or the end of the steps, finishes the session; on Windows close
//     also closes the host's top-level window (posted WM_CLOSE);
//   - a file that cannot be read or parsed, a send to a channel without a
//     native callback, or a spawn that cannot start prints
//     "dart session FILE: ..." on standard error, FILE the path resolved
//     against the working directory, and fails the session; on Windows the
//     host window is then closed as by close, and the host's message loop
//     ends with code 1 (platform.h, CloseHostWindow), which the host makes
//     its exit code.
//
// With the session options (dart_side.h) of corvane-session, read when the
// session starts:
//   - a reply that has not come within the reply time-out prints
//     "message N (line L) CHANNEL: no reply" (or "line L CHANNEL: ..." for a
//     send without a label) on standard error and the session goes on; a
//     reply that comes after its time-out is reported as late and taken for
//     no other message;
//   - checking compares each reply with the recording's reply for its
//     message and prints "message N (line L) CHANNEL: expected VALUE, got
//     VALUE" on standard error where they differ (with the bytes in hex where
//     the values print the same or do not decode); the session goes on;
//   - wait steps may be skipped.
// A recording's warnings (lines it dropped) go to standard error as
// "dart session FILE: line L: ..." when the session starts.
//
// Owned by the engine; platform thread.

#include <memory>
#include <string>

#include "stand_in_engine/dart_side.h"
#include "stand_in_engine/session_script.h"

struct FlutterDesktopEngine;

namespace stand_in {

class SessionPlayer {
 public:
  // Prints the entry-point arguments of `engine`.
  explicit SessionPlayer(std::weak_ptr<FlutterDesktopEngine> engine);

  // A frame was drawn; the first one starts the session.
  void OnFrame();

  SessionState state() const { return state_; }
  const SessionReport& report() const { return report_; }

 private:
  void Start();
  void RunNextStep();
  void OnReply(size_t step_index, const std::vector<uint8_t>& reply);
  void OnReplyTimeout(size_t step_index);
  void CompareWithRecording(const SessionStep& step, const std::vector<uint8_t>& reply);
  void GoOnToNextStep();
  void Finish(bool close_window);
  void Fail(const std::string& what);
  void ShowStatus(const std::string& activity);
  HWND ViewWindow() const;

  std::weak_ptr<FlutterDesktopEngine> engine_;
  SessionState state_ = SessionState::kNotStarted;
  std::string file_name_;
  SessionScript script_;
  SessionOptions options_;
  SessionReport report_;
  size_t next_step_ = 0;
  bool awaiting_reply_ = false;  // for the send step at next_step_
  std::string last_reply_;       // as the view shows it
};

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_SESSION_PLAYER_H_
