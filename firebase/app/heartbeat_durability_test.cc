// The heartbeat store survives what can happen to its writer: a process
// killed at any moment of a write leaves a store that verifies and holds a
// whole record (the one before or one written after); a store that another
// process holds open for reading, sharing it as the program does, is still
// replaced; two writers of one store at once both succeed; and a write that
// is refused (a read-only folder, a full disk, a store another program holds
// without sharing it) leaves the store as it was and says so in the log.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/heartbeat_durability_platform.h"
#include "firebase/app/heartbeat_storage.h"
#include "firebase/app/heartbeat_store_generated.h"
#include "firebase/app/heartbeat_test_support.h"
#include "firebase/app/heartbeat_write_blockers.h"
#include "firebase/app/platform_utils.h"
#include "firebase/app/shared_file.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace firebase {
namespace heartbeat {

// Failures show records as text, not bytes.
void PrintTo(const StoredHeartbeats& record, std::ostream* out) {
  *out << "{last_logged_date: \"" << record.last_logged_date << "\", " << record.heartbeats.size()
       << " user agents";
  for (const auto& [user_agent, dates] : record.heartbeats) {
    *out << ", " << user_agent << ": " << dates.size() << " dates";
  }
  *out << "}";
}

namespace testing_support {

void RunWriterLoop(const std::string& app_key, const std::function<void()>& started) {
  const std::vector<StoredHeartbeats> records = WriterRecords();
  HeartbeatStorage storage(app_key, nullptr);
  StoredHeartbeats current;
  storage.ReadHeartbeats(&current);
  // Carry on after the record in place, so that every round moves the store on.
  std::size_t next = static_cast<std::size_t>(std::find(records.begin(), records.end(), current) -
                                              records.begin());
  started();
  for (;;) {
    next = (next + 1) % records.size();
    storage.WriteHeartbeats(records[next]);
  }
}

namespace {

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

// From the start of `file` to its end.
std::string ReadToEnd(std::FILE* file) {
  std::rewind(file);
  std::string bytes;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  return bytes;
}

}  // namespace

int RunHolder(HoldAs as, const std::string& app_key, std::FILE* from_test, std::FILE* to_test) {
  const std::string path = HeartbeatStorage(app_key, nullptr).path();
  SharedFile file(as == HoldAs::kProgram ? OpenSharedFile(path, SharedFileMode::kRead).release()
                                         : OpenAsOtherProgram(path));
  if (!file) return 2;
  std::fprintf(to_test, "%s\n", ToHex(ReadToEnd(file.get())).c_str());
  std::fflush(to_test);
  while (std::fgetc(from_test) != EOF) {
  }
  std::fprintf(to_test, "%s\n", ToHex(ReadToEnd(file.get())).c_str());
  return std::fflush(to_test) == 0 && !std::ferror(file.get()) ? 0 : 3;
}

namespace {

using testing::Contains;
using testing::Each;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

namespace fs = std::filesystem;

class HeartbeatDurabilityTest : public testing_support::StorageTest {
 protected:
  // A blocker that failed to undo itself in an earlier, crashed run must not
  // spoil this one.
  static void SetUpTestSuite() {
    const std::string folder = AppDataDir("firebase-heartbeat", nullptr);
    if (folder.empty()) return;
    for (const WriteBlocker& blocker : WriteBlockers()) blocker.unblock(folder + "/heartbeats-");
  }

