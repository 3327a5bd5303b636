#include "stand_in_engine/session_script.h"

#include <utility>

#include "stand_in_engine/dart_side_serializer.h"
#include "stand_in_engine/value_notation.h"

namespace stand_in {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int ColumnOf(std::string_view line, size_t position) {
  int column = 1;
  for (size_t i = 0; i < position && i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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
      size_t end = line_.size();
      while (end > position_ && IsBlank(line_[end - 1])) --end;
      step->command_line = std::string(line_.substr(position_, end - position_));
      if (step->command_line.empty()) return Fail("expected a command line after 'spawn'", error);
      return true;
    }
    if (word != "send") {
      position_ = word_start;
      return Fail("unknown step '" + std::string(word) + "'; expected 'send', 'wait', 'spawn' or 'close'", error);
    }
    step->kind = SessionStep::Kind::kSend;
    SkipBlanks();
    step->channel = std::string(ReadToken());
    if (step->channel.empty()) return Fail("expected a channel name after 'send'", error);
    SkipBlanks();
    if (position_ == line_.size()) return Fail("expected a value after the channel name", error);
    std::string_view value_text = line_.substr(position_);
    if (value_text.substr(0, 4) == "hex:") {
      position_ += 4;
      return ParseHex(&step->message, error);
    }
    flutter::EncodableValue value;
    NotationError notation_error;
    if (!ParseValue(value_text, &value, &notation_error, number_, ColumnOf(line_, position_))) {
      *error = notation_error.ToString();
      return false;
    }
    step->message = *DartSideCodec().EncodeMessage(value);
    return true;
  }

 private:
  bool Fail(const std::string& message, std::string* error) {
    *error = "line " + std::to_string(number_) + ", column " + std::to_string(ColumnOf(line_, position_)) +
             ": " + message;
    return false;
  }

  void SkipBlanks() {
    while (position_ < line_.size() && IsBlank(line_[position_])) ++position_;
  }

  std::string_view ReadToken() {
    size_t start = position_;
    while (position_ < line_.size() && !IsBlank(line_[position_])) ++position_;
    return line_.substr(start, position_ - start);
  }

  bool ParseWait(SessionStep* step, std::string* error) {
    constexpr int kLongestWait = 3600000;
    step->kind = SessionStep::Kind::kWait;
    SkipBlanks();
    size_t start = position_;
    std::string_view digits = ReadToken();
    long long milliseconds = 0;
    for (char c : digits) {
      if (c < '0' || c > '9' || milliseconds > kLongestWait) {
        milliseconds = -1;
        break;
      }
      milliseconds = milliseconds * 10 + (c - '0');
    }
    if (digits.empty() || milliseconds < 0 || milliseconds > kLongestWait) {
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
    for (size_t i = position_; i < end; ++i) {
      if (HexDigit(line_[i]) < 0) {
        position_ = i;
        return Fail("expected a hex digit", error);
      }
    }
    if ((end - position_) % 2 != 0) {
      position_ = end;
      return Fail("odd number of hex digits", error);
    }
    for (size_t i = position_; i < end; i += 2) {
      bytes->push_back(static_cast<uint8_t>(HexDigit(line_[i]) * 16 + HexDigit(line_[i + 1])));
    }
    return true;
  }

  std::string_view line_;
  int number_;
  size_t position_ = 0;
};

}  // namespace

bool ParseSessionScript(std::string_view text, SessionScript* script, std::string* error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // byte order mark
  SessionScript parsed;
  int number = 0;
  while (!text.empty()) {
    ++number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    SessionStep step;
    if (!LineParser(line, number).Parse(&step, error)) return false;
    parsed.steps.push_back(std::move(step));
  }
  *script = std::move(parsed);
  return true;
}

}  // namespace stand_in
