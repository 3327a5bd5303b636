#include "firebase/app/mutex.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "gtest/gtest.h"

namespace firebase {
namespace {

using std::chrono::milliseconds;

// Long enough for a thread that should be blocked to have got through if the
// lock were broken; only ever waited out, never a pass condition on its own.
constexpr milliseconds kSettle(50);

// With `mutex` held once by this thread: another thread's Acquire waits until
// this thread releases it, then gets through.
void ExpectOthersWaitForTheRelease(Mutex& mutex) {
  std::atomic<bool> other_acquired{false};
  std::thread other([&] {
    mutex.Acquire();
    other_acquired = true;
    mutex.Release();
  });
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(other_acquired);
  mutex.Release();
  other.join();
  EXPECT_TRUE(other_acquired);
}

TEST(MutexTest, RecursiveMutexBlocksOthersUntilTheLastOfNestedReleases) {
  Mutex mutex(MutexMode::Recursive);
  mutex.Acquire();
  mutex.Acquire();
  mutex.Acquire();

  std::atomic<bool> other_acquired{false};
  std::thread other([&] {
    mutex.Acquire();
    other_acquired = true;
    mutex.Release();
  });

  for (int released = 0; released < 3; ++released) {
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(other_acquired) << released << " of 3 releases done";
    mutex.Release();
  }
  other.join();
  EXPECT_TRUE(other_acquired);
}

TEST(MutexTest, NonRecursiveMutexCanBeReleasedByAnotherThread) {
  Mutex mutex(MutexMode::NonRecursive);
  mutex.Acquire();

  std::thread releaser([&] { mutex.Release(); });
  releaser.join();

  std::atomic<bool> third_acquired{false};
  std::thread third([&] {
    mutex.Acquire();
    third_acquired = true;
  });
  third.join();
  EXPECT_TRUE(third_acquired);
  mutex.Release();
}

TEST(MutexTest, NonRecursiveMutexExcludesWhileHeld) {
  Mutex mutex(MutexMode::NonRecursive);
  mutex.Acquire();
  ExpectOthersWaitForTheRelease(mutex);
}

TEST(MutexTest, GuardsKeepACounterConsistentAcrossThreads) {
  for (MutexMode mode : {MutexMode::Recursive, MutexMode::NonRecursive}) {
    Mutex mutex(mode);
    int counter = 0;  // plain on purpose: the sanitizer sees any unguarded access
    auto work = [&] {
      for (int i = 0; i < 2000; ++i) {
        MutexGuard hold(mutex);
        ++counter;
      }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 6000) << "mode " << static_cast<int>(mode);
  }
}

TEST(MutexTest, ReleasingARecursiveMutexFromANonOwnerDoesNotFreeIt) {
  Mutex mutex(MutexMode::Recursive);
  mutex.Acquire();
  std::thread stranger([&] { mutex.Release(); });  // fails quietly
  stranger.join();
  ExpectOthersWaitForTheRelease(mutex);
}

}  // namespace
}  // namespace firebase
