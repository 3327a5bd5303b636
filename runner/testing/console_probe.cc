// Test helper for console_test: "console_probe DATA_FOLDER", a GUI program like
// Corvane.exe, sets up its console as the program does and then writes one
// line through each way output leaves it: printf, std::cout, standard error,
// std::cerr, and the engine library (flutter_windows.dll beside it) on its
// standard output and error. The engine runs on the application files of
// DATA_FOLDER (the package's "data"; the rest of the command line as it
// stands, without quotes). Then it tells an attached debugger
// "console probe: written" (OutputDebugStringA), so the debugger can read
// the console while the probe waits, and exits with 0.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "flutter/flutter_windows.h"
#include "runner/console.h"

namespace {

// The engine prints its entry-point arguments when it starts in a view, and
// complains about an engine requested without properties.
void WriteThroughEngine(const std::wstring& data_folder) {
  const std::wstring assets = data_folder + L"\\flutter_assets";
  const std::wstring icu_data = data_folder + L"\\icudtl.dat";
  const std::wstring aot_library = data_folder + L"\\app.so";
  const char* arguments[] = {"console-probe"};
  FlutterDesktopEngineProperties properties{};
  properties.assets_path = assets.c_str();
  properties.icu_data_path = icu_data.c_str();
  properties.aot_library_path = aot_library.c_str();
  properties.dart_entrypoint_argc = 1;
  properties.dart_entrypoint_argv = arguments;
  FlutterDesktopEngineRef engine = FlutterDesktopEngineCreate(&properties);
  FlutterDesktopViewControllerRef controller =
      engine == nullptr ? nullptr : FlutterDesktopViewControllerCreate(64, 64, engine);
  if (controller != nullptr) {
    FlutterDesktopViewControllerDestroy(controller);
  }
  FlutterDesktopEngineCreate(nullptr);
}

}  // namespace

int APIENTRY wWinMain(_In_ HINSTANCE /*instance*/, _In_opt_ HINSTANCE /*previous*/,
                      _In_ wchar_t* command_line, _In_ int /*show_command*/) {
  AttachToParentOrDebuggerConsole();

  std::printf("console probe: printf\n");
  std::cout << "console probe: std::cout" << std::endl;
  std::fprintf(stderr, "console probe: stderr\n");
  std::cerr << "console probe: std::cerr" << std::endl;
  WriteThroughEngine(command_line);
  std::fflush(nullptr);

  OutputDebugStringA("console probe: written");
  return 0;
}
