/*
 * Holds ready and delayed tasks behind one mutex and hands them to whichever call runs the queue.
 * Posting stores the task under the lock, then wakes both kinds of sleeper: a thread in
 * WaitForQueuedTask through the condition variable, and the platform's own loop through
 * platform.h. Running moves the due work out first and calls it unlocked.
 */
#include "stand_in_engine/run_loop.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "base/no_destructor.h"
#include "stand_in_engine/platform.h"

namespace stand_in {
namespace {

struct TaskQueue {
  std::mutex mutex;
  std::condition_variable task_posted;
  std::deque<std::function<void()>> tasks;
  // Sorted by due time, so begin() is the next task due; equal times keep the order of posting.
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> delayed;

  // Callers hold `mutex`.
  bool AnyDue(std::chrono::steady_clock::time_point now) const {
    return !tasks.empty() || (!delayed.empty() && delayed.begin()->first <= now);
  }
};

// Process-lifetime singleton: tasks may be posted from other threads while
// the process ends, so it is never destroyed.
TaskQueue& Queue() {
  static base::NoDestructor<TaskQueue> queue;
  return *queue;
}

}  // namespace

void PostTask(std::function<void()> task) {
  TaskQueue& queue = Queue();
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.tasks.push_back(std::move(task));
  }
  queue.task_posted.notify_all();
  WakePlatformThread();
}

void PostDelayedTask(std::chrono::milliseconds delay, std::function<void()> task) {
  TaskQueue& queue = Queue();
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.delayed.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  queue.task_posted.notify_all();
  WakePlatformThreadAfter(delay);
}

size_t RunQueuedTasks() {
  TaskQueue& queue = Queue();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    auto now = std::chrono::steady_clock::now();
    // Delayed tasks that are due enter the batch ahead of the plain ones.
    while (!queue.delayed.empty() && queue.delayed.begin()->first <= now) {
      batch.push_back(std::move(queue.delayed.begin()->second));
      queue.delayed.erase(queue.delayed.begin());
    }
    for (auto& task : queue.tasks) batch.push_back(std::move(task));
    queue.tasks.clear();
  }
  // The lock is released by now: a task that posts another would otherwise deadlock on the mutex.
  for (auto& task : batch) task();
  return batch.size();
}

bool HasQueuedTasks() {
  TaskQueue& queue = Queue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  return queue.AnyDue(std::chrono::steady_clock::now());
}

void WaitForQueuedTask(std::chrono::milliseconds timeout) {
  TaskQueue& queue = Queue();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock<std::mutex> lock(queue.mutex);
  while (!queue.AnyDue(std::chrono::steady_clock::now())) {
    // Sleeps to the earlier of the two times: with a 500 ms timeout and a task due in 200 ms it
    // wakes at 200, and the loop condition then finds that task due.
    auto wake = deadline;
    if (!queue.delayed.empty() && queue.delayed.begin()->first < wake)
      wake = queue.delayed.begin()->first;
    if (queue.task_posted.wait_until(lock, wake) == std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= deadline) {
      return;
    }
  }
}

}  // namespace stand_in
