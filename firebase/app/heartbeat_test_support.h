#ifndef FIREBASE_APP_HEARTBEAT_TEST_SUPPORT_H_
#define FIREBASE_APP_HEARTBEAT_TEST_SUPPORT_H_

// Helpers for the heartbeat tests: a logger that records what it is given,
// app keys unique to the test run, whole-file access by UTF-8 path, the
// temporary files beside a store, and a fixture whose storages' files are
// removed after each test.

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "firebase/app/heartbeat_storage.h"
#include "firebase/app/logger.h"
#include "gtest/gtest.h"

namespace firebase {
namespace heartbeat {
namespace testing_support {

// Records every message; lets everything through. Any thread may log.
class RecordingLogger : public LoggerBase {
 public:
  void SetLogLevel(LogLevel) override {}
  LogLevel GetLogLevel() const override { return LogLevel::Verbose; }
  void EmitMessageV(LogLevel level, const char* format, va_list args) override {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back((level == LogLevel::Error ? "ERROR: " : "OTHER: ") + std::string(text));
  }

  std::vector<std::string> TakeMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(messages_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

// "com.example.<tag><unique>.app": a key no other test run uses.
inline std::string UniqueAppKey(const std::string& tag) {
  static std::atomic<int> counter{0};
  return "com.example." + tag +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
         std::to_string(counter++) + ".app";
}

inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::u8path(utf8);
}

inline std::string ReadWholeFile(const std::string& utf8) {
  std::ifstream in(PathOf(utf8), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& utf8, const std::string& bytes) {
  std::ofstream(PathOf(utf8), std::ios::binary | std::ios::trunc) << bytes;
}

// Paths (UTF-8) of the entries beside the store at `utf8` whose names are the
// store's name followed by ".tmp": where its writes put their new content.
inline std::vector<std::string> TemporaryFilesOf(const std::string& utf8) {
  const std::filesystem::path store = PathOf(utf8);
  const std::string prefix = store.filename().u8string() + ".tmp";
  std::vector<std::string> found;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(store.parent_path(), error), end;
       !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().u8string();
    if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(entry->path().u8string());
  }
  return found;
}

inline void RemoveStoreFiles(const std::string& utf8) {
  std::error_code ignored;
  for (const std::string& temporary : TemporaryFilesOf(utf8)) {
    std::filesystem::remove_all(PathOf(temporary), ignored);
  }
  std::filesystem::remove_all(PathOf(utf8), ignored);
}

// A test whose storages log to `logger_` and leave no files behind.
class StorageTest : public testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& path : paths_) RemoveStoreFiles(path);
  }

  HeartbeatStorage MakeStorage(const std::string& app_key) {
    HeartbeatStorage storage(app_key, &logger_);
    paths_.push_back(storage.path());
    return storage;
  }

  RecordingLogger logger_;
  std::vector<std::string> paths_;
};

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_APP_HEARTBEAT_TEST_SUPPORT_H_
