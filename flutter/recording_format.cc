/*
 * Writes and reads the text of a message recording. MessageEntry, ReplyEntry and CommentEntry
 * build complete, newline-terminated entries; ReadComment takes one comment line apart and sorts
 * it into label, reply or plain comment. Both directions share the word constants and the hex
 * format, so a change to what is written needs a matching change in the reader. Readers return
 * false on bad input and hand back an offset and a message; no state is kept between calls.
 */
#include "flutter/recording_format.h"

#include <algorithm>

namespace flutter {
namespace recording {
namespace {

constexpr std::string_view kLabelWord = "# message";
constexpr std::string_view kReplyWord = "# reply";
constexpr std::string_view kHexPrefix = "hex:";
constexpr std::string_view kAfterWord = " after ";
// Numbers up to 18 digits: far beyond any run, and never near overflow.
constexpr size_t kLongestNumber = 18;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a number from 1 at text[*position] (no sign, no leading zero);
// false when there is none.
bool ReadNumber(std::string_view text, size_t* position, uint64_t* number) {
  size_t end = *position;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  size_t length = end - *position;
  // On failure *position stays at the number's start, which is where callers report the error.
  // "0", "07" and a 19-digit number are all refused.
  if (length == 0 || length > kLongestNumber || text[*position] == '0') return false;
  uint64_t value = 0;
  for (size_t i = *position; i < end; ++i)
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  *number = value;
  *position = end;
  return true;
}

// Whether `rest` begins with `word` followed by a blank or its end.
bool BeginsWithWord(std::string_view rest, std::string_view word) {
  // The blank check keeps "# messages" from passing as "# message". The size comparison comes
  // first so that the index is not read past the end.
  return rest.substr(0, word.size()) == word &&
         (rest.size() == word.size() || IsBlank(rest[word.size()]));
}

// Returns false so that a caller can record the error and fail in one return statement.
bool Malformed(size_t at, const char* what, size_t* error_at, std::string* error) {
  *error_at = at;
  *error = what;
  return false;
}

}  // namespace

std::string HeaderLine(std::string_view version, std::string_view date) {
  std::string line(kHeader);
  line += ' ';
  line += version;
  line += ' ';
  line += date;
  return line;
}

bool IsHeaderLine(std::string_view first_line) { return BeginsWithWord(first_line, kHeader); }

std::string HexText(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  // Two digits per byte, high half first: 0x2f becomes "2f".
  std::string hex(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return hex;
}

bool DecodeHex(std::string_view text, std::vector<uint8_t>* bytes, size_t* error_at,
               std::string* error) {
  // All digits are checked before the length and before *bytes is touched. So "1g3" is reported at
  // offset 1 rather than as an odd count, and a failure leaves the output as it was.
  for (size_t i = 0; i < text.size(); ++i) {
    if (HexDigit(text[i]) < 0) return Malformed(i, "expected a hex digit", error_at, error);
  }
  if (text.size() % 2 != 0) {
    return Malformed(text.size(), "odd number of hex digits", error_at, error);
  }
  bytes->clear();
  bytes->reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    // "2f" gives 2 * 16 + 15 = 47.
    bytes->push_back(static_cast<uint8_t>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
  }
  return true;
}

// The channel is written unquoted between blanks on a single line, so a blank, a line break or an
// empty name would make the send step ambiguous.
bool ChannelFitsSendStep(std::string_view channel) {
  return !channel.empty() && std::none_of(channel.begin(), channel.end(), [](char c) {
    return IsBlank(c) || c == '\n' || c == '\r';
  });
}

std::string MessageEntry(uint64_t number, int64_t pause_ms, std::string_view channel,
                         const uint8_t* bytes, size_t size) {
  std::string entry;
  entry.reserve(64 + channel.size() + 2 * size);
  // Pauses below the threshold are dropped. Longer ones are split so that no step exceeds
  // kLongestWaitMs: two and a half times that limit gives two full waits and one of half the
  // length.
  if (pause_ms >= kShortestRecordedWaitMs) {
    for (int64_t left = pause_ms; left > 0; left -= kLongestWaitMs) {
      entry += "wait ";
      entry += std::to_string(std::min<int64_t>(left, kLongestWaitMs));
      entry += '\n';
    }
  }
  entry += kLabelWord;
  entry += ' ';
  entry += std::to_string(number);
  entry += "\nsend ";
  entry += channel;
  entry += ' ';
  entry += kHexPrefix;
  entry += HexText(bytes, size);
  entry += '\n';
  return entry;
}

std::string ReplyEntry(uint64_t number, uint64_t dispatched, const uint8_t* bytes, size_t size) {
  std::string entry;
  entry.reserve(48 + 2 * size);
  entry += kReplyWord;
  entry += ' ';
  entry += std::to_string(number);
  entry += ' ';
  entry += kHexPrefix;
  entry += HexText(bytes, size);
  // Written only when later messages were dispatched before this reply: number 3 with dispatched 5
  // ends in " after 5", with dispatched 3 it has no suffix. ReadComment refuses an M that is not
  // greater than the number.
  if (dispatched > number) {
    entry += kAfterWord;
    entry += std::to_string(dispatched);
  }
  entry += '\n';
  return entry;
}

std::string CommentEntry(std::string_view text) {
  std::string entry = "# ";
  // Line breaks become spaces, so the text cannot spill onto a line without the leading '#'.
  for (char c : text) entry += (c == '\n' || c == '\r') ? ' ' : c;
  entry += '\n';
  return entry;
}

bool ReadComment(std::string_view line, RecordingComment* comment, size_t* error_at,
                 std::string* error) {
  *comment = RecordingComment();
  // The line must contain a '#'; without one, substr below throws. Offsets are kept relative to
  // the whole line, so errors point into it even when something precedes the '#'.
  size_t start = line.find('#');
  size_t end = line.size();
  while (end > start && IsBlank(line[end - 1])) --end;
  std::string_view rest = line.substr(start, end - start);
  const bool label = BeginsWithWord(rest, kLabelWord);
  if (!label && !BeginsWithWord(rest, kReplyWord)) return true;  // a plain comment

  std::string_view word = label ? kLabelWord : kReplyWord;
  size_t position = start + word.size();
  // BeginsWithWord also accepts a tab or the end of the line after the word; here exactly one
  // space is required.
  if (position >= end || line[position] != ' ') {
    return Malformed(position, label ? "expected '# message N'" : "expected '# reply N hex:BYTES'",
                     error_at, error);
  }
  ++position;
  uint64_t number = 0;
  // Cutting the line at `end` keeps the offsets unchanged while hiding trailing blanks.
  if (!ReadNumber(line.substr(0, end), &position, &number)) {
    return Malformed(position, "expected a message number from 1", error_at, error);
  }
  if (label) {
    if (position != end) {
      return Malformed(position, "nothing may follow the message number", error_at, error);
    }
    comment->kind = RecordingComment::Kind::kLabel;
    comment->number = number;
    return true;
  }

  if (line.substr(position, 1 + kHexPrefix.size()) != " hex:") {
    return Malformed(position, "expected ' hex:' and the reply's bytes after the message number",
                     error_at, error);
  }
  position += 1 + kHexPrefix.size();
  size_t digits_end = position;
  while (digits_end < end && !IsBlank(line[digits_end])) ++digits_end;
  std::vector<uint8_t> reply;
  size_t bad_at = 0;
  // DecodeHex counts from the first digit, so its offset is shifted to the line's. No digits at
  // all is valid and gives an empty reply, as ReplyEntry writes for size 0.
  if (!DecodeHex(line.substr(position, digits_end - position), &reply, &bad_at, error)) {
    *error_at = position + bad_at;
    return false;
  }
  uint64_t after = 0;
  position = digits_end;
  if (position != end) {
    if (line.substr(position, kAfterWord.size()) != kAfterWord) {
      return Malformed(position, "expected ' after M' or the end of the line after the bytes",
                       error_at, error);
    }
    position += kAfterWord.size();
    // Remembered because ReadNumber moves position past the number, while the check below reports
    // its start.
    size_t after_at = position;
    if (!ReadNumber(line.substr(0, end), &position, &after)) {
      return Malformed(position, "expected a message number after 'after'", error_at, error);
    }
    if (after <= number) {
      return Malformed(after_at, "'after M' needs M greater than the reply's message number",
                       error_at, error);
    }
    if (position != end) {
      return Malformed(position, "nothing may follow 'after M'", error_at, error);
    }
  }
  // Filled in only after every check has passed, so a malformed reply leaves the comment at its
  // defaults. An `after` of 0 means that the line had no suffix, since numbers start from 1.
  comment->kind = RecordingComment::Kind::kReply;
  comment->number = number;
  comment->reply = std::move(reply);
  comment->after = after;
  return true;
}

}  // namespace recording
}  // namespace flutter