  // Names of the entries beside the store at `path` that are no store's nor
  // a store's temporary file (all of those begin with "heartbeats-").
  static std::vector<std::string> NotStoreFiles(const std::string& path) {
    std::vector<std::string> names;
    const fs::path folder = fs::u8path(path).parent_path();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().u8string();
      if (name.rfind("heartbeats-", 0) != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Removes the temporary files beside the store at `path`; returns how many.
  static int RemoveTemporaryFiles(const std::string& path) {
    const std::vector<std::string> found = TemporaryFilesOf(path);
    for (const std::string& temporary : found) fs::remove(fs::u8path(temporary));
    return static_cast<int>(found.size());
  }
};

bool Verifies(const std::string& bytes) {
  flatbuffers::Verifier verifier(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return VerifyHeartbeatStoreRootBuffer(verifier);
}

TEST_F(HeartbeatDurabilityTest, AWriterKilledAtAnyMomentLeavesAWholeRecord) {
  const std::vector<StoredHeartbeats> records = WriterRecords();
  const std::string app_key = UniqueAppKey("killed");
  HeartbeatStorage storage = MakeStorage(app_key);

  // The kills are spread over the first few writes of each writer.
  constexpr int kTimedWrites = 8;
  const auto start = std::chrono::steady_clock::now();
  for (int i = kTimedWrites - 1; i >= 0; --i) ASSERT_TRUE(storage.WriteHeartbeats(records[i]));
  const auto write_time = std::chrono::duration_cast<std::chrono::microseconds>(
      (std::chrono::steady_clock::now() - start) / kTimedWrites);
  std::uniform_int_distribution<long long> spread(0,
                                                  std::max<long long>(4 * write_time.count(), 1));
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  int interrupted = 0;
  int moved_on = 0;
  StoredHeartbeats before = records[0];
  for (int round = 0; round < kWriterRounds; ++round) {
    const std::chrono::microseconds delay(spread(random));
    RemoveTemporaryFiles(storage.path());  // so that one found later is this writer's
    std::string error;
    ASSERT_TRUE(KillWriterAfter(app_key, delay, &error)) << error;
    const std::string where = "round " + std::to_string(round) + ", killed after " +
                              std::to_string(delay.count()) + " us";

    // Killed between creating the new content and moving it into place.
    if (RemoveTemporaryFiles(storage.path()) > 0) ++interrupted;
    ASSERT_TRUE(Verifies(ReadWholeFile(storage.path()))) << where << ": the store does not verify";
    StoredHeartbeats after;
    ASSERT_TRUE(storage.ReadHeartbeats(&after)) << where;
    ASSERT_THAT(records, Contains(after)) << where << ": the store holds no record of the writer's";
    if (!(after == before)) ++moved_on;
    before = after;
  }
  std::cout << interrupted << " of " << kWriterRounds << " writers were killed during a write; "
            << moved_on << " had replaced the record first\n";
  // Writers that never got a record in would have shown nothing.
  EXPECT_GT(moved_on, 0);
  EXPECT_THAT(logger_.TakeMessages(), SizeIs(0));
}

TEST_F(HeartbeatDurabilityTest, AStoreHeldOpenByAnotherProcessIsStillReplaced) {
  const std::vector<StoredHeartbeats> records = WriterRecords();
  const struct {
    HoldAs as;
    const char* name;
  } holders[] = {
      {HoldAs::kProgram, "another copy of the program reading the store"},
      {HoldAs::kOtherProgram, "another program sharing reading, writing and deleting"},
  };
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.name);
    const std::string app_key = UniqueAppKey("held");
    HeartbeatStorage storage = MakeStorage(app_key);
    ASSERT_TRUE(storage.WriteHeartbeats(records[1]));
    const std::string before = ReadWholeFile(storage.path());

    bool written = false;
    HeldReads reads;
    std::string error;
    ASSERT_TRUE(WhileHeldByAnotherProcess(
        holder.as, app_key, [&] { written = storage.WriteHeartbeats(records[2]); }, &reads, &error))
        << error;
    EXPECT_TRUE(written);
    EXPECT_THAT(logger_.TakeMessages(), IsEmpty());
    StoredHeartbeats read;
    ASSERT_TRUE(storage.ReadHeartbeats(&read));
    EXPECT_EQ(read, records[2]);
    // The holder's stream goes on reading the whole record it opened.
    EXPECT_EQ(reads.on_opening, ToHex(before));
    EXPECT_EQ(reads.afterwards, ToHex(before));
    EXPECT_THAT(TemporaryFilesOf(storage.path()), IsEmpty());
  }
}

// Two apps whose keys sanitise to one file name write one store from two
// threads; a third reads it meanwhile. Every write succeeds, every read finds
// one whole record of the writers', and nothing is left in the folder.
TEST_F(HeartbeatDurabilityTest, TwoWritersAndAReaderOfOneStoreAtOnce) {
  const std::vector<StoredHeartbeats> records = WriterRecords();
  const std::string app_key = UniqueAppKey("shared");
  const HeartbeatStorage first = MakeStorage(app_key);
  const HeartbeatStorage second = MakeStorage(app_key);
  const HeartbeatStorage reader = MakeStorage(app_key);
  ASSERT_TRUE(first.WriteHeartbeats(records[0]));
  const std::vector<std::string> others_before = NotStoreFiles(first.path());

  constexpr int kWrites = 100;
  std::atomic<int> failed_writes{0};
  std::atomic<int> writers_left{2};
  const auto write = [&](const HeartbeatStorage& storage, std::size_t offset) {
    for (int i = 0; i < kWrites; ++i) {
      if (!storage.WriteHeartbeats(records[(offset + i) % records.size()])) ++failed_writes;
    }
    --writers_left;
  };
  int reads = 0;
  int failed_reads = 0;
  std::vector<StoredHeartbeats> foreign;
  std::thread one(write, std::cref(first), 1);
  std::thread two(write, std::cref(second), 4);
  while (writers_left > 0) {
    StoredHeartbeats read;
    ++reads;
    if (!reader.ReadHeartbeats(&read)) {
      ++failed_reads;
    } else if (std::find(records.begin(), records.end(), read) == records.end()) {
      foreign.push_back(read);
    }
  }
  one.join();
  two.join();

  EXPECT_EQ(failed_writes, 0) << "of " << 2 * kWrites << " writes";
  EXPECT_THAT(foreign, IsEmpty()) << "of " << reads << " reads";
  const std::vector<std::string> messages = logger_.TakeMessages();
  if (ReplacesInOneStepWhileRead(first.path())) {
    EXPECT_EQ(failed_reads, 0) << "of " << reads << " reads";
    EXPECT_THAT(messages, IsEmpty());
  } else {
    // Replaced in two steps while it was read, the store is missing for a
    // moment; a reader then fails to open it, and that is all.
    std::cout << failed_reads << " of " << reads
              << " reads found no store while it was replaced in two steps\n";
    EXPECT_THAT(messages, Each(EndsWith("' for reading.")));
  }
  StoredHeartbeats last;
  ASSERT_TRUE(reader.ReadHeartbeats(&last));
  EXPECT_THAT(records, Contains(last));
  EXPECT_THAT(TemporaryFilesOf(first.path()), IsEmpty());
  EXPECT_EQ(NotStoreFiles(first.path()), others_before);
}

TEST_F(HeartbeatDurabilityTest, ARefusedWriteLeavesTheStoreAsItWasAndIsLogged) {
  const std::vector<StoredHeartbeats> records = WriterRecords();
  int tried = 0;
  for (const WriteBlocker& blocker : WriteBlockers()) {
    SCOPED_TRACE(blocker.name);
    HeartbeatStorage storage = MakeStorage(UniqueAppKey("refused"));
    ASSERT_TRUE(storage.WriteHeartbeats(records[1]));
    const std::string stored = ReadWholeFile(storage.path());
    if (!blocker.block(storage.path())) {
      std::cout << "not tried here: " << blocker.name << "\n";
      continue;
    }
    ++tried;
    const bool written = storage.WriteHeartbeats(records[2]);
    const std::vector<std::string> messages = logger_.TakeMessages();
    blocker.unblock(storage.path());

    EXPECT_FALSE(written);
    ASSERT_THAT(messages, SizeIs(1));
    EXPECT_THAT(messages[0], StartsWith("ERROR: "));
    EXPECT_THAT(messages[0], HasSubstr(storage.path()));
    EXPECT_EQ(ReadWholeFile(storage.path()), stored);
    StoredHeartbeats read;
    ASSERT_TRUE(storage.ReadHeartbeats(&read));
    EXPECT_EQ(read, records[1]);
    EXPECT_THAT(TemporaryFilesOf(storage.path()), IsEmpty())
        << "the refused content was left behind";

    // Once writes are possible again, the store takes the next one.
    EXPECT_TRUE(storage.WriteHeartbeats(records[2]));
    ASSERT_TRUE(storage.ReadHeartbeats(&read));
    EXPECT_EQ(read, records[2]);
  }
  if (tried == 0) GTEST_SKIP() << "no way to refuse writes on this platform and account";
}

}  // namespace
}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase
