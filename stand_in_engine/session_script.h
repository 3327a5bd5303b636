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
// A file whose first line is a recording's (flutter/recording_format.h) is
// a recording: its message labels name the send steps they stand before,
// its reply lines hold the replies the messages had, and a last line without
// its line break (a write cut short) is dropped with a warning, as is a
// label at the end without its send.
//
// The whole file is checked before anything is sent. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

struct SessionStep {
  enum class Kind { kSend, kWait, kSpawn, kClose };
  Kind kind = Kind::kClose;
  int line = 0;                  // in the file, from 1
  std::string channel;           // kSend
  std::vector<uint8_t> message;  // kSend: the bytes to deliver
  int milliseconds = 0;          // kWait
  std::string command_line;      // kSpawn
  bool written_as_hex = false;   // kSend: VALUE was "hex:..."
  // kSend in a recording: the number of the message's label, or 0 when it
  // has none (a step written by hand).
  uint64_t message_number = 0;
  // kSend in a recording: the reply the recording holds for the message, if
  // any, and the line of that reply.
  std::optional<std::vector<uint8_t>> recorded_reply;
  int recorded_reply_line = 0;
};

struct SessionScript {
  std::vector<SessionStep> steps;
  bool recording = false;  // the first line is a recording's
  // "line L: what" for each line of a recording that was dropped, and (when
  // its recording lines are checked) each reply without its message.
  std::vector<std::string> warnings;
};

// How the labels and reply lines of a recording are read.
enum class RecordingLines {
  // As a plain player reads them: well-formed labels name their messages in
  // reports; everything else of them is a comment.
  kComments,
  // As checking them needs (corvane-session --check): a malformed label or
  // reply line, a second label or reply for one message, or a label that the
  // next step does not follow as its send is a bad line. A reply line whose
  // message is not in the file is a warning.
  kChecked,
};

// Parses the text of a session file. On bad text returns false with *error
// "line L, column C: what" (columns count characters from 1), leaving
// *script as it was.
bool ParseSessionScript(std::string_view text, SessionScript* script, std::string* error,
                        RecordingLines recording_lines = RecordingLines::kComments);

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_SESSION_SCRIPT_H_
