#include "stand_in_engine/run_loop.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "stand_in_engine/platform.h"

namespace stand_in {
namespace {

struct TaskQueue {
  std::mutex mutex;
  std::condition_variable task_posted;
  std::deque<std::function<void()>> tasks;
};

// Process-lifetime singleton: tasks may be posted from other threads while
// the process ends, so it is never destroyed.
TaskQueue& Queue() {
  static TaskQueue* queue = new TaskQueue;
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

size_t RunQueuedTasks() {
  TaskQueue& queue = Queue();
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    batch.swap(queue.tasks);
  }
  for (auto& task : batch) task();
  return batch.size();
}

bool HasQueuedTasks() {
  TaskQueue& queue = Queue();
  std::lock_guard<std::mutex> lock(queue.mutex);
  return !queue.tasks.empty();
}

void WaitForQueuedTask(std::chrono::milliseconds timeout) {
  TaskQueue& queue = Queue();
  std::unique_lock<std::mutex> lock(queue.mutex);
  queue.task_posted.wait_for(lock, timeout, [&] { return !queue.tasks.empty(); });
}

}  // namespace stand_in
