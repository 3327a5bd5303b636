#include "firebase/app/scheduler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/callback.h"
#include "gtest/gtest.h"

namespace firebase {
namespace scheduler {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Upper bound that only catches a hang or a missed wake-up.
constexpr milliseconds kHang(10000);

// Names of the runs, in the order the worker made them.
class RunLog {
 public:
  std::function<void()> Recorder(std::string name) {
    return [this, name] { Add(name); };
  }
  void Add(const std::string& name) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      runs_.push_back(name);
    }
    changed_.notify_all();
  }
  // Waits until at least `count` runs are logged; false after kHang.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, kHang, [&] { return runs_.size() >= count; });
  }
  std::vector<std::string> Runs() {
    std::lock_guard<std::mutex> hold(lock_);
    return runs_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> runs_;
};

using Runs = std::vector<std::string>;

TEST(SchedulerTest, RequestsDueTogetherRunInTheOrderScheduled) {
  RunLog log;
  Scheduler scheduler;
  scheduler.Schedule(log.Recorder("a"));
  scheduler.Schedule(log.Recorder("b"));
  scheduler.Schedule(log.Recorder("c"));
  ASSERT_TRUE(log.WaitFor(3));
  EXPECT_EQ(log.Runs(), (Runs{"a", "b", "c"}));
}

TEST(SchedulerTest, LaterDueTimeRunsLaterWhateverTheSchedulingOrder) {
  RunLog log;
  Scheduler scheduler;
  scheduler.Schedule(log.Recorder("delayed"), 500);
  scheduler.Schedule(log.Recorder("now"), 0);
  ASSERT_TRUE(log.WaitFor(2));
  EXPECT_EQ(log.Runs(), (Runs{"now", "delayed"}));
}

TEST(SchedulerTest, RunsOnlyOnceWithoutRepeatInterval) {
  RunLog log;
  Scheduler scheduler;
  RequestStatusHandle handle = scheduler.Schedule(log.Recorder("once"));
  EXPECT_FALSE(handle.IsRepeating());
  ASSERT_TRUE(log.WaitFor(1));
  // A later marker runs only after the worker is past any second run.
  scheduler.Schedule(log.Recorder("marker"), 150);
  ASSERT_TRUE(log.WaitFor(2));
  EXPECT_EQ(log.Runs(), (Runs{"once", "marker"}));
  EXPECT_TRUE(handle.IsTriggered());
}

// The next due time of a repeating request counts from the start of the pass
// that ran it. The slow run schedules a competitor due 200 ms after its start:
// counted from the pass, the repeat (due at +100) comes first; counted from
// the run's end (+400) the competitor would.
TEST(SchedulerTest, RepeatIsDueOneIntervalAfterThePassStarted) {
  RunLog log;
  Scheduler scheduler;
  std::atomic<int> runs{0};
  RequestStatusHandle repeating = scheduler.Schedule(
      [&] {
        int run = ++runs;
        if (run == 1) scheduler.Schedule(log.Recorder("competitor"), 200);
        if (run <= 2) std::this_thread::sleep_for(milliseconds(300));
        log.Add("repeat " + std::to_string(run));
      },
      0, 100);
  EXPECT_TRUE(repeating.IsRepeating());
  ASSERT_TRUE(log.WaitFor(4));
  repeating.Cancel();
  Runs runs_seen = log.Runs();
  runs_seen.resize(3);
  EXPECT_EQ(runs_seen, (Runs{"repeat 1", "repeat 2", "competitor"}));
}

TEST(SchedulerTest, CancelledRequestNeverRunsAndRepeatsStop) {
  RunLog log;
  Scheduler scheduler;
  RequestStatusHandle later = scheduler.Schedule(log.Recorder("cancelled"), 100);
  later.Cancel();
  RequestStatusHandle repeating = scheduler.Schedule(log.Recorder("tick"), 0, 10);
  ASSERT_TRUE(log.WaitFor(2));
  repeating.Cancel();  // waits for a run in progress, so none follows
  size_t ticks = log.Runs().size();
  scheduler.Schedule(log.Recorder("marker"), 200);
  ASSERT_TRUE(log.WaitFor(ticks + 1));
  Runs runs = log.Runs();
  EXPECT_EQ(runs.size(), ticks + 1);
  EXPECT_EQ(runs.back(), "marker");
  for (size_t i = 0; i < ticks; ++i) EXPECT_EQ(runs[i], "tick");
  EXPECT_FALSE(later.IsTriggered());
}

TEST(SchedulerTest, CallbacksMayScheduleMoreWork) {
  RunLog log;
  Scheduler scheduler;
  scheduler.Schedule([&] {
    log.Add("outer");
    scheduler.Schedule(log.Recorder("inner"));
  });
  ASSERT_TRUE(log.WaitFor(2));
  EXPECT_EQ(log.Runs(), (Runs{"outer", "inner"}));
}

TEST(SchedulerTest, CallbacksNeverOverlapAndKeepEachCallersOrder) {
  constexpr int kThreads = 4;
  constexpr int kRequests = 50;
  RunLog log;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  {
    Scheduler scheduler;
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
      callers.emplace_back([&, t] {
        for (int i = 0; i < kRequests; ++i) {
          scheduler.Schedule([&, t, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            log.Add(std::to_string(t) + ":" + std::to_string(i));
            running.fetch_sub(1);
          });
        }
      });
    }
    for (auto& caller : callers) caller.join();
    ASSERT_TRUE(log.WaitFor(kThreads * kRequests));
  }
  EXPECT_FALSE(overlapped);
  int next[kThreads] = {};
  for (const std::string& run : log.Runs()) {
    int t = run[0] - '0';
    EXPECT_EQ(run, std::to_string(t) + ":" + std::to_string(next[t]++));
  }
}

TEST(SchedulerTest, DestructionDiscardsFarFutureRequestsPromptly) {
  std::atomic<bool> ran{false};
  auto start = Clock::now();
  {
    Scheduler scheduler;
    scheduler.Schedule([&] { ran = true; }, 10000);
    std::this_thread::sleep_for(milliseconds(20));  // let the worker sleep
  }
  EXPECT_LT(Clock::now() - start, milliseconds(5000));
  EXPECT_FALSE(ran);
}

TEST(SchedulerTest, UnusedSchedulerIsDestroyedAtOnce) {
  auto start = Clock::now();
  { Scheduler scheduler; }
  EXPECT_LT(Clock::now() - start, kHang);
}

TEST(SchedulerTest, RequestsAlreadyDueStillRunDuringDestruction) {
  RunLog log;
  std::mutex gate;
  gate.lock();  // the first callback holds the worker until destruction began
  std::atomic<bool> far_ran{false};
  auto scheduler = std::make_unique<Scheduler>();
  scheduler->Schedule([&] {
    log.Add("blocker");
    std::lock_guard<std::mutex> wait_for_gate(gate);
  });
  scheduler->Schedule(log.Recorder("due"));
  scheduler->Schedule([&] { far_ran = true; }, 10000);
  ASSERT_TRUE(log.WaitFor(1));

  std::thread destroyer([&] { scheduler.reset(); });
  std::this_thread::sleep_for(milliseconds(50));  // destruction is under way
  gate.unlock();
  destroyer.join();
  EXPECT_EQ(log.Runs(), (Runs{"blocker", "due"}));
  EXPECT_FALSE(far_ran);
}

