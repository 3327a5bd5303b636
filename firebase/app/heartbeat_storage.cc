#include "firebase/app/heartbeat_storage.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <regex>
#include <vector>

#include "firebase/app/heartbeat_store_generated.h"
#include "firebase/app/log.h"
#include "firebase/app/logger.h"
#include "firebase/app/platform_utils.h"
#include "firebase/app/shared_file.h"

namespace firebase {
namespace heartbeat {
namespace {

constexpr char kFolderName[] = "firebase-heartbeat";
constexpr char kFilePrefix[] = "heartbeats-";

// Each write puts the new content in a file of its own beside the store,
// "<store>.tmp-" and 16 hexadecimal digits drawn at random for that write,
// then moves it over the store (on Windows, setting the old content aside
// under a second such name for a moment when others hold the store): writers
// of one store (two apps whose keys sanitise alike, two copies of the
// program) never share one. A writer that crashes leaves its files behind;
// later writes remove those older than kStaleTemporaryAge, far longer than
// any write takes.
constexpr char kTemporaryInfix[] = ".tmp-";
constexpr std::size_t kTemporaryDigits = 16;
constexpr std::chrono::seconds kStaleTemporaryAge(60);

// Characters that may not appear in a file name on some system: / \ ? % * : |
// " < > . , ; = are removed from the app key.
std::string SanitiseAppKey(const std::string& app_key) {
  static const std::regex kUnsafe("[/\\\\?%*:|\"<>.,;=]");
  return std::regex_replace(app_key, kUnsafe, "");
}

std::vector<std::uint8_t> BuildBuffer(const StoredHeartbeats& record) {
  // Order of creation fixes the bytes of the file: the date, then per user
  // agent its string, its dates, their vector and its table (fields id 1,
  // then id 0), then the entry vector and the root (id 1, then id 0).
  flatbuffers::FlatBufferBuilder builder(1024);
  const auto last_logged_date = builder.CreateString(record.last_logged_date);
  std::vector<flatbuffers::Offset<HeartbeatAgentEntry>> entries;
  entries.reserve(record.heartbeats.size());
  for (const auto& [user_agent, dates] : record.heartbeats) {
    const auto user_agent_offset = builder.CreateString(user_agent);
    std::vector<flatbuffers::Offset<flatbuffers::String>> date_offsets;
    date_offsets.reserve(dates.size());
    for (const std::string& date : dates) date_offsets.push_back(builder.CreateString(date));
    const auto dates_offset = builder.CreateVector(date_offsets);
    HeartbeatAgentEntryBuilder entry(builder);
    entry.add_dates(dates_offset);
    entry.add_user_agent(user_agent_offset);
    entries.push_back(entry.Finish());
  }
  const auto entries_offset = builder.CreateVector(entries);
  HeartbeatStoreRootBuilder root(builder);
  root.add_heartbeats(entries_offset);
  root.add_last_logged_date(last_logged_date);
  builder.Finish(root.Finish());
  return std::vector<std::uint8_t>(builder.GetBufferPointer(),
                                   builder.GetBufferPointer() + builder.GetSize());
}

// A buffer that fails verification (damaged, foreign, empty) is an empty store.
StoredHeartbeats ParseBuffer(const std::string& bytes) {
  StoredHeartbeats record;
  if (bytes.empty()) return record;
  flatbuffers::Verifier verifier(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!VerifyHeartbeatStoreRootBuffer(verifier)) return record;
  const HeartbeatStoreRoot* root = GetHeartbeatStoreRoot(bytes.data());
  if (root->last_logged_date() != nullptr) {
    record.last_logged_date = root->last_logged_date()->str();
  }
  if (root->heartbeats() == nullptr) return record;
  for (const HeartbeatAgentEntry* entry : *root->heartbeats()) {
    const std::string user_agent = entry->user_agent() ? entry->user_agent()->str() : "";
    std::vector<std::string>& dates = record.heartbeats[user_agent];
    if (entry->dates() == nullptr) continue;
    for (const flatbuffers::String* date : *entry->dates()) dates.push_back(date->str());
  }
  return record;
}

std::string NewTemporaryPath(const std::string& store_path) {
  std::random_device random;
  const std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) ^ random();
  char digits[kTemporaryDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(bits));
  return store_path + kTemporaryInfix + digits;
}

bool IsTemporaryFileOf(const std::string& name, const std::string& store_name) {
  const std::string prefix = store_name + kTemporaryInfix;
  return name.size() == prefix.size() + kTemporaryDigits &&
         name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.begin() + prefix.size(), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files of crashed writes of the store at `store_path`.
// Failures are ignored: another writer may be removing the same files.
void RemoveStaleTemporaryFiles(const std::string& store_path) {
  const std::string::size_type slash = store_path.rfind('/');
  if (slash == std::string::npos) return;
  const std::string folder = store_path.substr(0, slash);
  const std::string store_name = store_path.substr(slash + 1);
  for (const std::string& name : FilesOlderThan(folder, kStaleTemporaryAge)) {
    if (IsTemporaryFileOf(name, store_name)) RemoveSharedFile(folder + "/" + name);
  }
}

}  // namespace

HeartbeatStorage::HeartbeatStorage(const std::string& app_key, LoggerBase* logger)
    : logger_(logger) {
  std::string error;
  const std::string folder = AppDataDir(kFolderName, &error);
  if (folder.empty()) {
    if (!error.empty()) LogError("%s", error);
  } else {
    path_ = folder + "/" + kFilePrefix + SanitiseAppKey(app_key);
  }
  if (!OpenSharedFile(path_, SharedFileMode::kAppend)) LogError("Unable to open '%s'.", path_);
}

bool HeartbeatStorage::ReadHeartbeats(StoredHeartbeats* out) const {
  std::string bytes;
  switch (ReadWholeSharedFile(path_, &bytes)) {
    case WholeFileRead::kCannotOpen:
      LogError("Unable to open '%s' for reading.", path_);
      return false;
    case WholeFileRead::kSizeUnknown:
      LogError("Failed to determine size of '%s'.", path_);
      return false;
    case WholeFileRead::kTooLarge:
      LogError("'%s' is too large to read.", path_);
      return false;
    case WholeFileRead::kShortRead:  // a file that shrank meanwhile is judged by what was read
    case WholeFileRead::kRead:
      break;
  }
  *out = ParseBuffer(bytes);
  return true;
}

bool HeartbeatStorage::WriteHeartbeats(const StoredHeartbeats& record) const {
  const std::vector<std::uint8_t> bytes = BuildBuffer(record);
  if (!path_.empty()) RemoveStaleTemporaryFiles(path_);
  const std::string temporary = path_.empty() ? "" : NewTemporaryPath(path_);
  SharedFile file = OpenSharedFile(temporary, SharedFileMode::kCreateNew);
  if (!file) {
    LogError("Unable to open '%s' for writing.", temporary);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
                       FlushSharedFileToDisk(file.get());
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed) {
    LogError("Unable to write '%s'.", temporary);
    RemoveSharedFile(temporary);
    return false;
  }
  if (!RenameReplacing(temporary, path_, NewTemporaryPath(path_))) {
    LogError("Unable to replace '%s'; the stored heartbeats are unchanged.", path_);
    RemoveSharedFile(temporary);
    return false;
  }
  return true;
}

void HeartbeatStorage::LogError(const char* format, const std::string& path) const {
  if (logger_ != nullptr) {
    logger_->LogError(format, path.c_str());
  } else {
    firebase::LogError(format, path.c_str());
  }
}

}  // namespace heartbeat
}  // namespace firebase
