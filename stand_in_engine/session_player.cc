/*
 * Plays a session script against the native channel handlers, one step at a time. The first frame
 * loads and parses the file, and from then on each step queues its successor in the run loop; a
 * send step does so once its reply or its time-out arrives. The step index and the awaiting flag
 * decide whether such an arrival still belongs to the current step. Queued closures hold the
 * engine weakly and do nothing once it is gone. A session ends in Finish or Fail, after which no
 * further step runs.
 */
#include "stand_in_engine/session_player.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "flutter/recording_format.h"
#include "stand_in_engine/dart_side_serializer.h"
#include "stand_in_engine/engine_state.h"
#include "stand_in_engine/platform.h"
#include "stand_in_engine/run_loop.h"
#include "stand_in_engine/value_notation.h"

namespace stand_in {
namespace {

constexpr char kSessionArgument[] = "--session=";
constexpr char kDefaultSessionFile[] = "session.txt";

// What a failed session ends the host with, as corvane-session exits.
constexpr int kFailedSessionExitCode = 1;

// Writes by length, so a NUL byte inside the line does not cut it short, and flushes so that a
// reader on a pipe gets each line at once.
void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void PrintErrorLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  return flutter::recording::HexText(bytes.data(), bytes.size());
}

// How reports name a send step: "message N (line L) CHANNEL", or
// "line L CHANNEL" for one without a label.
std::string StepName(const SessionStep& step) {
  std::string line = "line " + std::to_string(step.line);
  std::string name = step.message_number == 0
                         ? line
                         : "message " + std::to_string(step.message_number) + " (" + line + ")";
  return name + " " + step.channel;
}

// "expected VALUE, got VALUE", with both hex forms where the values alone
// would not show the difference.
std::string Difference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& got) {
  std::string expected_value = PrintMessageBytes(expected);
  std::string got_value = PrintMessageBytes(got);
  constexpr char kUndecodable[] = "(does not decode)";
  if (expected_value == got_value || expected_value == kUndecodable || got_value == kUndecodable) {
    expected_value += " hex:" + Hex(expected);
    got_value += " hex:" + Hex(got);
  }
  return "expected " + expected_value + ", got " + got_value;
}

// The reply decoded, or "(empty)" for an empty reply.
std::string ReplyValue(const std::vector<uint8_t>& reply) {
  if (reply.empty()) return "(empty)";
  return PrintValue(*DartSideCodec().DecodeMessage(reply.data(), reply.size()));
}

// "reply CHANNEL hex:BYTES = VALUE".
std::string ReplyLine(const std::string& channel, const std::vector<uint8_t>& reply) {
  return "reply " + channel + " hex:" + Hex(reply) + " = " + ReplyValue(reply);
}

// For the view: the last part of the channel name and the decoded reply,
// which a person can read at a glance.
std::string ShownReply(const std::string& channel, const std::vector<uint8_t>& reply) {
  // Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole name is shown;
  // "a.b.window" gives "window".
  return "last reply, " + channel.substr(channel.rfind('.') + 1) + ":\n" + ReplyValue(reply);
}

// The session file named by "--session=" (the last one given wins), or the
// default file in the assets folder; `explicit_file` tells which.
std::filesystem::path SessionPath(const EngineProperties& properties, bool* explicit_file) {
  *explicit_file = false;
  std::string named;
  for (const std::string& argument : properties.dart_entrypoint_arguments) {
    // rfind from position 0 can match just at the start, which makes this a prefix test.
    if (argument.rfind(kSessionArgument, 0) == 0) {
      // sizeof counts the terminating NUL, hence the minus one: ten characters go, and
      // "--session=a.txt" leaves "a.txt".
      named = argument.substr(sizeof(kSessionArgument) - 1);
      *explicit_file = true;
    }
  }
  if (*explicit_file) return std::filesystem::u8path(named);
  return ApplicationFile(properties.assets_path) / kDefaultSessionFile;
}

// `path` as the file system resolves it against the working directory, so a
// message names the file that was tried; `path` itself when that fails.
std::filesystem::path Resolved(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal();
}

}  // namespace

// The engine must already be owned by a shared_ptr and have its properties filled in, because the
// lock result is used here unchecked.
SessionPlayer::SessionPlayer(std::weak_ptr<FlutterDesktopEngine> engine)
    : engine_(std::move(engine)) {
  auto running = engine_.lock();
  flutter::ValueList arguments;
  for (const std::string& argument : running->properties.dart_entrypoint_arguments) {
    arguments.emplace_back(argument);
  }
  PrintLine("dart args " + PrintValue(flutter::EncodableValue(arguments)));
}

