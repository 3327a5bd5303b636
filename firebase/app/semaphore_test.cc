/*
 * Checks the semaphore's counting on one thread first, then its wake-ups with posts and waits on
 * different threads. Final TryWait calls show that no count is left over. Threads capture the
 * semaphore by reference, so each test joins them before it goes out of scope.
 */
#include "firebase/app/semaphore.h"

#include <chrono>
#include <thread>

#include "gtest/gtest.h"

namespace firebase {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

milliseconds ElapsedSince(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// Upper bounds only catch a hang or a missed wake-up.
constexpr milliseconds kHang(5000);

TEST(SemaphoreTest, TryWaitOnZeroFailsWithoutWaiting) {
  Semaphore semaphore(0);
  EXPECT_FALSE(semaphore.TryWait());
  EXPECT_FALSE(semaphore.TimedWait(0));
}

TEST(SemaphoreTest, TryWaitTakesExactlyTheCountsPosted) {
  Semaphore semaphore(0);
  semaphore.Post();
  semaphore.Post();
  semaphore.Post();
  int taken = 0;
  while (semaphore.TryWait()) ++taken;
  EXPECT_EQ(taken, 3);
  EXPECT_FALSE(semaphore.TryWait());
}

TEST(SemaphoreTest, InitialCountIsAvailable) {
  Semaphore semaphore(2);
  auto start = Clock::now();
  // Of the two initial counts this takes one without needing a post, the next TryWait takes the
  // other, and the third attempt finds zero.
  EXPECT_TRUE(semaphore.TimedWait(200));
  EXPECT_LT(ElapsedSince(start), kHang);
  EXPECT_TRUE(semaphore.TryWait()) << "one count left";
  EXPECT_FALSE(semaphore.TryWait());
}

TEST(SemaphoreTest, TimedWaitWithoutPostTimesOut) {
  Semaphore semaphore(0);
  auto start = Clock::now();
  EXPECT_FALSE(semaphore.TimedWait(200));
  // Well below 200 ms would mean the time-out was not honoured at all.
  EXPECT_GE(ElapsedSince(start), milliseconds(150));
}

TEST(SemaphoreTest, PostDuringTimedWaitWakesTheWaiter) {
  Semaphore semaphore(0);
  std::thread poster([&] {
    std::this_thread::sleep_for(milliseconds(100));
    semaphore.Post();
  });
  // The post is due about 100 ms into this 200 ms wait, so it normally arrives while the waiter is
  // blocked.
  EXPECT_TRUE(semaphore.TimedWait(200));
  poster.join();
  EXPECT_FALSE(semaphore.TryWait()) << "the post was taken by the wait";
}

TEST(SemaphoreTest, PostWakesUnboundedWaits) {
  Semaphore semaphore(0);
  std::thread poster([&] {
    std::this_thread::sleep_for(milliseconds(50));
    semaphore.Post();
    std::this_thread::sleep_for(milliseconds(50));
    semaphore.Post();
  });
  auto start = Clock::now();
  semaphore.Wait();
  // Wait uses up one post and this call the other, due about 50 ms later.
  EXPECT_TRUE(semaphore.TimedWait(Semaphore::kInfinite));
  EXPECT_LT(ElapsedSince(start), kHang);
  poster.join();
}

TEST(SemaphoreTest, EveryPostReleasesOneOfManyWaiters) {
  Semaphore semaphore(0);
  std::thread waiters[4];
  for (auto& waiter : waiters) waiter = std::thread([&] { semaphore.Wait(); });
  // A post may come before its waiter reaches Wait; the count keeps it, so either order works. A
  // lost post would leave a join below hanging.
  for (int i = 0; i < 4; ++i) semaphore.Post();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_FALSE(semaphore.TryWait());
}

}  // namespace
}  // namespace firebase
