/*
 * Lets a test play the Dart side: it delivers messages to native callbacks, collects the answers,
 * sets how the engine behaves and pumps the run loop. Calls about an engine use the newest live
 * one, while switches and recorded sends sit in one process-wide settings object. Counters,
 * recorded sends and each Response are guarded by a mutex; the engine list and the remaining
 * settings are not and need the platform thread.
 */
#include "stand_in_engine/dart_side.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/no_destructor.h"
#include "stand_in_engine/engine_state.h"
#include "stand_in_engine/platform.h"
#include "stand_in_engine/run_loop.h"
#include "stand_in_engine/session_player.h"

namespace stand_in {
namespace {

struct CounterStore {
  std::mutex mutex;
  Counters counters;
};

// Process-lifetime singletons: replies on other threads may count while the
// process ends.
CounterStore& Store() {
  static base::NoDestructor<CounterStore> store;
  return *store;
}

}  // namespace

// CurrentEngine takes the last entry, so a new engine must be added at the end. With A and B live,
// B is current, and removing B makes A current again.
std::vector<std::shared_ptr<FlutterDesktopEngine>>& LiveEngines() {
  static base::NoDestructor<std::vector<std::shared_ptr<FlutterDesktopEngine>>> engines;
  return *engines;
}

FlutterDesktopEngine* CurrentEngine() {
  auto& engines = LiveEngines();
  return engines.empty() ? nullptr : engines.back().get();
}

DartSideSettings& Settings() {
  static base::NoDestructor<DartSideSettings> settings;
  return *settings;
}

void Count(int64_t Counters::*counter) {
  CounterStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mutex);
  ++(store.counters.*counter);
}

// The handle is only compared with null and never dereferenced, because it may point to memory
// already freed.
void ReportStaleHandle(const void* handle, const char* function) {
  if (handle == nullptr) return;
  Count(&Counters::stale_handle_calls);
  std::fprintf(stderr, "stand-in engine: %s called with a handle that is not live\n", function);
}

Counters GetCounters() {
  CounterStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mutex);
  return store.counters;
}

bool Response::answered() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answered_;
}

std::vector<uint8_t> Response::bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

bool Response::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return answered_changed_.wait_for(lock, timeout, [this] { return answered_; });
}

// Sets the flag and the bytes under one lock, so a reader that sees the answer also finds its
// bytes. Null data counts as an answer and leaves them empty.
void Response::Answer(const uint8_t* data, size_t size) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    answered_ = true;
    if (data != nullptr) bytes_.assign(data, data + size);
  }
  answered_changed_.notify_all();
}

std::shared_ptr<const Response> DeliverMessage(const std::string& channel,
                                               const std::vector<uint8_t>& bytes) {
  FlutterDesktopEngine* engine = CurrentEngine();
  if (engine == nullptr) return nullptr;
  auto response = std::make_shared<Response>();
  // The callback keeps its own reference to the response, so an answer may arrive after the caller
  // has dropped the returned pointer.
  bool delivered = DeliverToCallback(
      engine->messenger, channel, bytes.data(), bytes.size(),
      [response](const uint8_t* data, size_t size) { response->Answer(data, size); });
  if (!delivered) return nullptr;
  return response;
}

ChannelCallback CallbackOn(const std::string& channel) {
  FlutterDesktopEngine* engine = CurrentEngine();
  return engine == nullptr ? ChannelCallback{} : CallbackOf(engine->messenger, channel);
}

std::vector<NativeSend> NativeSends() {
  std::lock_guard<std::mutex> lock(Settings().native_sends_mutex);
  return Settings().native_sends;
}

void SetDartResponder(DartResponder responder) { Settings().responder = std::move(responder); }

void SetRefuseSends(bool refuse) { Settings().refuse_sends = refuse; }

void SetFailEngineCreation(bool fail) { Settings().fail_engine_creation = fail; }

void SetFailViewControllerCreation(bool fail) { Settings().fail_view_controller_creation = fail; }

void SetConsumedTopLevelMessage(UINT message, LRESULT result) {
  Settings().consumed_top_level_message = std::make_pair(message, result);
}

std::optional<EngineProperties> LastEngineProperties() { return Settings().last_engine_properties; }

std::optional<FlutterDesktopTextureInfo> RegisteredTexture(int64_t texture_id) {
  FlutterDesktopEngine* engine = CurrentEngine();
  if (engine == nullptr) return std::nullopt;
  auto found = engine->texture_registrar.textures.find(texture_id);
  if (found == engine->texture_registrar.textures.end()) return std::nullopt;
  return found->second;
}

// Dispatches window messages before looking at the queue, so tasks queued by their handlers run
// too. Tasks that queue more tasks keep the loop going; it stops when dispatching returns false or
// no task is left.
void PumpRunLoop() {
  while (DispatchPendingWindowMessages() && HasQueuedTasks()) RunQueuedTasks();
}

void PumpRunLoopOnce() {
  DispatchPendingWindowMessages();
  RunQueuedTasks();
}

// Pumps once before the first check, so work already queued can satisfy done() even with a zero
// timeout. With 25 ms and nothing arriving, it waits in slices of about 10, 10 and 5 ms.
bool PumpRunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  PumpRunLoop();
  while (!done()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Short slices: an answer given on another thread wakes nobody.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    WaitForWork(std::min(left, std::chrono::milliseconds(10)));
    PumpRunLoop();
  }
  return true;
}

SessionState CurrentSessionState() {
  FlutterDesktopEngine* engine = CurrentEngine();
  if (engine == nullptr) return SessionState::kNoEngine;
  if (engine->session == nullptr) return SessionState::kNotStarted;
  return engine->session->state();
}

void SetSessionOptions(const SessionOptions& options) { Settings().session_options = options; }

// All zeros also when there is no engine or session; CurrentSessionState() tells that apart from a
// session that has compared nothing.
SessionReport CurrentSessionReport() {
  FlutterDesktopEngine* engine = CurrentEngine();
  if (engine == nullptr || engine->session == nullptr) return SessionReport{};
  return engine->session->report();
}

// The inner block releases the counter lock before the settings are touched, so the two locks are
// never held together. A field added to the settings must be reset here as well, or it carries
// over to the next test.
void ResetDartSide() {
  {
    CounterStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    store.counters = Counters{};
  }
  DartSideSettings& settings = Settings();
  settings.responder = nullptr;
  settings.refuse_sends = false;
  settings.fail_engine_creation = false;
  settings.fail_view_controller_creation = false;
  settings.consumed_top_level_message.reset();
  settings.last_engine_properties.reset();
  settings.session_options = SessionOptions{};
  std::lock_guard<std::mutex> lock(settings.native_sends_mutex);
  settings.native_sends.clear();
}

}  // namespace stand_in
