#ifndef FIREBASE_APP_SCHEDULER_H_
#define FIREBASE_APP_SCHEDULER_H_

// Runs callbacks on a worker thread of its own, each when its delay (in
// milliseconds of TickCountMs) has passed, optionally again at a fixed
// interval. Requests run one at a time, in order of due time and then of
// scheduling. The worker starts with StartWorker or the first Schedule,
// whichever comes first, and sleeps until the earliest request is due or new
// work arrives (no polling).
//
// Destroying the scheduler ends the worker once the requests that were due
// when destruction began have run; requests due later, and requests scheduled
// after destruction began (from a callback or another thread), are freed
// unrun, and repeating requests are not queued again. So destruction takes
// only as long as the callbacks already due. A scheduler that was neither
// started nor given a request never starts a thread. Never destroy a
// scheduler from one of its own callbacks.
//
// An exception escaping a callback is not caught: on the worker thread it
// ends the process.

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "firebase/app/mutex.h"
#include "firebase/app/semaphore.h"
#include "firebase/app/thread_annotations.h"

namespace firebase {
namespace callback {
class Callback;
}

namespace scheduler {

// Shared by a request and its handle; lives as long as either. The status
// lock is a leaf lock, held while the request's callback runs.
struct RequestStatusBlock {
  explicit RequestStatusBlock(bool is_repeating) : repeating(is_repeating) {}

  Mutex status_lock{MutexMode::NonRecursive};
  // The worker does not run a cancelled request.
  bool cancelled GUARDED_BY(status_lock) = false;
  bool triggered GUARDED_BY(status_lock) = false;  // set after each run
  bool repeating;                                  // the repeat interval is not 0; never changes
};

// The caller's view of a scheduled request. Dropping it changes nothing.
class RequestStatusHandle {
 public:
  explicit RequestStatusHandle(std::shared_ptr<RequestStatusBlock> status)
      : status_(std::move(status)) {}

  // Keeps the request from running again. Waits for a run in progress to end,
  // so it must not be called from the request's own callback.
  void Cancel();
  // True once the request has run at least once.
  bool IsTriggered() const;
  bool IsRepeating() const;

 private:
  std::shared_ptr<RequestStatusBlock> status_;
};

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();

  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Starts the worker thread now rather than with the first Schedule, so
  // that an owner finds out that no thread can be started before it relies
  // on the scheduler. Does nothing when the worker runs already or
  // destruction has begun. Throws std::system_error when the thread cannot be
  // started. Any thread.
  void StartWorker();

  // Runs a copy of `callback` once `delay_ms` has passed, and then every
  // `repeat_ms` (measured from the start of the pass that ran it) when that is
  // not 0. Delays so long that the due time passes the clock's range never
  // come due. Any thread, callbacks of this scheduler included; once
  // destruction has begun the request is freed unrun at once. Throws
  // std::system_error when the worker thread cannot be started.
  RequestStatusHandle Schedule(std::function<void()> callback, uint64_t delay_ms = 0,
                               uint64_t repeat_ms = 0);

 private:
  struct ScheduledRequest {
    uint64_t id;
    std::shared_ptr<callback::Callback> callback;
    uint64_t delay_ms;
    uint64_t repeat_ms;
    uint64_t due_ms;
    std::shared_ptr<RequestStatusBlock> status;
  };
  using RequestPtr = std::unique_ptr<ScheduledRequest>;

  // Heap order: a request comes first when it is due earlier, or due at the
  // same time and scheduled earlier. The std heap algorithms keep the
  // greatest element on top, hence "comes after".
  static bool RequestComesAfter(const RequestPtr& a, const RequestPtr& b);
  void StartWorkerLocked() REQUIRES(scheduler_lock_);
  static void WorkerMain(Scheduler* scheduler);
  void WorkerLoop();
  // Sets the due time to now + delay (saturating) and queues the request.
  void PushRequest(RequestPtr request, uint64_t now_ms, uint64_t delay_ms)
      REQUIRES(scheduler_lock_);
  // Runs one request taken off the queue at `pass_start_ms`.
  void RunRequest(RequestPtr request, uint64_t pass_start_ms);

  std::unique_ptr<std::thread> worker_ GUARDED_BY(scheduler_lock_);
  uint64_t next_request_id_ GUARDED_BY(scheduler_lock_) = 0;
  bool terminating_ GUARDED_BY(scheduler_lock_) = false;
  // When destruction began.
  uint64_t terminating_since_ms_ GUARDED_BY(scheduler_lock_) = 0;
  // Heap ordered by RequestComesAfter.
  std::vector<RequestPtr> queue_ GUARDED_BY(scheduler_lock_);
  Mutex scheduler_lock_{MutexMode::Recursive};
  // Posted whenever the worker must look at the queue again.
  Semaphore wake_up_{0};
};

}  // namespace scheduler
}  // namespace firebase

#endif  // FIREBASE_APP_SCHEDULER_H_
