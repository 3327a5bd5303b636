#ifndef FIREBASE_APP_HEARTBEAT_DURABILITY_PLATFORM_H_
#define FIREBASE_APP_HEARTBEAT_DURABILITY_PLATFORM_H_

// For the heartbeat durability tests: what they need from the platform, a
// writer process that rewrites a store until it is killed without warning.
// RunWriterLoop is shared (heartbeat_durability_test.cc); the rest has one
// implementation per platform. Everything here is called from the test's
// thread.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "firebase/app/heartbeat_storage.h"

namespace firebase {
namespace heartbeat {
namespace testing_support {

// The records a writer process cycles through. They differ in size (a few
// hundred bytes up to tens of kilobytes) and each has its own
// last_logged_date, so a torn or mixed file cannot pass for one of them.
inline std::vector<StoredHeartbeats> WriterRecords() {
  std::vector<StoredHeartbeats> records;
  for (int k = 0; k < 8; ++k) {
    StoredHeartbeats record;
    char date[16];
    std::snprintf(date, sizeof date, "2024-05-%02d", k + 1);
    record.last_logged_date = date;
    for (int agent = 0; agent <= k * 4; ++agent) {
      std::vector<std::string>& dates =
          record.heartbeats["writer-agent-" + std::to_string(agent) + "/" + std::to_string(k)];
      for (int day = 1; day <= 30; ++day) {
        std::snprintf(date, sizeof date, "2024-%02d-%02d", k + 1, day);
        dates.push_back(date);
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

// The writer's loop, run inside the writer process: opens the store of
// `app_key`, calls `started` once, then writes WriterRecords() in turn, for
// ever, beginning after the record the store holds now. Never returns.
[[noreturn]] void RunWriterLoop(const std::string& app_key, const std::function<void()>& started);

// How many writers the crash test starts and kills: a forked process is
// cheap; starting a program under an emulator costs tens of milliseconds.
extern const int kWriterRounds;

// Starts a writer process on the store of `app_key`, waits until it has begun
// writing, lets it write for `delay`, then kills it without warning (no
// handler, no flush, no clean-up of its own) and waits until it has gone.
// Returns false, with `error` set, when the process cannot be started.
bool KillWriterAfter(const std::string& app_key, std::chrono::microseconds delay,
                     std::string* error);

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_APP_HEARTBEAT_DURABILITY_PLATFORM_H_