// Makes the worker wait inside a callback until the test lets it go on.
class Gate {
 public:
  // Called from the callback: tells the test the worker is held, then waits.
  void HoldWorker() {
    std::unique_lock<std::mutex> hold(lock_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(hold, [&] { return open_; });
  }
  // False after kHang when the worker never got there.
  bool WaitUntilWorkerHeld() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, kHang, [&] { return held_; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      open_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool held_ = false;
  bool open_ = false;
};

// Waits until the destruction of `scheduler`, begun on another thread while
// its worker is held in a callback, refuses new work: a request scheduled
// from then on is freed at once, unrun. Until then each probe is queued far
// in the future (it never runs; the destructor frees it). False after kHang.
bool WaitUntilDestructionRefusesWork(Scheduler& scheduler) {
  const auto deadline = Clock::now() + kHang;
  while (Clock::now() < deadline) {
    auto probe = std::make_shared<int>(0);
    scheduler.Schedule([probe] { ++*probe; }, 60000);
    if (probe.use_count() == 1) return *probe == 0;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return false;
}

// A callback that schedules its successor each time must not keep the
// destructor going: once destruction has begun, the chain's next request is
// freed unrun, whichever thread schedules it.
TEST(SchedulerTest, SelfSchedulingChainEndsWhenDestructionBegins) {
  // Far more links than the chain makes before destruction; without the
  // refusal the destructor would wait for all of them.
  constexpr int kChainLength = 100000;
  Gate gate;
  std::atomic<int> runs{0};
  auto scheduler = std::make_unique<Scheduler>();
  Scheduler* const running = scheduler.get();
  std::function<void()> link = [&] {
    const int run = ++runs;
    if (run == 3) gate.HoldWorker();
    if (run < kChainLength) running->Schedule(link);
  };
  running->Schedule(link);
  ASSERT_TRUE(gate.WaitUntilWorkerHeld());

  std::thread destroyer([&] { scheduler.reset(); });
  EXPECT_TRUE(WaitUntilDestructionRefusesWork(*running));
  gate.Open();  // the held link now schedules its successor
  destroyer.join();
  EXPECT_EQ(runs, 3) << "links run after destruction began";
}

// Destruction waits only for what was due when it began: a request that
// falls due while an earlier callback still runs is discarded.
TEST(SchedulerTest, RequestFallingDueDuringDestructionIsDiscarded) {
  constexpr milliseconds kDelay(1000);
  Gate gate;
  RunLog log;
  auto scheduler = std::make_unique<Scheduler>();
  Scheduler* const running = scheduler.get();
  running->Schedule([&] { gate.HoldWorker(); });
  ASSERT_TRUE(gate.WaitUntilWorkerHeld());
  const auto scheduled = Clock::now();
  running->Schedule(log.Recorder("due later"), kDelay.count());

  std::thread destroyer([&] { scheduler.reset(); });
  EXPECT_TRUE(WaitUntilDestructionRefusesWork(*running));
  // The margin covers the coarse ticks of the scheduler's clock.
  if (Clock::now() - scheduled >= kDelay - milliseconds(100)) {
    // The request may have been due when destruction began: nothing to check.
    gate.Open();
    destroyer.join();
    GTEST_SKIP() << "destruction began only after the request fell due";
  }
  std::this_thread::sleep_until(scheduled + kDelay + milliseconds(100));
  gate.Open();
  destroyer.join();
  EXPECT_EQ(log.Runs(), Runs{});
}

// Delays beyond the 32-bit wait range must neither wrap to a short wait nor
// wrap the due time around the clock.
TEST(SchedulerTest, DelaysBeyondTheWaitRangeNeverFireEarly) {
  RunLog log;
  Scheduler scheduler;
  scheduler.Schedule(log.Recorder("2^32 - 1"), 0xFFFFFFFFull);
  scheduler.Schedule(log.Recorder("2^32"), 0x100000000ull);
  scheduler.Schedule(log.Recorder("2^32 + 50"), 0x100000032ull);
  scheduler.Schedule(log.Recorder("max"), UINT64_MAX);
  scheduler.Schedule(log.Recorder("repeats never"), 0, UINT64_MAX);
  scheduler.Schedule(log.Recorder("marker"), 300);
  ASSERT_TRUE(log.WaitFor(2));
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(log.Runs(), (Runs{"repeats never", "marker"}));
}

TEST(CallbackTest, StdFunctionCallbackRunsItsCopyAndEmptyOneThrows) {
  int calls = 0;
  std::function<void()> function = [&] { ++calls; };
  callback::CallbackStdFunction wrapped(function);
  function = nullptr;
  wrapped.Run();
  wrapped.Run();
  EXPECT_EQ(calls, 2);

  callback::CallbackStdFunction empty{std::function<void()>()};
  EXPECT_THROW(empty.Run(), std::bad_function_call);
}

}  // namespace
}  // namespace scheduler
}  // namespace firebase
