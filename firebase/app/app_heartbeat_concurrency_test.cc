// Apps created on several threads while the heartbeat workers of the apps
// made before them are already at work, and the user agent read (by test
// threads and by heartbeat workers) while libraries register. Each app's
// store ends up holding exactly its one heartbeat, and every user agent seen
// is a whole text as some moment of the registration left it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/app/date_provider.h"
#include "firebase/app/heartbeat_storage.h"
#include "firebase/app/heartbeat_test_support.h"

namespace firebase {
namespace {

using heartbeat::HeartbeatStorage;
using heartbeat::StoredHeartbeats;
using testing::AnyOf;
using testing::Contains;
using testing::ElementsAre;
using testing::Eq;
using testing::HasSubstr;
using testing::Not;
using testing::SizeIs;

// Stores outlive the process, so every run uses names of its own.
std::string RunTag() {
  return std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

AppOptions CompleteOptions() {
  AppOptions options;
  options.set_app_id("app");
  options.set_api_key("key");
  options.set_project_id("project");
  return options;
}

struct Library {
  std::string name;
  std::string version;
};

// Splits a user agent into its items; false unless it is name/version items
// in strictly ascending byte-wise name order, separated by single spaces.
bool ParseUserAgent(const std::string& text, std::vector<Library>* libraries) {
  libraries->clear();
  if (text.empty()) return true;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type end = text.find(' ', start);
    const std::string item = text.substr(start, end == std::string::npos ? end : end - start);
    const std::string::size_type slash = item.find('/');
    if (item.empty() || slash == std::string::npos || slash == 0) return false;
    Library library{item.substr(0, slash), item.substr(slash + 1)};
    if (!libraries->empty() && !(libraries->back().name < library.name)) return false;
    libraries->push_back(std::move(library));
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool HasCommonLibraries(const std::vector<Library>& libraries) {
  for (const char* name :
       {"fire-cpp", "fire-cpp-arch", "fire-cpp-buildsrc", "fire-cpp-os", "fire-cpp-stl"}) {
    bool found = false;
    for (const Library& library : libraries) found = found || library.name == name;
    if (!found) return false;
  }
  return true;
}

// Libraries registered one after another by a test: "<prefix>NNN" with
// version "1.NNN", so the text orders them as they were registered.
std::string LibraryName(const std::string& prefix, int i) {
  char number[12];  // room for any int ("-2147483648") and the NUL
  std::snprintf(number, sizeof number, "%03d", i);
  return prefix + number;
}

// How many of the test's libraries a user agent holds: k when it holds
// exactly the first k registered, each with its own version; -1 otherwise.
int RegisteredSoFar(const std::vector<Library>& libraries, const std::string& prefix) {
  int count = 0;
  for (const Library& library : libraries) {
    if (library.name.compare(0, prefix.size(), prefix) != 0) continue;
    if (library.name != LibraryName(prefix, count) ||
        library.version != "1." + library.name.substr(prefix.size())) {
      return -1;
    }
    ++count;
  }
  return count;
}

// The store of app `app_name` once its worker has written it. The wait is
// bounded only to turn a hang into a failure.
bool StoredHeartbeatOf(const std::string& app_name, StoredHeartbeats* record, std::string* path) {
  heartbeat::testing_support::RecordingLogger logger;
  HeartbeatStorage storage("." + app_name, &logger);  // the key App::Create uses
  *path = storage.path();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::error_code error;
  while (std::filesystem::file_size(std::filesystem::u8path(*path), error) == 0 || error) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return storage.ReadHeartbeats(record);
}

TEST(AppHeartbeatConcurrencyTest, AppsCreatedWhileEarlierAppsLogTheirHeartbeats) {
  constexpr int kThreads = 4;
  constexpr int kAppsPerThread = 8;
  const std::string tag = "hb-" + RunTag();
  const AppOptions options = CompleteOptions();
  const std::string day_before = heartbeat::DateProviderImpl().GetDate();

  testing::internal::CaptureStdout();  // a failed heartbeat would be logged here
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < kAppsPerThread; ++n) {
        App::Create(options, tag + "-" + std::to_string(t) + "-" + std::to_string(n));
        App::GetUserAgent();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<std::string> paths;
  for (int t = 0; t < kThreads; ++t) {
    for (int n = 0; n < kAppsPerThread; ++n) {
      const std::string name = tag + "-" + std::to_string(t) + "-" + std::to_string(n);
      SCOPED_TRACE(name);
      ASSERT_NE(App::FindByName(name), nullptr);
      StoredHeartbeats record;
      std::string path;
      const bool stored = StoredHeartbeatOf(name, &record, &path);
      paths.push_back(path);
      ASSERT_TRUE(stored) << "no heartbeat was stored";

      const std::string day_after = heartbeat::DateProviderImpl().GetDate();
      EXPECT_THAT(record.last_logged_date, AnyOf(Eq(day_before), Eq(day_after)));
      ASSERT_THAT(record.heartbeats, SizeIs(1));
      const auto& [user_agent, dates] = *record.heartbeats.begin();
      EXPECT_THAT(dates, ElementsAre(record.last_logged_date));
      std::vector<Library> libraries;
      EXPECT_TRUE(ParseUserAgent(user_agent, &libraries)) << user_agent;
      EXPECT_TRUE(HasCommonLibraries(libraries)) << user_agent;
    }
  }
  EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("ERROR: ")));
  for (const std::string& path : paths) heartbeat::testing_support::RemoveStoreFiles(path);
}

TEST(AppHeartbeatConcurrencyTest, UserAgentReadWhileLibrariesRegister) {
  constexpr int kLibraries = 200;
  constexpr int kReaders = 3;
  constexpr int kApps = 8;
  const std::string tag = "ua-" + RunTag();
  const std::string prefix = "lib-" + tag + "-";
  const AppOptions options = CompleteOptions();

  std::atomic<bool> registering{true};
  std::thread registrar([&] {
    for (int i = 0; i < kLibraries; ++i) {
      App::RegisterLibrary(LibraryName(prefix, i), "1." + LibraryName("", i));
    }
    registering = false;
  });
  // Heartbeat workers read the user agent too, while the registration runs.
  std::thread creator([&] {
    for (int i = 0; i < kApps; ++i) App::Create(options, tag + "-" + std::to_string(i));
  });
  // Each reader keeps what it saw that was not a whole text of the
  // registration, or that went back in it.
  std::vector<std::vector<std::string>> bad_reads(kReaders);
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      int seen = 0;
      bool last_pass = false;
      while (!last_pass) {
        last_pass = !registering;
        const std::string text = App::GetUserAgent();
        std::vector<Library> libraries;
        const int count =
            ParseUserAgent(text, &libraries) ? RegisteredSoFar(libraries, prefix) : -1;
        if (count < seen) bad_reads[r].push_back(text);
        if (count > seen) seen = count;
      }
      if (seen != kLibraries) bad_reads[r].push_back("ended having seen " + std::to_string(seen));
    });
  }
  registrar.join();
  creator.join();
  for (std::thread& reader : readers) reader.join();
  for (const std::vector<std::string>& bad : bad_reads) EXPECT_THAT(bad, SizeIs(0));

  for (int i = 0; i < kApps; ++i) {
    const std::string name = tag + "-" + std::to_string(i);
    SCOPED_TRACE(name);
    StoredHeartbeats record;
    std::string path;
    const bool stored = StoredHeartbeatOf(name, &record, &path);
    heartbeat::testing_support::RemoveStoreFiles(path);
    ASSERT_TRUE(stored) << "no heartbeat was stored";
    ASSERT_THAT(record.heartbeats, SizeIs(1));
    const std::string& user_agent = record.heartbeats.begin()->first;
    std::vector<Library> libraries;
    ASSERT_TRUE(ParseUserAgent(user_agent, &libraries)) << user_agent;
    EXPECT_TRUE(HasCommonLibraries(libraries)) << user_agent;
    EXPECT_GE(RegisteredSoFar(libraries, prefix), 0) << user_agent;
  }
}

}  // namespace
}  // namespace firebase
