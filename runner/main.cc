// Corvane.exe: puts the process into its kill-on-close job, sets up the
// console and COM, starts the engine inside the top-level window and runs the
// message loop until the window is closed. Exit code: the code of the quit
// message that ends the loop, 0 when the window's closing posts it (so 0
// after a normal run), another when the engine posts one to end the program
// with it; 1 when the window (with its engine and view) cannot be created.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "flutter/engine_project.h"
#include "runner/command_line_arguments.h"
#include "runner/console.h"
#include "runner/flutter_window.h"
#include "runner/kill_on_close_job.h"

int APIENTRY wWinMain(_In_ HINSTANCE /*instance*/, _In_opt_ HINSTANCE /*previous*/,
                      _In_ wchar_t* /*command_line*/, _In_ int /*show_command*/) {
  HANDLE job = CreateKillOnCloseJob();

  AttachToParentOrDebuggerConsole();

  // COM for the plugins that need a single-threaded apartment.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  EngineProject project(L"data");
  std::vector<std::string> arguments = GetCommandLineArguments();
  project.set_dart_entrypoint_arguments(std::move(arguments));

  FlutterWindow window(project);
  Win32Window::Point origin(10, 10);
  Win32Window::Size size(826, 532);
  if (!window.Create(L"Corvane", origin, size)) {
    return EXIT_FAILURE;
  }
  window.SetQuitOnClose(true);

  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  const UINT exit_code = static_cast<UINT>(message.wParam);

  CoUninitialize();
  if (job != nullptr) {
    // Ending the job ends this process too, before any later teardown or
    // exit-time flush: write out what the streams still hold first.
    std::fflush(nullptr);
    EndKillOnCloseJob(job, exit_code);
  }
  return static_cast<int>(exit_code);
}
