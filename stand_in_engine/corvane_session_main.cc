// corvane-session SESSION_FILE [ASSETS_FOLDER]
//
// Plays a Dart-side session against the core plugin without a window, the way
// the Windows program runs it: an engine project from ASSETS_FOLDER, the
// application's folder as "data" is the program's (default: the session
// file's folder), with "--session=SESSION_FILE" as its entry-point
// argument, a view controller, the core plugin registered, a forced redraw,
// and the run loop pumped until the session ends. Exits 0 when the session
// finished, 1 when it failed or the file cannot be read, 2 on bad usage.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "firebase_core/firebase_core_plugin_c_api.h"
#include "flutter/engine_project.h"
#include "flutter/flutter_view_controller.h"
#include "stand_in_engine/dart_side.h"
#include "unicode/utf_conversion.h"

namespace {

constexpr int kWindowWidth = 826;
constexpr int kWindowHeight = 532;

bool SessionOver() {
  stand_in::SessionState state = stand_in::CurrentSessionState();
  return state == stand_in::SessionState::kFinished || state == stand_in::SessionState::kFailed ||
         state == stand_in::SessionState::kIdle;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: corvane-session SESSION_FILE [ASSETS_FOLDER]\n");
    return 2;
  }
  std::string session_file = argv[1];
  if (!std::ifstream(std::filesystem::u8path(session_file))) {
    std::fprintf(stderr, "corvane-session: cannot read the session file %s\n", session_file.c_str());
    return 1;
  }
  std::string data_folder = argc == 3 ? argv[2]
                                      : std::filesystem::u8path(session_file).parent_path().u8string();
  if (data_folder.empty()) data_folder = ".";

  EngineProject project(unicode::Utf8ToWide(data_folder));
  project.set_dart_entrypoint_arguments({"--session=" + session_file});
  flutter::FlutterViewController controller(kWindowWidth, kWindowHeight, project);
  if (controller.view() == nullptr) return 1;
  FirebaseCorePluginCApiRegisterWithRegistrar(
      controller.engine()->GetPluginRegistrar("FirebaseCorePluginCApi"));
  controller.ForceRedraw();

  // A native handler may answer much later; the session waits as the Dart
  // side would.
  while (!stand_in::PumpRunLoopUntil(SessionOver, std::chrono::seconds(1))) {
  }
  return stand_in::CurrentSessionState() == stand_in::SessionState::kFinished ? 0 : 1;
}
