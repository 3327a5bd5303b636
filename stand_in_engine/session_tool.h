#ifndef STAND_IN_ENGINE_SESSION_TOOL_H_
#define STAND_IN_ENGINE_SESSION_TOOL_H_

// The work of the corvane-session tool (corvane_session_main.cc):
//
//   corvane-session [--check] [--no-waits] [--reply-timeout=S] SESSION_FILE [ASSETS_FOLDER]
//   corvane-session --annotate SESSION_FILE
//
// Plays a Dart-side session against the core plugin without a window, the way
// the Windows program runs it: an engine project from ASSETS_FOLDER, the
// application's folder as "data" is the program's (default: the session
// file's folder), with "--session=SESSION_FILE" as its entry-point argument,
// a view controller, the core plugin registered, a forced redraw, and the run
// loop pumped until the session ends. Each reply is waited for at most S
// seconds (default 10); --no-waits skips the wait steps; --check compares
// every reply with the one the recording holds (session_player.h) and ends
// with one summary line on standard error. A session is never played while
// the process records into the very file it plays (session_recorder.h).
//
// --annotate prints the file with each message's and reply's value in the
// value notation as comments ("#   = VALUE" after its line, replacing such
// comments already there); the output plays and checks as the file does.
//
// Exit codes: 0 when the session finished and every reply came (and, with
// --check, at least one reply was compared and none differed); 1 when the
// file cannot be read or parsed, the session failed, a reply did not come,
// or a check found a difference or nothing to check; 2 on bad usage,
// including a recording into the file to play.
//
// Platform thread; one run at a time.

#include <functional>
#include <string>
#include <vector>

namespace flutter {
class FlutterViewController;
}

namespace stand_in {

// Called once the view controller exists and the core plugin is registered,
// before the session starts: installs further handlers (tests).
using ExtraHandlers = std::function<void(flutter::FlutterViewController& controller)>;

// Runs the tool with `arguments` (after the program name); returns the exit
// code.
int RunSessionTool(const std::vector<std::string>& arguments,
                   const ExtraHandlers& extra_handlers = nullptr);

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_SESSION_TOOL_H_
