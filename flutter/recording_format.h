// The text of a session recording: what the recorder (session_recorder.h)
// writes and what the stand-in engine's session player reads, both through
// this file. A recording is a Dart-side session file (one step per line,
// '#' lines are comments to a plain player) of this form:
//
//   # corvane recording VERSION DATE     the first line
//   wait MS                              the time since the message before,
//                                        when it is 10 ms or more (several
//                                        steps above the step's limit)
//   # message N                          the label of message N (from 1, in
//                                        the order the messages arrived) ...
//   send CHANNEL hex:BYTES               ... and, as the next step, the message
//   # reply N hex:BYTES                  the reply to message N, once it was
//   # reply N hex:BYTES after M          sent; "after M" when messages up to
//                                        M (> N) had been dispatched by then
//
// The label, not the position, pairs a reply with its message. Every other
// comment is a plain comment; a comment that begins with "# message" or
// "# reply" and a blank is a label or a reply line, and one that does not
// have the exact form is malformed. Bytes are lower-case hexadecimal.
// Any thread.
#ifndef FLUTTER_RECORDING_FORMAT_H_
#define FLUTTER_RECORDING_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flutter {
namespace recording {

// The first line begins with this.
inline constexpr std::string_view kHeader = "# corvane recording";

// The longest `wait` step a session file may hold, in milliseconds.
inline constexpr int kLongestWaitMs = 3600000;
// A pause between two messages shorter than this is not written.
inline constexpr int kShortestRecordedWaitMs = 10;

// "# corvane recording VERSION DATE".
std::string HeaderLine(std::string_view version, std::string_view date);
// Whether `first_line` (without its line break) opens a recording.
bool IsHeaderLine(std::string_view first_line);

// The bytes as lower-case hexadecimal, two digits per byte.
std::string HexText(const uint8_t* bytes, size_t size);

// Decodes hexadecimal digits (either case) into *bytes. On bad text returns
// false, with *error saying what and *error_at the offset in `text` where it
// is: the first character that is not a digit, or the end for an odd count.
bool DecodeHex(std::string_view text, std::vector<uint8_t>* bytes, size_t* error_at,
               std::string* error);

// Whether a `send` step can name `channel`: not empty, and no blank (space,
// tab) or line break in it.
bool ChannelFitsSendStep(std::string_view channel);

// One message as it is written: the `wait` steps for `pause_ms` (none below
// kShortestRecordedWaitMs), its label and its send step, each line ending in
// '\n'.
std::string MessageEntry(uint64_t number, int64_t pause_ms, std::string_view channel,
                         const uint8_t* bytes, size_t size);
// "# reply N hex:BYTES" (and " after M" when `dispatched` > `number`), '\n'.
std::string ReplyEntry(uint64_t number, uint64_t dispatched, const uint8_t* bytes, size_t size);
// A plain comment line for `text` (one line, '\n' at its end).
std::string CommentEntry(std::string_view text);

// A comment line as a recording reads it.
struct RecordingComment {
  enum class Kind { kPlain, kLabel, kReply };
  Kind kind = Kind::kPlain;
  uint64_t number = 0;         // kLabel, kReply: N
  std::vector<uint8_t> reply;  // kReply
  uint64_t after = 0;          // kReply: M, or 0 without "after"
};

// Reads `line`, a comment line (its first non-blank character is '#';
// without its line break). Returns false for a malformed label or reply
// line, with *error saying what and *error_at the offset in `line` where it
// is.
bool ReadComment(std::string_view line, RecordingComment* comment, size_t* error_at,
                 std::string* error);

}  // namespace recording
}  // namespace flutter

#endif  // FLUTTER_RECORDING_FORMAT_H_
