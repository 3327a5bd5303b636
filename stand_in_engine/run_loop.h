#ifndef STAND_IN_ENGINE_RUN_LOOP_H_
#define STAND_IN_ENGINE_RUN_LOOP_H_

// The stand-in engine's run loop: one process-wide queue of tasks that run on
// the platform thread, in the order they were posted. On Windows a posted
// task wakes the thread's message queue (the host's GetMessageW loop runs
// it); natively the host pumps explicitly (dart_side.h).

#include <chrono>
#include <cstddef>
#include <functional>

namespace stand_in {

// Queues `task` for the platform thread. Any thread.
void PostTask(std::function<void()> task);

// Queues `task` to run once `delay` has passed. Platform thread.
void PostDelayedTask(std::chrono::milliseconds delay, std::function<void()> task);

// Runs the tasks queued before the call, and the delayed tasks that are due (tasks they post wait
// for the next pass); returns how many ran. Platform thread.
size_t RunQueuedTasks();

// Whether a task is queued or a delayed task is due. Any thread.
bool HasQueuedTasks();

// Blocks until HasQueuedTasks() or `timeout` passes. Any thread.
void WaitForQueuedTask(std::chrono::milliseconds timeout);

}  // namespace stand_in

#endif  // STAND_IN_ENGINE_RUN_LOOP_H_
