#ifndef STAND_IN_ENGINE_SESSION_SCRIPT_H_
#define STAND_IN_ENGINE_SESSION_SCRIPT_H_

// A Dart-side session file: UTF-8 text, one step per line; blank lines and
// lines whose first non-blank character is '#' are ignored.
//
//   send CHANNEL VALUE   send one message on CHANNEL (no blanks in the name)
//                        and wait for its reply; VALUE is "hex:" and the
//                        message bytes in hexadecimal (no blanks; "hex:"
//                        alone is the empty message), or a value in the
//                        notation of value_notation.h
//   wait MILLISECONDS    let the run loop run on (the window stays live)
//                        for that long, then go on (0 to 3600000)
//   spawn COMMAND LINE   start a process with that command line and go on
//                        without waiting for it; prints "spawned pid N"
//   close                end the session
//
// The whole file is checked before anything is sent. Any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

struct SessionStep {
  enum class Kind { kSend, kWait, kSpawn, kClose };
  Kind kind = Kind::kClose;
  int line = 0;              // in the file, from 1
  std::string channel;       // kSend
  std::vector<uint8_t> message;  // kSend: the bytes to deliver
  int milliseconds = 0;          // kWait
  std::string command_line;      // kSpawn
};

struct SessionScript {
  std::vector<SessionStep> steps;
};

// Parses the text of a session file. On bad text returns false with *error
// "line L, column C: what" (columns count characters from 1).
bool ParseSessionScript(std::string_view text, SessionScript* script, std::string* error);

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_SESSION_SCRIPT_H_
