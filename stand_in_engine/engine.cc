// The engine, view controller, view, plugin registrars and textures of the
// stand-in engine, and its frames. Platform thread.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "stand_in_engine/engine_state.h"
#include "stand_in_engine/platform.h"
#include "stand_in_engine/run_loop.h"
#include "stand_in_engine/session_player.h"
#include "unicode/utf_conversion.h"

// The messenger is born with the one reference the engine holds; ShutDownEngine gives it up, not
// the destructor. The texture registrar is a member, so its back pointer is valid for as long as
// the engine is.
FlutterDesktopEngine::FlutterDesktopEngine() : messenger(stand_in::NewMessenger()) {
  texture_registrar.engine = this;
}

// Defined here, where session_player.h is included, because the header only declares SessionPlayer
// and the unique_ptr member needs the complete type to delete it.
FlutterDesktopEngine::~FlutterDesktopEngine() = default;

namespace stand_in {
namespace {

// A null pointer may not be passed to the string constructor, so an unset property becomes an
// empty string.
std::wstring CopyWide(const wchar_t* text) { return text == nullptr ? std::wstring() : text; }
std::string CopyUtf8(const char* text) { return text == nullptr ? std::string() : text; }

// Makes strings of the engine's own, so the caller may free or reuse its property strings and
// argument array once the engine is created.
EngineProperties CopyProperties(const FlutterDesktopEngineProperties& given) {
  EngineProperties copy;
  copy.assets_path = CopyWide(given.assets_path);
  copy.icu_data_path = CopyWide(given.icu_data_path);
  copy.aot_library_path = CopyWide(given.aot_library_path);
  copy.dart_entrypoint = CopyUtf8(given.dart_entrypoint);
  if (given.dart_entrypoint_argv != nullptr) {
    // A count of zero or less copies nothing, and a null entry in the array becomes an empty
    // argument, so later arguments keep their positions.
    for (int32_t i = 0; i < given.dart_entrypoint_argc; ++i) {
      copy.dart_entrypoint_arguments.push_back(CopyUtf8(given.dart_entrypoint_argv[i]));
    }
  }
  for (int i = 0; i < 3; ++i) copy.project_settings[i] = given.project_settings[i];
  return copy;
}

// Compares addresses only, so a handle to a freed engine is never followed. The result shares
// ownership: a caller can shut the engine down and still use the object until its own pointer
// goes.
std::shared_ptr<FlutterDesktopEngine> FindEngine(FlutterDesktopEngineRef engine,
                                                 const char* function) {
  for (auto& live : LiveEngines()) {
    if (live.get() == engine) return live;
  }
  ReportStaleHandle(engine, function);
  return nullptr;
}

// The result is borrowed from the live list and dangles once the engine is shut down, unless
// somebody else holds a share.
FlutterDesktopEngine* EngineOfController(FlutterDesktopViewControllerRef controller,
                                         const char* function) {
  for (auto& live : LiveEngines()) {
    // Without the first test, a null handle would match any engine that has no controller, since
    // get() is null there too.
    if (live->controller != nullptr && live->controller.get() == controller) return live.get();
  }
  ReportStaleHandle(controller, function);
  return nullptr;
}

// The view is a member of the controller, so its address is valid exactly as long as the
// controller is. An engine that runs without a controller has no view.
FlutterDesktopViewRef ViewOf(FlutterDesktopEngine* engine) {
  return engine->controller == nullptr ? nullptr : &engine->controller->view;
}

bool IsLiveView(FlutterDesktopViewRef view) {
  for (auto& live : LiveEngines()) {
    // ViewOf gives null for an engine without a controller, so a null view has to be ruled out
    // before the comparison.
    if (view != nullptr && ViewOf(live.get()) == view) return true;
  }
  return false;
}

// Searches the registrars of all live engines, because the handle alone does not tell which engine
// it belongs to. Registrars go with their engine, so the engine pointer of one found here can be
// followed.
FlutterDesktopPluginRegistrar* FindRegistrar(FlutterDesktopPluginRegistrarRef registrar,
                                             const char* function) {
  for (auto& live : LiveEngines()) {
    for (auto& owned : live->registrars) {
      if (owned.get() == registrar) return owned.get();
    }
  }
  ReportStaleHandle(registrar, function);
  return nullptr;
}

FlutterDesktopTextureRegistrar* FindTextureRegistrar(FlutterDesktopTextureRegistrarRef registrar,
                                                     const char* function) {
  for (auto& live : LiveEngines()) {
    // The registrar is embedded in the engine, so its address identifies it and nothing has to be
    // read through the handle.
    if (&live->texture_registrar == registrar) return registrar;
  }
  ReportStaleHandle(registrar, function);
  return nullptr;
}

// What a real engine needs before it runs: the assets folder, the ICU data
// and the compiled code. False with the first one missing in *missing.
bool HasApplicationFiles(const EngineProperties& properties, std::string* missing) {
  struct Needed {
    const char* what;
    const std::wstring& path;
    bool folder;
  };
  // The order decides what is reported: with both the ICU data and the compiled code absent, only
  // the ICU data file is named.
  const Needed needed[] = {{"assets folder", properties.assets_path, true},
                           {"ICU data file", properties.icu_data_path, false},
                           {"compiled Dart code", properties.aot_library_path, false}};
  for (const Needed& item : needed) {
    std::filesystem::path file = ApplicationFile(item.path);
    std::error_code error;
    // The overloads that take an error code return false on a failure instead of throwing, so a
    // path that cannot be examined counts as missing.
    bool present = item.folder ? std::filesystem::is_directory(file, error)
                               : std::filesystem::is_regular_file(file, error);
    if (!present) {
      *missing = std::string("no ") + item.what + " at " + unicode::WideToUtf8(file.wstring());
      return false;
    }
  }
  return true;
}

// Engine shutdown: each registrar's destruction handler, in the order the
// registrars were made; then the messenger becomes unavailable; then the
// engine object goes (tasks that still name it find it gone).
void ShutDownEngine(FlutterDesktopEngine* engine) {
  // The handlers run over a copy, because one may ask for a registrar under a new name and so grow
  // engine->registrars, which would invalidate an iterator. The copied pointers stay good, since
  // each registrar is its own heap object. A registrar added this way is not in the copy, so its
  // handler is not called.
  std::vector<FlutterDesktopPluginRegistrar*> registrars;
  for (auto& owned : engine->registrars) registrars.push_back(owned.get());
  for (FlutterDesktopPluginRegistrar* registrar : registrars) {
    if (registrar->destruction_handler != nullptr) registrar->destruction_handler(registrar);
  }
  // The handlers above still find the messenger, the view and the session in place. The session
  // goes before the messenger it may be using.
  engine->session.reset();
  // Waits here while another thread holds the messenger's lock. The object itself may live on
  // after this if others hold references, but the engine must not use it again, hence the null.
  ShutDownMessenger(engine->messenger);
  engine->messenger = nullptr;
  auto& live = LiveEngines();
  for (auto it = live.begin(); it != live.end(); ++it) {
    if (it->get() == engine) {
      // Drops the list's share. If that was the last one, the engine, its controller and its
      // registrars are freed here, so neither engine nor the iterator may be used afterwards.
      live.erase(it);
      break;
    }
  }
}

// One frame: the next-frame callback (once), then the Dart side's session,
// which starts after the first frame.
void DrawFrame(const std::weak_ptr<FlutterDesktopEngine>& weak_engine) {
  // Holds a share for the whole frame, so the engine object survives even if the callback below
  // destroys the engine.
  std::shared_ptr<FlutterDesktopEngine> engine = weak_engine.lock();
  if (engine == nullptr) return;
  // Cleared before the callback runs, so that a redraw forced from inside it schedules another
  // frame instead of being swallowed.
  engine->frame_scheduled = false;
  Count(&Counters::frames_drawn);
  FlutterDesktopOnNextFrameCallback callback = engine->next_frame_callback;
  void* user_data = engine->next_frame_user_data;
  // Emptied before the call, not after: a callback that sets a new next-frame callback would
  // otherwise have it wiped, and it would never run.
  engine->next_frame_callback = nullptr;
  engine->next_frame_user_data = nullptr;
  if (callback != nullptr) callback(user_data);
  // Tested only now, because the callback may have shut the engine down, which resets the session.
  if (engine->session != nullptr) engine->session->OnFrame();
}

}  // namespace
}  // namespace stand_in

