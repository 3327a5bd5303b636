#include "runner/console.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "flutter/flutter_windows.h"

namespace {

bool HasDescriptor(FILE* stream) { return _fileno(stream) >= 0; }

// A program started without a console gets standard streams without a
// descriptor (_fileno -2). On Windows the reopen on "CONOUT$" gives them one.
// Wine's C runtime (Wine 8) reopens nothing for such a stream, and its
// freopen_s still reports success, so the stream stays unusable. Then the
// console is opened as a descriptor, put in the stream's own place (1 or 2)
// and given to the stream: msvcrt's stream record keeps it in _file, which
// freopen would have set.
void GiveConsoleToUnusableStreams() {
  if (HasDescriptor(stdout) && HasDescriptor(stderr)) {
    return;
  }
  int console = _open("CONOUT$", _O_WRONLY);
  if (console < 0) {
    return;
  }
  struct Standard {
    FILE* stream;
    int descriptor;
  };
  for (const Standard& standard : {Standard{stdout, 1}, Standard{stderr, 2}}) {
    if (!HasDescriptor(standard.stream) && _dup2(console, standard.descriptor) == 0) {
      standard.stream->_file = standard.descriptor;
    }
  }
  _close(console);
}

void CreateAndAttachConsole() {
  if (!AllocConsole()) {
    return;
  }
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
    _dup2(_fileno(stdout), 1);
  }
  if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
    _dup2(_fileno(stdout), 2);
  }
  GiveConsoleToUnusableStreams();
  std::ios::sync_with_stdio();
  FlutterDesktopResyncOutputStreams();
}

}  // namespace

void AttachToParentOrDebuggerConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
    CreateAndAttachConsole();
  }
}
