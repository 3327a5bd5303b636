/*
 * Tests the daily heartbeat logic against a real store on disk. A fake date provider sets the day,
 * and a second HeartbeatStorage on the same key prepares and inspects what the controller writes.
 * All tests but the last run steps on the test's own thread through the peer, so each result can
 * be checked at once. The last one goes through the scheduler and relies on the controller's
 * destructor to wait for the step.
 */
#include "firebase/app/heartbeat_controller.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/app.h"
#include "firebase/app/date_provider.h"
#include "firebase/app/heartbeat_controller_test_peer.h"
#include "firebase/app/heartbeat_storage.h"
#include "firebase/app/heartbeat_test_support.h"
#include "firebase/app/heartbeat_write_blockers.h"
#include "firebase/app/shared_file.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace firebase {
namespace heartbeat {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using Peer = HeartbeatControllerTestPeer;
using testing_support::ReadWholeFile;
using testing_support::RecordingLogger;
using testing_support::RemoveStoreFiles;
using testing_support::UniqueAppKey;
using testing_support::WriteBlocker;
using testing_support::WriteBlockers;
using testing_support::WriteWholeFile;

// A settable "today" that remembers which thread asked last.
class FakeDateProvider final : public DateProvider {
 public:
  explicit FakeDateProvider(std::string today) : today_(std::move(today)) {}

  // The worker may call this while the test thread uses the other methods, hence the lock. Being
  // const, it can record the caller only because the members are mutable.
  std::string GetDate() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    caller_ = std::this_thread::get_id();
    return today_;
  }
  void set_today(std::string today) {
    std::lock_guard<std::mutex> lock(mutex_);
    today_ = std::move(today);
  }
  std::thread::id caller() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return caller_;
  }

 private:
  mutable std::mutex mutex_;
  std::string today_;
  mutable std::thread::id caller_;
};

class HeartbeatControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The user agent is process-wide; each test starts from a known one.
    App::RegisterLibrary("corvane-heartbeat-test", "1");
    key_ = UniqueAppKey("controller");
    // Shares logger_ with the controllers, so TakeMessages can also return messages caused by the
    // test's own reads and writes.
    store_ = std::make_unique<HeartbeatStorage>(key_, &logger_);
  }
  void TearDown() override { RemoveStoreFiles(store_->path()); }

  // The controller can be neither copied nor moved; returning the temporary directly builds it in
  // the caller's variable.
  HeartbeatController MakeController() { return HeartbeatController(key_, &logger_, dates_); }

  StoredHeartbeats Stored() {
    StoredHeartbeats stored;
    // A failed read marks the test as failed but does not stop it, so the caller still gets a
    // record back.
    EXPECT_TRUE(store_->ReadHeartbeats(&stored));
    return stored;
  }

  RecordingLogger logger_;
  FakeDateProvider dates_{"2024-03-01"};
  std::string key_;
  // A second view of the controller's store, to prepare and inspect it.
  std::unique_ptr<HeartbeatStorage> store_;
};

TEST_F(HeartbeatControllerTest, OneDatePerDayAcrossRestarts) {
  const std::string agent = App::GetUserAgent();
  {
    HeartbeatController controller = MakeController();
    Peer::LogHeartbeatStep(controller);
    // Stopped by the controller's cached date, before the store is read.
    Peer::LogHeartbeatStep(controller);
  }
  {
    HeartbeatController restarted = MakeController();  // a second run, same day
    // The new controller has an empty cache, so here it is the date in the store that prevents a
    // second entry.
    Peer::LogHeartbeatStep(restarted);
  }
  const StoredHeartbeats stored = Stored();
  EXPECT_EQ(stored.last_logged_date, "2024-03-01");
  EXPECT_EQ(stored.heartbeats.size(), 1u);
  EXPECT_THAT(stored.heartbeats.at(agent), ElementsAre("2024-03-01"));
  EXPECT_THAT(logger_.TakeMessages(), IsEmpty());
}

TEST_F(HeartbeatControllerTest, KeepsTheThirtyMostRecentDates) {
  HeartbeatController controller = MakeController();
  std::vector<std::string> days;
  // One day more than kMaxDatesPerUserAgent: the 31st step pushes the list to 31 and drops
  // 2024-01-01, leaving January 2 to 31.
  for (int day = 0; day < 31; ++day) {
    days.push_back(UtcDateFromSeconds(1704067200 + day * 86400));  // from 2024-01-01
    dates_.set_today(days.back());
    Peer::LogHeartbeatStep(controller);
  }
  const StoredHeartbeats stored = Stored();
  EXPECT_EQ(stored.last_logged_date, "2024-01-31");
  EXPECT_THAT(stored.heartbeats.at(App::GetUserAgent()),
              ElementsAreArray(days.begin() + 1, days.end()));
}