// Each path through Start leaves kNotStarted, so later frames change nothing.
void SessionPlayer::OnFrame() {
  if (state_ == SessionState::kNotStarted) Start();
}

void SessionPlayer::Start() {
  auto engine = engine_.lock();
  bool explicit_file = false;
  std::filesystem::path path = SessionPath(engine->properties, &explicit_file);
  // Set before anything can fail, since Fail puts this name in its message.
  file_name_ = Resolved(path).u8string();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // A file that was asked for must be readable, while a missing default file just means there is
    // no session to play: the state becomes idle and the window stays open.
    if (explicit_file) return Fail("cannot read the session file");
    state_ = SessionState::kIdle;
    ShowStatus("Dart side: no session, idling");
    return;
  }
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // The stream buffer throws on a read error (a folder named as the file).
    return Fail("cannot read the session file");
  }
  if (file.bad()) return Fail("cannot read the session file");
  // Copied once per session, before parsing, because check_replies decides how the parser treats
  // recording lines.
  options_ = Settings().session_options;
  std::string error;
  RecordingLines recording_lines =
      options_.check_replies ? RecordingLines::kChecked : RecordingLines::kComments;
  if (!ParseSessionScript(text, &script_, &error, recording_lines)) return Fail(error);
  for (const std::string& warning : script_.warnings) {
    PrintErrorLine("dart session " + file_name_ + ": " + warning);
  }
  // Must precede the task below, as RunNextStep returns at once in any other state.
  state_ = SessionState::kRunning;
  std::weak_ptr<FlutterDesktopEngine> weak_engine = engine_;
  PostTask([weak_engine] {
    if (auto live = weak_engine.lock()) live->session->RunNextStep();
  });
}

// Performs the step at next_step_ and arranges for the following one. Wait and spawn steps advance
// the index here; a send leaves it in place until OnReply or OnReplyTimeout, which compare against
// it.
void SessionPlayer::RunNextStep() {
  if (state_ != SessionState::kRunning) return;
  // Past the last step the session ends with the window left open; a script without steps gets
  // here on the first call.
  if (next_step_ >= script_.steps.size()) return Finish(false);
  const SessionStep& step = script_.steps[next_step_];
  if (step.kind == SessionStep::Kind::kClose) return Finish(true);
  std::weak_ptr<FlutterDesktopEngine> next_engine = engine_;
  auto go_on = [next_engine] {
    if (auto live = next_engine.lock()) live->session->RunNextStep();
  };
  if (step.kind == SessionStep::Kind::kWait) {
    // `step` refers to the element in script_, so it stays valid after the index moves on.
    ++next_step_;
    if (options_.skip_waits) return PostTask(go_on);
    ShowStatus("waiting " + std::to_string(step.milliseconds) + " ms");
    PostDelayedTask(std::chrono::milliseconds(step.milliseconds), go_on);
    return;
  }
  if (step.kind == SessionStep::Kind::kSpawn) {
    long long process_id = 0;
    std::string error;
    if (!StartProcess(step.command_line, &process_id, &error)) {
      return Fail("line " + std::to_string(step.line) + ": cannot start '" + step.command_line +
                  "': " + error);
    }
    PrintLine("spawned pid " + std::to_string(process_id));
    ++next_step_;
    ShowStatus("started process " + std::to_string(process_id));
    PostTask(go_on);
    return;
  }

  ShowStatus("send " + step.channel + ", waiting for its reply");
  auto engine = engine_.lock();
  std::weak_ptr<FlutterDesktopEngine> weak_engine = engine_;
  // Captured by value so that a reply or time-out can be matched to the send that caused it, even
  // after the session has moved on.
  const size_t step_index = next_step_;
  auto sink = [weak_engine, step_index](const uint8_t* data, size_t size) {
    std::vector<uint8_t> reply;
    // Null data becomes an empty reply, which is reported as "(empty)" and still completes the
    // step.
    if (data != nullptr) reply.assign(data, data + size);
    // The reply may come on any thread; the session moves on in the run loop.
    PostTask([weak_engine, step_index, reply] {
      if (auto live = weak_engine.lock()) live->session->OnReply(step_index, reply);
    });
  };
  // Raised before delivery: if the handler dispatches messages inside this call, OnReply can run
  // before the call returns, and it would take the reply for a late one.
  awaiting_reply_ = true;
  if (!DeliverToCallback(engine->messenger, step.channel, step.message.data(), step.message.size(),
                         sink)) {
    awaiting_reply_ = false;
    return Fail("line " + std::to_string(step.line) + ": no native handler on channel " +
                step.channel);
  }
  // A time-out of zero waits without limit. The flag is already down if the reply was handled
  // during delivery, and then no timer is needed.
  if (options_.reply_timeout.count() > 0 && awaiting_reply_) {
    PostDelayedTask(options_.reply_timeout, [weak_engine, step_index] {
      if (auto live = weak_engine.lock()) live->session->OnReplyTimeout(step_index);
    });
  }
}

