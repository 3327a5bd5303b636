#ifndef FIREBASE_APP_HEARTBEAT_DURABILITY_PLATFORM_H_
#define FIREBASE_APP_HEARTBEAT_DURABILITY_PLATFORM_H_

// For the heartbeat durability tests: what they need from the platform. A
// writer process that rewrites a store until it is killed without warning,
// and a holder process that keeps a store open while the test replaces it.
// RunWriterLoop and RunHolder are shared
// (heartbeat_durability_test.cc); the rest has one implementation per
// platform. Everything here is called from the test's thread.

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

// How a holder process opens the store it holds.
enum class HoldAs {
  kProgram,       // as another copy of this program reads it (OpenSharedFile)
  kOtherProgram,  // as another program that lets others read, write and delete it
};

// Opens the store at `path` for reading as HoldAs::kOtherProgram describes.
// Returns null when it cannot be opened.
std::FILE* OpenAsOtherProgram(const std::string& path);

// The holder's part, run inside the holder process: opens the store of
// `app_key` `as` asked, writes what it read as one line of hexadecimal digits
// to `to_test`, waits until `from_test` ends, reads the store again from the
// start through the same open stream, writes that as a second line, and
// returns the process's exit code (0 when both reads worked).
int RunHolder(HoldAs as, const std::string& app_key, std::FILE* from_test, std::FILE* to_test);

// What a holder read, as hexadecimal digits: when it opened the store, and
// through the same stream after the test's work.
struct HeldReads {
  std::string on_opening;
  std::string afterwards;
};

// Starts a holder process on the store of `app_key`, waits until it holds the
// store open, runs `while_held`, then lets the holder read again and end.
// Returns false, with `error` set, when the process cannot be started or does
// not report both reads.
bool WhileHeldByAnotherProcess(HoldAs as, const std::string& app_key,
                               const std::function<void()>& while_held, HeldReads* reads,
                               std::string* error);

// Whether this system replaces a store in one step even while another handle
// reads it, so that a reader never finds the name missing. Where it does not
// (Windows without the rename with POSIX semantics, Wine among them), a store
// being read is replaced in two steps. Tried on files of its own beside the
// store at `store_path`.
bool ReplacesInOneStepWhileRead(const std::string& store_path);

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_APP_HEARTBEAT_DURABILITY_PLATFORM_H_
