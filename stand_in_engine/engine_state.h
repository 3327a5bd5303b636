#ifndef STAND_IN_ENGINE_ENGINE_STATE_H_
#define STAND_IN_ENGINE_ENGINE_STATE_H_

// The stand-in engine's objects behind the C interface's opaque handles, and
// the process-wide Dart-side settings. Internal to stand_in_engine/.
//
// Engines, view controllers, registrars and texture registrars live on the
// platform thread; every handle is looked up among the live objects before
// use, so a stale handle is counted (Counters::stale_handle_calls) instead of
// touched. The messenger is the one object other threads reach (replies).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flutter/flutter_windows.h"
#include "stand_in_engine/dart_side.h"

namespace stand_in {
class SessionPlayer;
}

// Counted: the engine holds one reference, each FlutterDesktopMessengerAddRef
// another; the object is freed at the last release, possibly after the
// engine. `lock` is what FlutterDesktopMessengerLock takes and what engine
// shutdown takes while it makes the messenger unavailable; it is recursive,
// so a replier that holds it may call IsAvailable and SendResponse.
struct FlutterDesktopMessenger {
  struct Callback {
    FlutterDesktopMessageCallback function = nullptr;
    void* user_data = nullptr;
  };
  using ResponseSink = std::function<void(const uint8_t* data, size_t size)>;

  std::atomic<int64_t> references{1};
  std::recursive_mutex lock;
  // Guarded by `lock`:
  bool available = true;
  std::map<std::string, Callback> callbacks;
  uint64_t next_response_id = 1;  // response handles are ids, never dereferenced
  std::map<uint64_t, ResponseSink> awaiting_response;  // id -> where the answer goes
};

struct FlutterDesktopView {
  HWND window = nullptr;
};

struct FlutterDesktopViewController {
  FlutterDesktopEngine* engine = nullptr;
  FlutterDesktopView view;
};

struct FlutterDesktopPluginRegistrar {
  FlutterDesktopEngine* engine = nullptr;
  std::string name;
  FlutterDesktopOnPluginRegistrarDestroyed destruction_handler = nullptr;
};

struct FlutterDesktopTextureRegistrar {
  FlutterDesktopEngine* engine = nullptr;
  int64_t next_id = 1;
  std::map<int64_t, FlutterDesktopTextureInfo> textures;
};

struct FlutterDesktopEngine : std::enable_shared_from_this<FlutterDesktopEngine> {
  FlutterDesktopEngine();
  ~FlutterDesktopEngine();

  stand_in::EngineProperties properties;
  FlutterDesktopMessenger* messenger = nullptr;  // the engine's reference
  FlutterDesktopTextureRegistrar texture_registrar;
  std::vector<std::unique_ptr<FlutterDesktopPluginRegistrar>> registrars;  // creation order
  std::unique_ptr<FlutterDesktopViewController> controller;  // set once running in a view
  FlutterDesktopOnNextFrameCallback next_frame_callback = nullptr;
  void* next_frame_user_data = nullptr;
  bool frame_scheduled = false;
  std::unique_ptr<stand_in::SessionPlayer> session;  // the Dart side, once running
};

namespace stand_in {

// The live engines, oldest first. Platform thread.
std::vector<std::shared_ptr<FlutterDesktopEngine>>& LiveEngines();
// The newest live engine, or null.
FlutterDesktopEngine* CurrentEngine();

// Process-wide Dart-side settings (dart_side.h). Platform thread, except the
// native-send record, which has its own lock.
struct DartSideSettings {
  DartResponder responder;
  bool refuse_sends = false;
  bool fail_engine_creation = false;
  bool fail_view_controller_creation = false;
  std::optional<std::pair<UINT, LRESULT>> consumed_top_level_message;
  std::optional<EngineProperties> last_engine_properties;
  SessionOptions session_options;
  std::mutex native_sends_mutex;
  std::vector<NativeSend> native_sends;
};
DartSideSettings& Settings();

// Whether running the engine needs the application's files (assets folder,
// ICU data, compiled code) to exist, as a real engine does: true in
// flutter_windows.dll (application_files_required.cc), false in the static
// library that tests link, whose projects name files that are not there and
// which ask for failures through dart_side.h instead.
bool RequiresApplicationFiles();

// Adds one to a counter. Any thread.
void Count(int64_t Counters::*counter);

// Reports a call with a non-null handle that is not live, naming the
// function; a null handle is not reported.
void ReportStaleHandle(const void* handle, const char* function);

// The messenger side the engine uses (messenger.cc).
FlutterDesktopMessenger* NewMessenger();
// Hands `data` to the channel's callback with a fresh response handle; the
// answer goes to `sink` (any thread, at most once). False, calling nothing,
// when the channel has no callback or the messenger is unavailable.
bool DeliverToCallback(FlutterDesktopMessenger* messenger, const std::string& channel,
                       const uint8_t* data, size_t size,
                       FlutterDesktopMessenger::ResponseSink sink);
ChannelCallback CallbackOf(FlutterDesktopMessenger* messenger, const std::string& channel);
// Engine shutdown: under the lock, makes the messenger unavailable and drops
// its callbacks and unanswered messages; then gives up the engine's reference.
void ShutDownMessenger(FlutterDesktopMessenger* messenger);

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_ENGINE_STATE_H_
