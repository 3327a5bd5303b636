#include "firebase/app/config_file.h"

#include <cstdint>
#include <cstring>

#include "firebase/app/log.h"
#include "firebase/app/shared_file.h"
#include "firebase/app/virore_services_generated.h"
#include "firebase/app/virore_services_text.h"
#include "flatbuffers/idl.h"

namespace firebase {
namespace {

// Copies the project-level fields that the JSON provides; absent ones keep
// the record's values.
void ReadProjectInfo(const fbs::ProjectInfo& project, AppOptions* options) {
  if (project.firebase_url()) options->set_database_url(project.firebase_url()->str());
  if (project.project_number()) options->set_messaging_sender_id(project.project_number()->str());
  if (project.storage_bucket()) options->set_storage_bucket(project.storage_bucket()->str());
  if (project.project_id()) options->set_project_id(project.project_id()->str());
}

// The first client that names a package (an empty name counts), or null.
const fbs::Client* ChooseClient(const fbs::ViroreServices& config) {
  if (!config.client()) return nullptr;
  for (const fbs::Client* client : *config.client()) {
    const fbs::ClientInfo* info = client->client_info();
    if (info && info->android_client_info() && info->android_client_info()->package_name()) {
      return client;
    }
  }
  return nullptr;
}

void ReadClient(const fbs::Client& client, AppOptions* options) {
  const fbs::ClientInfo& info = *client.client_info();
  options->set_package_name(info.android_client_info()->package_name()->str());
  if (client.api_key()) {
    for (const fbs::ApiKey* key : *client.api_key()) {
      if (key->current_key()) {
        options->set_api_key(key->current_key()->str());
        break;
      }
    }
  }
  if (info.mobilesdk_app_id()) options->set_app_id(info.mobilesdk_app_id()->str());
  const fbs::Services* services = client.services();
  if (services && services->analytics_service() &&
      services->analytics_service()->analytics_property() &&
      services->analytics_service()->analytics_property()->tracking_id()) {
    options->set_tracking_id(
        services->analytics_service()->analytics_property()->tracking_id()->str());
  }
}

// The FlatBuffers parser, with the position where it stopped readable.
class ConfigTextParser : public flatbuffers::Parser {
 public:
  using flatbuffers::Parser::Parser;
  // The line, counted from 1.
  int line() const { return line_; }
  // The bytes from the start of that line to where parsing stopped.
  int64_t column() const { return CursorPosition(); }
};

// The kinds of parse error that the log names. The parser's own messages
// quote the text they stopped at (a value, a key, a token), and a
// configuration file holds secrets, so none of those messages reaches the log:
// each row maps a parser message, by how it starts and ends, to one kind; the
// first row that matches wins, and a message that none matches is reported as
// kUnknownParseError.
struct ParseErrorKind {
  const char* message_start;
  const char* message_end;
  const char* kind;
};
constexpr ParseErrorKind kParseErrorKinds[] = {
    {"input file is empty", "", "the text is empty"},
    {"invalid utf-8 byte order mark", "", "invalid byte order mark"},
    {"expecting: ", " instead got: end of file", "the text ends early"},
    {"expecting: { ", "", "expected '{'"},
    {"expecting: [ ", "", "expected '['"},
    {"expecting: : ", "", "expected ':'"},
    {"expecting: , ", "", "expected ','"},
    {"expecting: identifier ", "", "expected a key"},
    {"expecting: string constant ", "", "expected a string"},
    {"expecting: end of file ", "", "text after the end of the object"},
    {"expecting: ", "", "unexpected token"},
    {"illegal character in string constant", "", "invalid string"},
    {"unknown escape code", "", "invalid string"},
    {"escape code must be followed", "", "invalid string"},
    {"illegal Unicode sequence", "", "invalid string"},
    {"illegal UTF-8 sequence", "", "invalid string"},
    {"illegal character", "", "illegal character"},
    {"end of file in comment", "", "unterminated comment"},
    {"invalid number", "", "invalid number"},
    {"maximum parsing depth", "", "nested too deeply"},
    {"field set more than once", "", "key given more than once"},
    {"type mismatch", "", "value of the wrong type"},
    {"Cannot assign token", "", "value of the wrong type"},
    {"cannot parse value", "", "value of the wrong type"},
    {"enum values need", "", "value of the wrong type"},
    {"unknown enum", "", "value of the wrong type"},
};
constexpr char kUnknownParseError[] = "not a valid configuration text";

bool StartsWith(const std::string& text, size_t from, const char* start) {
  return text.compare(from, std::strlen(start), start) == 0;
}

bool EndsWith(const std::string& text, const char* end) {
  const size_t length = std::strlen(end);
  return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// The parser writes an error as "<position>: error: <message>", the position
// in digits and punctuation only.
const char* ParseErrorKindOf(const std::string& parser_error) {
  constexpr char kErrorMark[] = "error: ";
  const size_t mark = parser_error.find(kErrorMark);
  if (mark == std::string::npos) return kUnknownParseError;
  const size_t message = mark + std::strlen(kErrorMark);
  for (const ParseErrorKind& row : kParseErrorKinds) {
    if (StartsWith(parser_error, message, row.message_start) &&
        EndsWith(parser_error, row.message_end)) {
      return row.kind;
    }
  }
  return kUnknownParseError;
}

void WarnAboutUnsetFields(const AppOptions& options) {
  const struct {
    const std::string& value;
    const char* label;
  } fields[] = {
      {options.database_url(), "Database URL"},
      {options.storage_bucket(), "Storage bucket"},
      {options.project_id(), "Project ID"},
      {options.api_key(), "API key"},
      {options.app_id(), "App ID"},
  };
  for (const auto& field : fields) {
    if (field.value.empty()) LogWarning("%s not set in the Firebase config.", field.label);
  }
}

}  // namespace

bool ParseJsonConfig(const char* json_text, AppOptions* options) {
  if (json_text == nullptr) {
    LogError(
        "Failed to parse Firebase config: no text given. Check the config string passed to "
        "App::CreateFromJsonConfig()");
    return false;
  }

  flatbuffers::IDLOptions parser_options;
  parser_options.skip_unexpected_fields_in_json = true;
  ConfigTextParser parser(parser_options);

  const bool parse_schema_ok = parser.Parse(kViroreServicesSchemaText, nullptr, nullptr);
  if (!parse_schema_ok) {
    LogError("parse_schema_ok");
    LogAssert("Failed to load Firebase resource schema: %s.", parser.error_.c_str());
  }

  // The text is parsed as JSON alone: schema syntax in it (an include, which
  // would open the file it names, or declarations) is a parse error.
  if (!parser.ParseJson(json_text, nullptr)) {
    LogError(
        "Failed to parse Firebase config: line %d, column %lld: %s. Check the config string "
        "passed to App::CreateFromJsonConfig()",
        parser.line(), static_cast<long long>(parser.column()), ParseErrorKindOf(parser.error_));
    return false;
  }

  // The parser built the buffer itself; verifying it before reading keeps the
  // accessors below inside the buffer whatever the parser produced. A builder
  // left without a finished buffer is empty and fails verification (asking it
  // for its buffer would assert).
  const flatbuffers::uoffset_t size = parser.builder_.GetSize();
  const uint8_t* buffer = size > 0 ? parser.builder_.GetBufferPointer() : nullptr;
  flatbuffers::Verifier verifier(buffer, size);
  if (!fbs::VerifyViroreServicesBuffer(verifier)) {
    LogError(
        "Failed to parse Firebase config: integrity check failed. Check the config string "
        "passed to App::CreateFromJsonConfig()");
    return false;
  }
  const fbs::ViroreServices& config = *fbs::GetViroreServices(buffer);

  bool ok = true;
  if (!config.project_info()) {
    LogError("'project_info' not found in Firebase config.");
    ok = false;
  } else {
    ReadProjectInfo(*config.project_info(), options);
    const fbs::Client* client = ChooseClient(config);
    if (!client) {
      LogError("'client' data (oauth client ID, API key etc.) not found in Firebase config.");
      ok = false;
    } else {
      ReadClient(*client, options);
    }
  }
  WarnAboutUnsetFields(*options);
  return ok;
}

bool ReadJsonConfigFile(const std::string& utf8_path, AppOptions* options) {
  std::string text;
  // Only the whole file is parsed: one that shrank while it was read is
  // refused like one that cannot be read.
  if (ReadWholeSharedFile(utf8_path, &text) != WholeFileRead::kRead) return false;
  return ParseJsonConfig(text.c_str(), options);
}

bool LoadDefaultOptions(AppOptions* options) {
  std::string failed_paths;
  for (const char* path : kDefaultConfigFileNames) {
    // A file that fails part-way must not leave its values behind to be mixed
    // with the next file's, so each attempt fills a copy.
    AppOptions loaded = *options;
    if (ReadJsonConfigFile(path, &loaded)) {
      *options = std::move(loaded);
      return true;
    }
    if (!failed_paths.empty()) failed_paths += ", ";
    failed_paths += path;
  }
  LogError("Unable to load Firebase app options ([%s] are missing or malformed)",
           failed_paths.c_str());
  return false;
}

}  // namespace firebase
