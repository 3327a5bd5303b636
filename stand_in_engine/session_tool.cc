/*
 * Runs a scripted Dart-side session from the command line, or prints the script with its values
 * spelled out. The arguments become an Invocation, which sends control down one of two paths.
 * Annotating works on text alone: it parses the script, then copies the file line by line to
 * standard output with value comments added. Playing sets the session options, builds an engine
 * and view controller, registers handlers, and pumps the run loop until the shared session state
 * says the session is over. The options must be set before the controller is created, and the
 * report read after pumping ends, since it decides the exit code.
 */
#include "stand_in_engine/session_tool.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include "firebase_core/firebase_core_plugin_c_api.h"
#include "flutter/engine_project.h"
#include "flutter/flutter_view_controller.h"
#include "flutter/recording_format.h"
#include "flutter/session_recorder.h"
#include "stand_in_engine/dart_side.h"
#include "stand_in_engine/session_script.h"
#include "stand_in_engine/value_notation.h"
#include "unicode/utf_conversion.h"

namespace stand_in {
namespace {

constexpr int kWindowWidth = 826;
constexpr int kWindowHeight = 532;
constexpr std::chrono::milliseconds kDefaultReplyTimeout = std::chrono::seconds(10);
constexpr char kUsage[] =
    "usage: corvane-session [--check] [--no-waits] [--reply-timeout=SECONDS] SESSION_FILE "
    "[ASSETS_FOLDER]\n"
    "       corvane-session --annotate SESSION_FILE\n";
// What --annotate writes before each value, and recognises as its own.
constexpr std::string_view kAnnotation = "#   = ";

struct Invocation {
  bool annotate = false;
  SessionOptions options;
  std::string session_file;
  std::string assets_folder;  // empty: the session file's folder
};

// Written by length and not as a format string, so a '%' in a file name or an option is printed as
// it stands.
void PrintError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Seconds as a decimal number ("10", "0.5"), more than 0 and at most an
// hour, in whole milliseconds (rounded up).
std::optional<std::chrono::milliseconds> ParseSeconds(std::string_view text) {
  long long whole = 0;
  long long thousandths = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + (text[i] - '0');
    // Checked after each digit, so `whole` stays small and a very long number cannot overflow it.
    if (whole > 3600) return std::nullopt;
  }
  if (i == 0) return std::nullopt;
  if (i < text.size()) {
    if (text[i] != '.' || i + 1 == text.size()) return std::nullopt;
    long long scale = 100;
    bool rest = false;
    for (++i; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      // The digit weights run 100, 10, 1 and then stay 0 through integer division. "0.5" gives
      // 500; "1.0005" gives 1000 with `rest` set, so 1001 ms.
      if (scale > 0) {
        thousandths += (text[i] - '0') * scale;
      } else if (text[i] != '0') {
        rest = true;  // below a millisecond: rounded up
      }
      scale /= 10;
    }
    if (rest) ++thousandths;
  }
  long long milliseconds = whole * 1000 + thousandths;
  // The range is checked after rounding: "0.0001" becomes 1 ms and passes, "0.0" is refused, and
  // "3600.0001" becomes 3600001 ms and is refused.
  if (milliseconds == 0 || milliseconds > 3600 * 1000) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

// False with a message on standard error on bad usage.
bool ParseArguments(const std::vector<std::string>& arguments, Invocation* invocation) {
  invocation->options.reply_timeout = kDefaultReplyTimeout;
  std::vector<std::string> positional;
  bool other_option = false;
  for (const std::string& argument : arguments) {
    // Options count only before the first positional argument. After the session file, even
    // "--check" is taken as a positional, so it becomes the assets folder or one argument too
    // many.
    if (argument.rfind("--", 0) != 0 || !positional.empty()) {
      positional.push_back(argument);
    } else if (argument == "--annotate") {
      invocation->annotate = true;
    } else if (argument == "--check") {
      invocation->options.check_replies = true;
      other_option = true;
    } else if (argument == "--no-waits") {
      invocation->options.skip_waits = true;
      other_option = true;
    } else if (argument.rfind("--reply-timeout=", 0) == 0) {
      // sizeof counts the terminating null as well, hence the 1 taken off to skip exactly the
      // prefix.
      auto timeout =
          ParseSeconds(std::string_view(argument).substr(sizeof("--reply-timeout=") - 1));
      if (!timeout) {
        PrintError("corvane-session: " + argument +
                   ": expected seconds, more than 0 and at most 3600 (such as 10 or 0.5)");
        return false;
      }
      invocation->options.reply_timeout = *timeout;
      other_option = true;
    } else {
      PrintError("corvane-session: unknown option " + argument);
      return false;
    }
  }
  // Annotating needs no assets folder, so a second positional is an error there.
  const size_t most = invocation->annotate ? 1 : 2;
  if (positional.empty() || positional.size() > most || (invocation->annotate && other_option)) {
    std::fputs(kUsage, stderr);
    return false;
  }
  invocation->session_file = positional[0];
  if (positional.size() == 2) invocation->assets_folder = positional[1];
  return true;
}

bool ReadWholeFile(const std::string& name, std::string* text) {
  // Binary mode keeps "\r\n" as it is, so the annotated copy can repeat the input's line ends byte
  // for byte.
  std::ifstream file(std::filesystem::u8path(name), std::ios::binary);
  if (!file) return false;
  try {
    text->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return false;  // a folder named as the file
  }
  return !file.bad();
}

// Works in two passes: the parser finds which lines send hex, then the raw text is walked with the
// same line numbers. Nothing reaches standard output if the file cannot be read or parsed.
int Annotate(const std::string& session_file) {
  std::string text;
  if (!ReadWholeFile(session_file, &text)) {
    PrintError("corvane-session: cannot read the session file " + session_file);
    return 1;
  }
  SessionScript script;
  std::string error;
  if (!ParseSessionScript(text, &script, &error, RecordingLines::kChecked)) {
    PrintError("corvane-session: " + session_file + ": " + error);
    return 1;
  }
  for (const std::string& warning : script.warnings) {
    PrintError("corvane-session: " + session_file + ": " + warning);
  }
  // The pointers lead into script.steps, so the script must stay unchanged while this map is in
  // use.
  std::map<int, const SessionStep*> sends;  // by line
  for (const SessionStep& step : script.steps) {
    // A message written by hand in value notation is readable already and gets no annotation.
    if (step.kind == SessionStep::Kind::kSend && step.written_as_hex) sends[step.line] = &step;
  }
  std::string out;
  std::string_view rest = text;
  // `number` counts the input's lines, including old annotations that are skipped, because
  // step.line refers to the input and not to the output.
  for (int number = 1; !rest.empty(); ++number) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    if (line.substr(0, kAnnotation.size()) == kAnnotation) continue;  // made again below
    out += line;
    // Adding a line break or an annotation here would turn a cut-off line into a complete one, and
    // the parser would no longer drop it.
    if (end == std::string_view::npos) break;  // kept as it was: dropped when played
    std::string_view content = line.substr(0, line.size() - 1);
    // Only the copy that is examined loses its '\r'; the line itself has already gone to `out`
    // whole.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    std::optional<std::string> value;
    if (auto send = sends.find(number); send != sends.end()) {
      value = PrintMessageBytes(send->second->message);
    } else if (size_t first = content.find_first_not_of(" \t");
               first != std::string_view::npos && content[first] == '#') {
      flutter::recording::RecordingComment comment;
      size_t error_at = 0;
      std::string what;
      if (flutter::recording::ReadComment(content, &comment, &error_at, &what) &&
          comment.kind == flutter::recording::RecordingComment::Kind::kReply) {
        value = PrintMessageBytes(comment.reply);
      }
    }
    if (value) {
      out += kAnnotation;
      out += *value;
      out += '\n';
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Flushing first brings out errors of buffered writes, such as a full disk, so that ferror can
  // turn them into exit code 1.
  std::fflush(stdout);
  return std::ferror(stdout) ? 1 : 0;
}

// The condition that ends the pumping in Play. Idle counts as over, so a run in which no session
// ever started ends too, and Play then returns 1 because the state is not kFinished.
bool SessionOver() {
  SessionState state = CurrentSessionState();
  return state == SessionState::kFinished || state == SessionState::kFailed ||
         state == SessionState::kIdle;
}

// Whether the process records into `session_file` itself: the same file,
// however either path names it.
bool RecordsInto(const std::string& session_file) {
  const flutter::SessionRecorder* recorder = flutter::ProcessSessionRecorder();
  if (recorder == nullptr) return false;
  std::error_code error;
  // The overload with an error code returns false instead of throwing, so a path that cannot be
  // examined counts as a different file.
  return std::filesystem::equivalent(std::filesystem::u8path(recorder->path()),
                                     std::filesystem::u8path(session_file), error);
}

void PrintSummary(const SessionReport& report) {
  std::string summary = "check: compared " + std::to_string(report.replies_compared) +
                        ", differed " + std::to_string(report.replies_differed) + ", no reply " +
                        std::to_string(report.replies_missing) + ", without a recorded reply " +
                        std::to_string(report.sends_unrecorded);
  if (report.replies_compared == 0) summary += "; nothing was checked";
  PrintError(summary);
}

int Play(const Invocation& invocation, const ExtraHandlers& extra_handlers) {
  const std::string& session_file = invocation.session_file;
  // Opened only to test that it can be read, before any engine is built.
  if (!std::ifstream(std::filesystem::u8path(session_file))) {
    PrintError("corvane-session: cannot read the session file " + session_file);
    return 1;
  }
  std::string data_folder = invocation.assets_folder;
  if (data_folder.empty()) {
    // A bare file name has an empty parent path, which the next check turns into the current
    // folder.
    data_folder = std::filesystem::u8path(session_file).parent_path().u8string();
  }
  if (data_folder.empty()) data_folder = ".";

  // Reads the recording setting, as the first messenger wrapper would, before
  // anything runs.
  if (RecordsInto(session_file)) {
    PrintError("corvane-session: " + flutter::ProcessSessionRecorder()->path() +
               ", where this run would record, is the session file to play; a replay never "
               "records over what it plays");
    return 2;
  }

  SetSessionOptions(invocation.options);
  EngineProject project(unicode::Utf8ToWide(data_folder));
  project.set_dart_entrypoint_arguments({"--session=" + session_file});
  flutter::FlutterViewController controller(kWindowWidth, kWindowHeight, project);
  if (controller.view() == nullptr) return 1;
  // The plugin and the extra handlers go in before the redraw and the pumping, so the session's
  // first message already finds them.
  FirebaseCorePluginCApiRegisterWithRegistrar(
      controller.engine()->GetPluginRegistrar("FirebaseCorePluginCApi"));
  if (extra_handlers) extra_handlers(controller);
  controller.ForceRedraw();

  // A native handler may answer much later; the session waits as the Dart
  // side would, up to the reply time-out.
  while (!PumpRunLoopUntil(SessionOver, std::chrono::seconds(1))) {
  }
  // The pumping above runs in rounds of one second with no limit on their number; the session
  // itself must reach an end state. Only then are these counts final.
  const SessionReport report = CurrentSessionReport();
  if (invocation.options.check_replies) PrintSummary(report);
  // A missing reply fails the run even without --check, although the session may have finished.
  if (CurrentSessionState() != SessionState::kFinished || report.replies_missing > 0) return 1;
  if (invocation.options.check_replies &&
      (report.replies_differed > 0 || report.replies_compared == 0)) {
    return 1;
  }
  return 0;
}

}  // namespace

int RunSessionTool(const std::vector<std::string>& arguments, const ExtraHandlers& extra_handlers) {
  Invocation invocation;
  if (!ParseArguments(arguments, &invocation)) return 2;
  // This path never creates a controller, so extra_handlers is not called.
  if (invocation.annotate) return Annotate(invocation.session_file);
  return Play(invocation, extra_handlers);
}

}  // namespace stand_in