TEST_F(HeartbeatControllerTest, ClockSetBackWritesNothingAndCachesTheStoredDate) {
  StoredHeartbeats later;
  later.last_logged_date = "2024-05-01";
  later.heartbeats["older/agent"] = {"2024-05-01"};
  ASSERT_TRUE(store_->WriteHeartbeats(later));
  const std::string bytes = ReadWholeFile(store_->path());

  // The fake clock stands at 2024-03-01, two months before the stored date, so the step must leave
  // the file byte for byte the same.
  HeartbeatController controller = MakeController();
  Peer::LogHeartbeatStep(controller);
  EXPECT_EQ(ReadWholeFile(store_->path()), bytes);

  // The stored date is now cached: even with the store emptied, a day before
  // it is not recorded, while the day after it is.
  ASSERT_TRUE(store_->WriteHeartbeats(StoredHeartbeats{}));
  // Later than the clock's first date but earlier than the stored one. Against an emptied store,
  // only a cached 2024-05-01 can make the step refuse it.
  dates_.set_today("2024-04-30");
  Peer::LogHeartbeatStep(controller);
  EXPECT_EQ(Stored(), StoredHeartbeats{});
  dates_.set_today("2024-05-02");
  Peer::LogHeartbeatStep(controller);
  EXPECT_EQ(Stored().last_logged_date, "2024-05-02");
}

TEST_F(HeartbeatControllerTest, OnlyTheFirstUserAgentOfTheDayIsRecorded) {
  const std::string first = App::GetUserAgent();
  {
    HeartbeatController controller = MakeController();
    Peer::LogHeartbeatStep(controller);
  }
  // Registering the same library with another version changes the user agent; the ASSERT_NE below
  // makes sure the test really has two.
  App::RegisterLibrary("corvane-heartbeat-test", "2");
  const std::string second = App::GetUserAgent();
  ASSERT_NE(first, second);
  // A fresh controller has nothing cached, so it reads the store and finds the day already taken
  // by the first agent.
  HeartbeatController restarted = MakeController();
  Peer::LogHeartbeatStep(restarted);
  EXPECT_EQ(Stored().heartbeats.count(second), 0u);

  dates_.set_today("2024-03-02");
  Peer::LogHeartbeatStep(restarted);
  const StoredHeartbeats stored = Stored();
  EXPECT_THAT(stored.heartbeats.at(first), ElementsAre("2024-03-01"));
  EXPECT_THAT(stored.heartbeats.at(second), ElementsAre("2024-03-02"));
}

TEST_F(HeartbeatControllerTest, UnreadableStoreIsLeftAlone) {
  // One byte over the limit is enough for the read to fail. The step then returns before writing,
  // so the file keeps its contents.
  const std::string oversized(kMaxWholeFileSize + 1, '\0');
  WriteWholeFile(store_->path(), oversized);
  HeartbeatController controller = MakeController();
  Peer::LogHeartbeatStep(controller);
  EXPECT_EQ(ReadWholeFile(store_->path()), oversized);
  EXPECT_THAT(logger_.TakeMessages(),
              ElementsAre("ERROR: '" + store_->path() + "' is too large to read."));
}

TEST_F(HeartbeatControllerTest, DamagedStoreIsReplacedByTodayAlone) {
  WriteWholeFile(store_->path(), "not a heartbeat store at all");
  HeartbeatController controller = MakeController();
  // Unlike an oversized file, damaged content does not make the read fail: the step goes on with
  // an empty record and overwrites the file.
  Peer::LogHeartbeatStep(controller);
  StoredHeartbeats expected;
  expected.last_logged_date = "2024-03-01";
  expected.heartbeats[App::GetUserAgent()] = {"2024-03-01"};
  EXPECT_EQ(Stored(), expected);
}

TEST_F(HeartbeatControllerTest, FailedWriteIsRetriedByTheNextStep) {
  int tried = 0;
  for (const WriteBlocker& blocker : WriteBlockers()) {
    SCOPED_TRACE(blocker.name);
    ASSERT_TRUE(store_->WriteHeartbeats(StoredHeartbeats{}));
    // Created anew for each blocker, so no date cached in an earlier round can stop the step, and
    // before blocking, so that opening the store is not affected.
    HeartbeatController controller = MakeController();
    // A blocker that cannot take effect here is passed over; the test is skipped only if none
    // worked.
    if (!blocker.block(store_->path())) continue;
    ++tried;
    Peer::LogHeartbeatStep(controller);
    // Taken before the store is read again, so the count covers the blocked step and not the check
    // that follows.
    const std::vector<std::string> messages = logger_.TakeMessages();
    blocker.unblock(store_->path());
    EXPECT_EQ(Stored(), StoredHeartbeats{});
    EXPECT_EQ(messages.size(), 1u);

    // Works only because the failed write left last_logged_date_ empty; had the step cached the
    // day before writing, this call would return early.
    Peer::LogHeartbeatStep(controller);  // same day: not taken as already stored
    EXPECT_EQ(Stored().last_logged_date, "2024-03-01");
  }
  if (tried == 0) GTEST_SKIP() << "no way to refuse writes on this platform and account";
}

TEST_F(HeartbeatControllerTest, LogHeartbeatWorksOnTheSchedulerThread) {
  {
    HeartbeatController controller = MakeController();
    controller.LogHeartbeat();
    // Destruction ends the worker only after the due step has run.
  }
  // A default thread id means GetDate was never called. Checking it first keeps the next
  // comparison from passing when no step ran.
  EXPECT_NE(dates_.caller(), std::thread::id());
  EXPECT_NE(dates_.caller(), std::this_thread::get_id());
  EXPECT_EQ(Stored().last_logged_date, "2024-03-01");
}

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
