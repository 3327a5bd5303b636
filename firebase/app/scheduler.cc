#include "firebase/app/scheduler.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "firebase/app/callback.h"
#include "firebase/app/tick_clock.h"

namespace firebase {
namespace scheduler {
namespace {

// The longest single sleep. The wait takes a 32-bit count whose top value
// means "no limit", so a request due further out is looked at again after
// each step of this length until it is due.
constexpr uint64_t kLongestSleepMs = 0xFFFFFFFE;

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

}  // namespace

void RequestStatusHandle::Cancel() {
  MutexGuard hold(status_->status_lock);
  status_->cancelled = true;
}

bool RequestStatusHandle::IsTriggered() const {
  MutexGuard hold(status_->status_lock);
  return status_->triggered;
}

bool RequestStatusHandle::IsRepeating() const { return status_->repeating; }

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
  {
    MutexGuard hold(scheduler_lock_);
    terminating_ = true;
    terminating_since_ms_ = TickCountMs();
  }
  wake_up_.Post();
  // Read without the lock: once terminating_ is set nothing starts a worker,
  // so worker_ no longer changes.
  if (worker_) {
    worker_->join();
    worker_.reset();
  }
  // Requests still queued are freed unrun with the queue.
}

void Scheduler::StartWorker() {
  MutexGuard hold(scheduler_lock_);
  StartWorkerLocked();
}

void Scheduler::StartWorkerLocked() {
  if (!worker_ && !terminating_) worker_ = std::make_unique<std::thread>(WorkerMain, this);
}

RequestStatusHandle Scheduler::Schedule(std::function<void()> function, uint64_t delay_ms,
                                        uint64_t repeat_ms) {
  auto status = std::make_shared<RequestStatusBlock>(repeat_ms != 0);
  RequestPtr request(
      new ScheduledRequest{0, std::make_shared<callback::CallbackStdFunction>(std::move(function)),
                           delay_ms, repeat_ms, 0, status});
  {
    MutexGuard hold(scheduler_lock_);
    // Once destruction has begun nothing more is queued, or a callback that
    // schedules its successor would keep the worker, and so the destructor,
    // going for ever. Such a request is freed below, after the lock is
    // released, since its function object may do anything when destroyed.
    if (!terminating_) {
      StartWorkerLocked();
      request->id = ++next_request_id_;
      PushRequest(std::move(request), TickCountMs(), delay_ms);
      wake_up_.Post();
    }
  }
  return RequestStatusHandle(std::move(status));
}

bool Scheduler::RequestComesAfter(const RequestPtr& a, const RequestPtr& b) {
  if (a->due_ms != b->due_ms) return a->due_ms > b->due_ms;
  return a->id > b->id;
}

void Scheduler::PushRequest(RequestPtr request, uint64_t now_ms, uint64_t delay_ms) {
  request->due_ms = SaturatingAdd(now_ms, delay_ms);
  queue_.push_back(std::move(request));
  std::push_heap(queue_.begin(), queue_.end(), RequestComesAfter);
}

void Scheduler::WorkerMain(Scheduler* scheduler) { scheduler->WorkerLoop(); }

void Scheduler::WorkerLoop() {
  for (;;) {
    RequestPtr due_request;
    uint64_t now_ms = 0;
    uint64_t sleep_ms = 0;
    bool sleep_unbounded = false;
    {
      MutexGuard hold(scheduler_lock_);
      // Read under the lock, so no request queued before this pass looks due
      // later than "now".
      now_ms = TickCountMs();
      // Shutting down ends the loop once nothing is left that was due when
      // destruction began: such a request still runs first, even if the
      // worker was asleep or starting then; later ones are discarded.
      if (terminating_ && (queue_.empty() || queue_.front()->due_ms > terminating_since_ms_)) {
        return;
      }
      if (queue_.empty()) {
        sleep_unbounded = true;
      } else if (queue_.front()->due_ms > now_ms) {
        sleep_ms = std::min(queue_.front()->due_ms - now_ms, kLongestSleepMs);
      } else {
        std::pop_heap(queue_.begin(), queue_.end(), RequestComesAfter);
        due_request = std::move(queue_.back());
        queue_.pop_back();
      }
    }

    if (due_request) {
      RunRequest(std::move(due_request), now_ms);
      continue;
    }

    if (sleep_unbounded) {
      wake_up_.Wait();
    } else {
      wake_up_.TimedWait(static_cast<uint32_t>(sleep_ms));
    }
    // One pass answers any number of posts.
    while (wake_up_.TryWait()) {
    }
  }
}

void Scheduler::RunRequest(RequestPtr request, uint64_t pass_start_ms) {
  {
    MutexGuard hold(request->status->status_lock);
    if (!request->callback || request->status->cancelled) return;
    request->callback->Run();
    request->status->triggered = true;
    if (request->repeat_ms == 0) return;
  }
  // The next run is due one interval after this pass began, not after the
  // run ended, so a slow callback does not drift the schedule.
  MutexGuard hold(scheduler_lock_);
  if (terminating_) return;  // a repeat never keeps a shut-down going
  uint64_t interval_ms = request->repeat_ms;
  PushRequest(std::move(request), pass_start_ms, interval_ms);
}

}  // namespace scheduler
}  // namespace firebase