using stand_in::Count;
using stand_in::Counters;

// The live list owns the new engine, and the caller gets a plain pointer as its handle. The engine
// lasts until FlutterDesktopEngineDestroy or until a view controller takes it down.
FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* engine_properties) {
  if (stand_in::Settings().fail_engine_creation) return nullptr;
  if (engine_properties == nullptr) {
    std::fprintf(stderr, "stand-in engine: FlutterDesktopEngineCreate without properties\n");
    return nullptr;
  }
  // It has to be owned by a shared_ptr, since FlutterDesktopViewControllerForceRedraw calls
  // shared_from_this on it.
  auto engine = std::make_shared<FlutterDesktopEngine>();
  engine->properties = stand_in::CopyProperties(*engine_properties);
  // A separate copy, so the properties can still be read after the engine is gone or its creation
  // was followed by a failure.
  stand_in::Settings().last_engine_properties = engine->properties;
  stand_in::LiveEngines().push_back(engine);
  return engine.get();
}

// Every call is counted, including those that are turned down. An engine with a controller is left
// untouched, as its window and session belong to the controller's teardown.
bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine) {
  Count(&Counters::engine_destroy_calls);
  auto live = stand_in::FindEngine(engine, __func__);
  if (live == nullptr) return false;
  if (live->controller != nullptr) {
    std::fprintf(stderr,
                 "stand-in engine: FlutterDesktopEngineDestroy on an engine that a view controller "
                 "owns; destroy the controller instead\n");
    return false;
  }
  // The local share keeps the object alive until this function returns, although the live list
  // lets go of it in the call.
  stand_in::ShutDownEngine(engine);
  return true;
}

FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(FlutterDesktopEngineRef engine) {
  auto live = stand_in::FindEngine(engine, __func__);
  return live == nullptr ? nullptr : live->messenger;
}

// One registrar per plugin name and engine: asking twice for "a" gives the same pointer, asking
// for "b" makes a second one. The names are compared by content. The pointer stays valid while the
// list grows, because the list holds owning pointers and not the registrars themselves.
FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* plugin_name) {
  auto live = stand_in::FindEngine(engine, __func__);
  if (live == nullptr || plugin_name == nullptr) return nullptr;
  for (auto& registrar : live->registrars) {
    if (registrar->name == plugin_name) return registrar.get();
  }
  auto registrar = std::make_unique<FlutterDesktopPluginRegistrar>();
  registrar->engine = engine;
  registrar->name = plugin_name;
  live->registrars.push_back(std::move(registrar));
  return live->registrars.back().get();
}

// Replaces a callback that has not run yet, which is then never called; null cancels it. Setting
// one does not schedule a frame, so it waits for the next one drawn.
void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                              FlutterDesktopOnNextFrameCallback callback,
                                              void* user_data) {
  auto live = stand_in::FindEngine(engine, __func__);
  if (live == nullptr) return;
  live->next_frame_callback = callback;
  live->next_frame_user_data = user_data;
}

void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine) {
  if (stand_in::FindEngine(engine, __func__) != nullptr)
    Count(&Counters::reload_system_fonts_calls);
}

// Once the handle is found live and without a controller, the call owns the engine: success ties
// it to the controller, and failure shuts it down. The two early returns before that leave the
// engine as it was.
FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(int width, int height,
                                                                   FlutterDesktopEngineRef engine) {
  auto live = stand_in::FindEngine(engine, __func__);
  if (live == nullptr) return nullptr;
  if (live->controller != nullptr) {
    std::fprintf(stderr, "stand-in engine: the engine already runs in a view controller\n");
    return nullptr;
  }
  std::string missing;
  bool runnable = !stand_in::Settings().fail_view_controller_creation;
  // A creation failure that was asked for skips the file check, so no missing file is reported for
  // it.
  if (runnable && stand_in::RequiresApplicationFiles() &&
      !stand_in::HasApplicationFiles(live->properties, &missing)) {
    std::fprintf(stderr, "stand-in engine: cannot run the application: %s\n", missing.c_str());
    std::fflush(stderr);
    runnable = false;
  }
  HWND window = runnable ? stand_in::CreateViewWindow(width, height) : nullptr;
  if (window == nullptr) {
    // The call took the engine over; without a controller nobody else ends it.
    stand_in::ShutDownEngine(engine);
    return nullptr;
  }
  // The controller and its window are in place before the session is made. The session's first
  // work comes with DrawFrame, after the next-frame callback.
  live->controller = std::make_unique<FlutterDesktopViewController>();
  live->controller->engine = engine;
  live->controller->view.window = window;
  live->session = std::make_unique<stand_in::SessionPlayer>(live);
  return live->controller.get();
}

void FlutterDesktopViewControllerDestroy(FlutterDesktopViewControllerRef controller) {
  Count(&Counters::controller_destroy_calls);
  FlutterDesktopEngine* engine = stand_in::EngineOfController(controller, __func__);
  if (engine == nullptr) return;
  // Read before the shutdown, which may free the controller along with its engine. The window
  // itself is destroyed last, so the destruction handlers still run while it exists.
  HWND window = controller->view.window;
  stand_in::ShutDownEngine(engine);
  stand_in::DestroyViewWindow(window);
}

FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller) {
  FlutterDesktopEngine* engine = stand_in::EngineOfController(controller, __func__);
  return engine == nullptr ? nullptr : &controller->view;
}