// Runs as a queued task. If step 4 timed out, next_step_ is at least 5, so a reply carrying index
// 4 is reported and changes nothing else.
void SessionPlayer::OnReply(size_t step_index, const std::vector<uint8_t>& reply) {
  const SessionStep& step = script_.steps[step_index];
  if (step_index != next_step_ || !awaiting_reply_) {
    // Its time-out has passed: the session went on without it.
    PrintErrorLine(StepName(step) + ": late reply, after the time-out; taken for no message");
    return;
  }
  if (state_ != SessionState::kRunning) return;
  awaiting_reply_ = false;
  PrintLine(ReplyLine(step.channel, reply));
  if (options_.check_replies) CompareWithRecording(step, reply);
  last_reply_ = ShownReply(step.channel, reply);
  ShowStatus("reply received");
  GoOnToNextStep();
}

void SessionPlayer::OnReplyTimeout(size_t step_index) {
  // The timer is not cancelled when a reply arrives, so it still fires for answered steps: with
  // send 2 answered and next_step_ at 3, index 2 no longer matches and the call is ignored.
  if (state_ != SessionState::kRunning || step_index != next_step_ || !awaiting_reply_) return;
  awaiting_reply_ = false;
  ++report_.replies_missing;
  PrintErrorLine(StepName(script_.steps[step_index]) + ": no reply");
  ShowStatus("no reply");
  GoOnToNextStep();
}

// Updates the report's counters but never stops the session. Of five sends, four with a recorded
// reply and one of those differing, it counts 4 compared, 1 differed and 1 unrecorded.
void SessionPlayer::CompareWithRecording(const SessionStep& step,
                                         const std::vector<uint8_t>& reply) {
  if (!step.recorded_reply) {
    ++report_.sends_unrecorded;
    return;
  }
  ++report_.replies_compared;
  // Compares encoded bytes, so two encodings that print as the same value still count as
  // different.
  if (reply == *step.recorded_reply) return;
  ++report_.replies_differed;
  PrintErrorLine(StepName(step) + ": " + Difference(*step.recorded_reply, reply));
}

// Queues the next step instead of calling it, so a long script does not deepen the stack and other
// tasks get their turn.
void SessionPlayer::GoOnToNextStep() {
  ++next_step_;
  std::weak_ptr<FlutterDesktopEngine> weak_engine = engine_;
  PostTask([weak_engine] {
    if (auto live = weak_engine.lock()) live->session->RunNextStep();
  });
}

// The state changes first, so a time-out still pending is ignored. Exit code 0 asks for a plain
// window close, with no quit message behind it.
void SessionPlayer::Finish(bool close_window) {
  state_ = SessionState::kFinished;
  ShowStatus(close_window ? "Dart side: session closed" : "Dart side: session done");
  if (close_window) CloseHostWindow(ViewWindow(), 0);
}

// Ends the session for good. Callers return straight after it, and the failed state makes steps
// and time-outs still queued do nothing. The non-zero code reaches the host through
// CloseHostWindow; where no host window holds the view, the error line and the state are the whole
// effect.
void SessionPlayer::Fail(const std::string& what) {
  state_ = SessionState::kFailed;
  std::string message = "dart session " + file_name_ + ": " + what;
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  ShowStatus("Dart side: session failed\n" + message);
  CloseHostWindow(ViewWindow(), kFailedSessionExitCode);
}

void SessionPlayer::ShowStatus(const std::string& activity) {
  HWND view = ViewWindow();
  if (view == nullptr) return;
  std::string status;
  if (!script_.steps.empty()) {
    // Turns the zero-based index into a count from one, capped at the total: with five steps,
    // index 0 shows "step 1 of 5", and index 5, after the last step, still shows "step 5 of 5".
    size_t shown = next_step_ < script_.steps.size() ? next_step_ + 1 : script_.steps.size();
    status = "Dart side: step " + std::to_string(shown) + " of " +
             std::to_string(script_.steps.size()) + "\n";
  }
  status += activity;
  // The latest reply stays on view through the steps that follow, until another replaces it.
  if (!last_reply_.empty()) status += "\n\n" + last_reply_;
  ShowViewStatus(view, status);
}

// Null when the engine is gone or has no controller. ShowStatus then skips drawing, and
// CloseHostWindow returns false for it.
HWND SessionPlayer::ViewWindow() const {
  auto engine = engine_.lock();
  if (engine == nullptr || engine->controller == nullptr) return nullptr;
  return engine->controller->view.window;
}

}  // namespace stand_in
