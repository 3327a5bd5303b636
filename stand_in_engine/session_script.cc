/*
 * Reads session text in one pass over its lines and, for a recording, then joins the replies to
 * their sends. A '#' line goes to RecordingReader if the first line is a recording's header and is
 * skipped otherwise; a step line gets a fresh LineParser that reads it from left to right.
 * RecordingReader carries a label over to the next step, so it must see the lines in file order,
 * with Finish and Pair after the last one. The result is built in a local script and moved out at
 * the end, so a bad line leaves the caller's script untouched.
 */
#include "stand_in_engine/session_script.h"

#include <map>
#include <utility>

#include "flutter/recording_format.h"
#include "stand_in_engine/dart_side_serializer.h"
#include "stand_in_engine/value_notation.h"

namespace stand_in {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) add nothing. In `send a.b "é"
// x` the x is at byte offset 14, and the two-byte é makes that column 14, not 15. A position at or
// past the end gives the column after the last character.
int ColumnOf(std::string_view line, size_t position) {
  int column = 1;
  for (size_t i = 0; i < position && i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

std::string Place(int line, std::string_view text, size_t position) {
  return "line " + std::to_string(line) + ", column " + std::to_string(ColumnOf(text, position));
}

// Parses one line with a cursor, position_, that is also the place Fail reports. Code that finds
// an error must therefore leave or put the cursor on the offending text before it calls Fail.
class LineParser {
 public:
  LineParser(std::string_view line, int number) : line_(line), number_(number) {}

  // False with *error set when the line is not a step.
  bool Parse(SessionStep* step, std::string* error) {
    step->line = number_;
    SkipBlanks();
    size_t word_start = position_;
    std::string_view word = ReadToken();
    if (word == "close") {
      step->kind = SessionStep::Kind::kClose;
      SkipBlanks();
      if (position_ != line_.size()) return Fail("nothing may follow 'close'", error);
      return true;
    }
    if (word == "wait") return ParseWait(step, error);
    if (word == "spawn") {
      step->kind = SessionStep::Kind::kSpawn;
      SkipBlanks();
      // Only the outer blanks go; those inside the command line are kept as written.
      size_t end = line_.size();
      while (end > position_ && IsBlank(line_[end - 1])) --end;
      step->command_line = std::string(line_.substr(position_, end - position_));
      if (step->command_line.empty()) return Fail("expected a command line after 'spawn'", error);
      return true;
    }
    if (word != "send") {
      position_ = word_start;
      return Fail(
          "unknown step '" + std::string(word) + "'; expected 'send', 'wait', 'spawn' or 'close'",
          error);
    }
    step->kind = SessionStep::Kind::kSend;
    SkipBlanks();
    step->channel = std::string(ReadToken());
    if (step->channel.empty()) return Fail("expected a channel name after 'send'", error);
    SkipBlanks();
    if (position_ == line_.size()) return Fail("expected a value after the channel name", error);
    std::string_view value_text = line_.substr(position_);
    // Tested before the notation, since these bytes are delivered without being decoded. Stepping
    // over the prefix leaves the cursor on the first digit, and with no digits the message is
    // empty.
    if (value_text.substr(0, 4) == "hex:") {
      position_ += 4;
      step->written_as_hex = true;
      return ParseHex(&step->message, error);
    }
    flutter::EncodableValue value;
    NotationError notation_error;
    // The parser sees only the value's text, so it is given the line and column where that text
    // starts; its errors then point into the file.
    if (!ParseValue(value_text, &value, &notation_error, number_, ColumnOf(line_, position_))) {
      *error = notation_error.ToString();
      return false;
    }
    step->message = *DartSideCodec().EncodeMessage(value);
    return true;
  }

 private:
  bool Fail(const std::string& message, std::string* error) {
    *error = Place(number_, line_, position_) + ": " + message;
    return false;
  }

  void SkipBlanks() {
    while (position_ < line_.size() && IsBlank(line_[position_])) ++position_;
  }

  // Returns an empty view at a blank or at the end of the line, so callers skip blanks first and
  // take empty to mean missing.
  std::string_view ReadToken() {
    size_t start = position_;
    while (position_ < line_.size() && !IsBlank(line_[position_])) ++position_;
    return line_.substr(start, position_ - start);
  }

  bool ParseWait(SessionStep* step, std::string* error) {
    constexpr int kLongestWait = flutter::recording::kLongestWaitMs;
    step->kind = SessionStep::Kind::kWait;
    SkipBlanks();
    size_t start = position_;
    std::string_view digits = ReadToken();
    long long milliseconds = 0;
    // The limit is tested before each multiplication, so a long run of digits cannot overflow:
    // twenty nines pass the limit at the seventh digit and stop at the eighth. A last digit that
    // goes over, as in 3600001, is caught by the range check after the loop.
    for (char c : digits) {
      if (c < '0' || c > '9' || milliseconds > kLongestWait) {
        milliseconds = -1;
        break;
      }
      milliseconds = milliseconds * 10 + (c - '0');
    }
    if (digits.empty() || milliseconds < 0 || milliseconds > kLongestWait) {
      // Back to the start of the number, so that "wait -1" is reported at column 6 and not after
      // the token.
      position_ = start;
      return Fail("expected milliseconds from 0 to 3600000 after 'wait'", error);
    }
    SkipBlanks();
    if (position_ != line_.size()) return Fail("nothing may follow the milliseconds", error);
    step->milliseconds = static_cast<int>(milliseconds);
    return true;
  }

  bool ParseHex(std::vector<uint8_t>* bytes, std::string* error) {
    size_t end = line_.size();
    while (end > position_ && IsBlank(line_[end - 1])) --end;
    size_t bad_at = 0;
    std::string what;
    if (!flutter::recording::DecodeHex(line_.substr(position_, end - position_), bytes, &bad_at,
                                       &what)) {
      // bad_at counts from the first digit. In "send a.b hex:0g" the digits start at offset 13 and
      // bad_at is 1, which gives column 15.
      position_ += bad_at;
      return Fail(what, error);
    }
    return true;
  }

  std::string_view line_;
  int number_;
  size_t position_ = 0;
};

// Reads the labels and reply lines of a recording and pairs them with its
// send steps.
class RecordingReader {
 public:
  explicit RecordingReader(RecordingLines mode) : mode_(mode) {}

  // A comment line. False with *error when it is a bad line.
  bool ReadComment(std::string_view line, int number, std::string* error) {
    flutter::recording::RecordingComment comment;
    size_t error_at = 0;
    std::string what;
    if (!flutter::recording::ReadComment(line, &comment, &error_at, &what)) {
      if (mode_ == RecordingLines::kComments) return true;
      *error = Place(number, line, error_at) + ": " + what;
      return false;
    }
    using Kind = flutter::recording::RecordingComment::Kind;
    if (comment.kind == Kind::kLabel) {
      // A label still waiting here was followed by another label instead of its send. Checked,
      // that is an error; otherwise the new label replaces it.
      if (!CloseLabel(error)) return false;
      if (mode_ == RecordingLines::kChecked && labelled_.count(comment.number) != 0) {
        *error = Place(number, line, line.find('#')) + ": a second label for message " +
                 std::to_string(comment.number) + " (the first is on line " +
                 std::to_string(labelled_[comment.number]) + ")";
        return false;
      }
      pending_label_ = comment.number;
      pending_label_line_ = number;
      pending_label_column_ = ColumnOf(line, line.find('#'));
    } else if (comment.kind == Kind::kReply) {
      // The first reply for a number stays. Unchecked, a later one is ignored; checked, the entry
      // found supplies the line for the error.
      auto [found, fresh] = replies_.try_emplace(comment.number, Reply{number, comment.reply});
      if (!fresh && mode_ == RecordingLines::kChecked) {
        *error = Place(number, line, line.find('#')) + ": a second reply for message " +
                 std::to_string(comment.number) + " (the first is on line " +
                 std::to_string(found->second.line) + ")";
        return false;
      }
    }
    return true;
  }

  // Any step: a send takes the pending label; another step after a label is
  // a bad line when checked.
  bool ReadStep(SessionStep* step, std::string* error) {
    if (pending_label_ == 0) return true;
    // Unchecked, this drops the label, so a send after "# message 1" and "wait 5" stays
    // unnumbered.
    if (step->kind != SessionStep::Kind::kSend) return CloseLabel(error);
    step->message_number = pending_label_;
    labelled_[pending_label_] = pending_label_line_;
    pending_label_ = 0;
    return true;
  }

  // The end of the file: a label without its send is dropped.
  void Finish(std::vector<std::string>* warnings) {
    if (pending_label_ == 0) return;
    warnings->push_back("line " + std::to_string(pending_label_line_) + ": the label of message " +
                        std::to_string(pending_label_) +
                        " ends the file without its send; dropped");
    pending_label_ = 0;
  }

  // Hands each labelled send its recorded reply.
  void Pair(std::vector<SessionStep>* steps, std::vector<std::string>* warnings) {
    // Holds pointers into the steps, which must not grow or move until the loop below is done.
    // When two sends have one number, possible only unchecked, emplace keeps the first, and that
    // one gets the reply.
    std::map<uint64_t, SessionStep*> by_number;
    for (SessionStep& step : *steps) {
      if (step.message_number != 0) by_number.emplace(step.message_number, &step);
    }
    for (auto& [number, reply] : replies_) {
      auto found = by_number.find(number);
      if (found == by_number.end()) {
        if (mode_ == RecordingLines::kChecked) {
          warnings->push_back("line " + std::to_string(reply.line) + ": the reply to message " +
                              std::to_string(number) + ", which is not in the file; not compared");
        }
        continue;
      }
      found->second->recorded_reply = std::move(reply.bytes);
      found->second->recorded_reply_line = reply.line;
    }
  }

 private:
  struct Reply {
    int line = 0;
    std::vector<uint8_t> bytes;
  };

  // The pending label is not followed by its send.
  bool CloseLabel(std::string* error) {
    // Uses the line and column saved with the label, because the error shows up only when a later
    // line is read.
    if (pending_label_ != 0 && mode_ == RecordingLines::kChecked) {
      *error = "line " + std::to_string(pending_label_line_) + ", column " +
               std::to_string(pending_label_column_) + ": the label of message " +
               std::to_string(pending_label_) + " is not followed by its send step";
      return false;
    }
    pending_label_ = 0;
    return true;
  }

  RecordingLines mode_;
  uint64_t pending_label_ = 0;  // a label waiting for its send step
  int pending_label_line_ = 0;
  int pending_label_column_ = 0;
  std::map<uint64_t, int> labelled_;  // message number -> line of its label
  // Kept by message number until Pair, as a reply may stand before its message's label.
  std::map<uint64_t, Reply> replies_;
};

}  // namespace

bool ParseSessionScript(std::string_view text, SessionScript* script, std::string* error,
                        RecordingLines recording_lines) {
  // Has to go before the header test and the first line's parse, which would otherwise see these
  // bytes as text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // byte order mark
  SessionScript parsed;
  parsed.recording = flutter::recording::IsHeaderLine(text.substr(0, text.find_first_of("\r\n")));
  RecordingReader reader(recording_lines);
  int number = 0;
  while (!text.empty()) {
    ++number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = line.find_first_not_of(" \t");
    // Comes before the cut-off test, so blanks after the last line break cause no warning.
    if (first == std::string_view::npos) continue;  // blank
    // A line cut short can still parse, as "hex:0C01" cut to "hex:0C" would, so the missing line
    // break alone decides. Plain session files may end without one.
    if (parsed.recording && end == std::string_view::npos) {
      parsed.warnings.push_back("line " + std::to_string(number) +
                                ": the last line has no line break, as a recording cut short "
                                "leaves it; dropped");
      break;
    }
    if (line[first] == '#') {
      if (parsed.recording && !reader.ReadComment(line, number, error)) return false;
      continue;
    }
    SessionStep step;
    if (!LineParser(line, number).Parse(&step, error)) return false;
    if (parsed.recording && !reader.ReadStep(&step, error)) return false;
    parsed.steps.push_back(std::move(step));
  }
  if (parsed.recording) {
    reader.Finish(&parsed.warnings);
    reader.Pair(&parsed.steps, &parsed.warnings);
  }
  *script = std::move(parsed);
  return true;
}

}  // namespace stand_in