// Requests made before the frame is drawn share it: three calls in a row count three times in
// force_redraw_calls but post one task.
void FlutterDesktopViewControllerForceRedraw(FlutterDesktopViewControllerRef controller) {
  FlutterDesktopEngine* engine = stand_in::EngineOfController(controller, __func__);
  if (engine == nullptr) return;
  Count(&Counters::force_redraw_calls);
  if (engine->frame_scheduled) return;
  engine->frame_scheduled = true;
  // The queued task must not keep the engine alive or point at a freed one, so it holds a weak
  // pointer and DrawFrame does nothing if the engine has gone.
  std::weak_ptr<FlutterDesktopEngine> weak_engine = engine->shared_from_this();
  stand_in::PostTask([weak_engine] { stand_in::DrawFrame(weak_engine); });
}

// Only the message number is compared with the configured one; the window and both parameters are
// ignored. *result is written only when the message is consumed, and the caller may pass null for
// it.
bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND, UINT message, WPARAM, LPARAM,
    LRESULT* result) {
  if (stand_in::EngineOfController(controller, __func__) == nullptr) return false;
  const auto& consumed = stand_in::Settings().consumed_top_level_message;
  if (!consumed || consumed->first != message) return false;
  if (result != nullptr) *result = consumed->second;
  return true;
}

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view) {
  if (!stand_in::IsLiveView(view)) {
    stand_in::ReportStaleHandle(view, __func__);
    return nullptr;
  }
  return view->window;
}

FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar) {
  FlutterDesktopPluginRegistrar* found = stand_in::FindRegistrar(registrar, __func__);
  return found == nullptr ? nullptr : found->engine->messenger;
}

FlutterDesktopTextureRegistrarRef FlutterDesktopRegistrarGetTextureRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  FlutterDesktopPluginRegistrar* found = stand_in::FindRegistrar(registrar, __func__);
  return found == nullptr ? nullptr : &found->engine->texture_registrar;
}

// Counted before the lookup, so requests with a stale registrar count too. A null result also
// comes from a live registrar whose engine has no view controller.
FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetView(
    FlutterDesktopPluginRegistrarRef registrar) {
  Count(&Counters::registrar_view_requests);
  FlutterDesktopPluginRegistrar* found = stand_in::FindRegistrar(registrar, __func__);
  return found == nullptr ? nullptr : stand_in::ViewOf(found->engine);
}

// Keeps one handler per registrar: a second call replaces the first and null removes it.
// ShutDownEngine calls it while the messenger and the view can still be reached.
void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar, FlutterDesktopOnPluginRegistrarDestroyed callback) {
  Count(&Counters::set_destruction_handler_calls);
  FlutterDesktopPluginRegistrar* found = stand_in::FindRegistrar(registrar, __func__);
  if (found != nullptr) found->destruction_handler = callback;
}

int64_t FlutterDesktopTextureRegistrarRegisterExternalTexture(
    FlutterDesktopTextureRegistrarRef texture_registrar, const FlutterDesktopTextureInfo* info) {
  FlutterDesktopTextureRegistrar* found =
      stand_in::FindTextureRegistrar(texture_registrar, __func__);
  if (found == nullptr || info == nullptr) return -1;
  if (info->type != kFlutterDesktopPixelBufferTexture &&
      info->type != kFlutterDesktopGpuSurfaceTexture) {
    return -1;
  }
  // Ids start at 1 and are not reused: after texture 1 is unregistered, the next one is 2. An old
  // id therefore never names a newer texture, and -1 stays free to mean failure.
  int64_t id = found->next_id++;
  found->textures.emplace(id, *info);
  return id;
}

void FlutterDesktopTextureRegistrarUnregisterExternalTexture(
    FlutterDesktopTextureRegistrarRef texture_registrar, int64_t texture_id,
    FlutterDesktopOnTextureUnregistered callback, void* user_data) {
  FlutterDesktopTextureRegistrar* found =
      stand_in::FindTextureRegistrar(texture_registrar, __func__);
  // Erasing an unknown id does nothing. The callback below runs before this function returns, not
  // from a posted task.
  if (found != nullptr) found->textures.erase(texture_id);
  // Called whatever happened to the texture, so the caller's callback data is
  // always released.
  if (callback != nullptr) callback(user_data);
}

bool FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
    FlutterDesktopTextureRegistrarRef texture_registrar, int64_t texture_id) {
  FlutterDesktopTextureRegistrar* found =
      stand_in::FindTextureRegistrar(texture_registrar, __func__);
  // Tells only whether the id is registered; no frame is scheduled and the texture's own callback
  // is not asked for pixels.
  return found != nullptr && found->textures.count(texture_id) != 0;
}

UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor) { return stand_in::MonitorDpi(monitor); }

void FlutterDesktopResyncOutputStreams(void) { Count(&Counters::resync_output_streams_calls); }
