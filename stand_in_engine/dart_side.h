#ifndef STAND_IN_ENGINE_DART_SIDE_H_
#define STAND_IN_ENGINE_DART_SIDE_H_

// What a test sees of the headless stand-in engine: it plays the Dart side
// (delivers messages to native handlers, answers native sends), reports what
// the program did through the engine's C interface, and pumps the run loop.
// Product code never includes this header; it sees only the C interface.
//
// All of it belongs to the platform thread, except where a function says
// otherwise. A null handle given to the C interface gets a null, false or
// nothing back, quietly; a non-null handle that is not live is reported on
// standard error and counted (Counters::stale_handle_calls). The state is process-wide:
// ResetDartSide() clears it between tests.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "flutter/flutter_windows.h"

namespace stand_in {

// What the program did through the C interface since the last reset.
// Counters may change on any thread (replies); GetCounters() takes a copy.
struct Counters {
  int64_t set_callback_calls = 0;        // FlutterDesktopMessengerSetCallback, any channel
  int64_t responses_sent = 0;            // answers to delivered messages, each handle once
  int64_t duplicate_responses = 0;       // a handle answered again: a bug in the caller
  int64_t unknown_responses = 0;         // a handle the engine never gave out
  int64_t responses_after_shutdown = 0;  // answers that reached an unavailable messenger
  int64_t messenger_add_refs = 0;
  int64_t messenger_releases = 0;  // the engine's own reference is not counted
  int64_t stale_handle_calls = 0;  // calls with a non-null handle that is not (or no longer) live
  int64_t set_destruction_handler_calls = 0;
  int64_t registrar_view_requests = 0;   // FlutterDesktopPluginRegistrarGetView
  int64_t engine_destroy_calls = 0;      // FlutterDesktopEngineDestroy
  int64_t controller_destroy_calls = 0;  // FlutterDesktopViewControllerDestroy
  int64_t force_redraw_calls = 0;
  int64_t frames_drawn = 0;
  int64_t reload_system_fonts_calls = 0;
  int64_t resync_output_streams_calls = 0;
};
Counters GetCounters();  // any thread

// A copy of what the last FlutterDesktopEngineCreate was given.
struct EngineProperties {
  std::wstring assets_path;
  std::wstring icu_data_path;
  std::wstring aot_library_path;
  std::string dart_entrypoint;
  std::vector<std::string> dart_entrypoint_arguments;
  int32_t project_settings[3] = {0, 0, 0};
};
std::optional<EngineProperties> LastEngineProperties();

// The answer to one delivered message. Filled by the native side's response,
// which may come from any thread; every member is safe on any thread.
class Response {
 public:
  bool answered() const;
  std::vector<uint8_t> bytes() const;  // empty until answered
  // Waits up to `timeout` for the answer without pumping the run loop (use it
  // when the answer comes from another thread); returns answered().
  bool WaitFor(std::chrono::milliseconds timeout) const;

  void Answer(const uint8_t* data, size_t size);  // called by the engine

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable answered_changed_;
  bool answered_ = false;
  std::vector<uint8_t> bytes_;
};

// Delivers `bytes` on `channel` to the callback that the current engine's
// messenger has for it, with a fresh response handle; an empty `bytes` is
// delivered as (null, 0). Returns null, delivering nothing, when the channel
// has no callback or there is no engine. The current engine is the one
// created last and not yet destroyed.
std::shared_ptr<const Response> DeliverMessage(const std::string& channel,
                                               const std::vector<uint8_t>& bytes);

// Whether the current engine has a callback on `channel`, and its user data.
struct ChannelCallback {
  bool registered = false;
  void* user_data = nullptr;
};
ChannelCallback CallbackOn(const std::string& channel);

// Sends from native code (FlutterDesktopMessengerSend and ...SendWithReply)
// as the Dart side received them, in order.
struct NativeSend {
  std::string channel;
  std::vector<uint8_t> bytes;
  bool with_reply = false;
};
std::vector<NativeSend> NativeSends();

// How the Dart side answers a native send with reply: the responder's bytes
// are handed to the reply from the run loop. Without a responder the answer
// is empty (no Dart handler on the channel).
using DartResponder = std::function<std::vector<uint8_t>(const std::string& channel,
                                                         const std::vector<uint8_t>& bytes)>;
void SetDartResponder(DartResponder responder);

// When set, the engine refuses every native send (both calls return false).
void SetRefuseSends(bool refuse);

// When set, FlutterDesktopEngineCreate fails (returns null).
void SetFailEngineCreation(bool fail);

// When set, FlutterDesktopViewControllerCreate fails (returns null). The
// engine it was given is then ended, since the controller call takes it over.
void SetFailViewControllerCreation(bool fail);

// The one top-level window message that the engine consumes, answering
// `result`; every other message is left to the host. Cleared by reset.
void SetConsumedTopLevelMessage(UINT message, LRESULT result);

// A copy of the record a texture was registered with, while registered.
std::optional<FlutterDesktopTextureInfo> RegisteredTexture(int64_t texture_id);

// Runs the run loop's tasks (frames, replies to native sends, session steps)
// until none is left; on Windows it also dispatches the thread's pending
// window messages. PumpRunLoopOnce() runs only the tasks queued before it
// was called.
void PumpRunLoop();
void PumpRunLoopOnce();
// Pumps, waiting for new work between passes, until `done()` holds or
// `timeout` has passed; returns done().
bool PumpRunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Where the Dart side's session stands on the current engine (see
// session_player.h); kNoEngine when there is no engine.
enum class SessionState { kNoEngine, kNotStarted, kIdle, kRunning, kFinished, kFailed };
SessionState CurrentSessionState();

// How sessions are played (session_player.h); the program plays with the
// defaults, corvane-session sets them from its options. Applies to sessions
// that start afterwards.
struct SessionOptions {
  // Compare each reply with the one the recording holds for its message.
  bool check_replies = false;
  // Go on at once at every wait step.
  bool skip_waits = false;
  // How long to wait for a reply before going on without it; zero waits for
  // ever.
  std::chrono::milliseconds reply_timeout{0};
};
void SetSessionOptions(const SessionOptions& options);

// What the session of the current engine has found so far.
struct SessionReport {
  int64_t replies_compared = 0;  // recorded replies compared with the reply that came
  int64_t replies_differed = 0;  // ... of which differed
  int64_t replies_missing = 0;   // sends whose reply did not come in time
  int64_t sends_unrecorded = 0;  // sends answered without a recorded reply (not compared)
};
SessionReport CurrentSessionReport();

// Counters, native sends, responder, switches and session options back to
// their start. Live engines are not touched.
void ResetDartSide();

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_DART_SIDE_H_
