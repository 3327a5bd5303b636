#ifndef FIREBASE_APP_HEARTBEAT_STORAGE_H_
#define FIREBASE_APP_HEARTBEAT_STORAGE_H_

// The heartbeat store of one app: a small FlatBuffers file
// "<local app data>/firebase-heartbeat/heartbeats-<sanitised app key>" holding,
// per user agent, the days on which the app was used. It is read and written
// whole. The storage has no lock: its owner (the heartbeat controller) calls
// it from one thread at a time. Failures are logged at Error level through
// the logger given at construction.

#include <map>
#include <string>
#include <vector>

namespace firebase {

class LoggerBase;

namespace heartbeat {

struct StoredHeartbeats {
  // Date of the last stored heartbeat ("YYYY-MM-DD"); empty if none.
  std::string last_logged_date;
  // User agent -> dates, oldest first. Ordered byte-wise by user agent.
  std::map<std::string, std::vector<std::string>> heartbeats;

  bool operator==(const StoredHeartbeats& other) const {
    return last_logged_date == other.last_logged_date && heartbeats == other.heartbeats;
  }
};

class HeartbeatStorage {
 public:
  // Finds the file's path for `app_key` (the app's package name, ".", and the
  // app name) and creates the file empty if it does not exist. Never fails:
  // problems are logged and every later operation fails. `logger` is not
  // owned and must outlive the storage; when null, messages go to the
  // process-wide log.
  HeartbeatStorage(const std::string& app_key, LoggerBase* logger);

  // Reads the store into *out. Returns false when the file cannot be opened,
  // sized or is larger than kMaxWholeFileSize (shared_file.h); returns true
  // otherwise, with *out empty when the content is not a valid store (a
  // damaged or foreign file).
  bool ReadHeartbeats(StoredHeartbeats* out) const;

  // Replaces the store by `record`. The new content is written to a file of
  // this write's own beside the store and moved over it in one step, so the
  // store always holds either the old or the new record, and writers of one
  // store at the same time (other storages, other processes) do not meet.
  // Other processes that hold the store open sharing deleting, as this
  // program opens it, do not stop the replacement. Removes what crashed
  // writes of this store left beside it more than a minute ago. Returns true
  // when the new record is in place.
  bool WriteHeartbeats(const StoredHeartbeats& record) const;

  // UTF-8 path of the store; empty when the folder could not be determined.
  const std::string& path() const { return path_; }

 private:
  void LogError(const char* format, const std::string& path) const;

  std::string path_;
  LoggerBase* logger_;
};

}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_APP_HEARTBEAT_STORAGE_H_
