/*
 * Implements a counting semaphore with a mutex-guarded count and a condition variable: Release
 * raises the count and wakes a waiter, Wait blocks until it can take one.
 */
#include "firebase/app/counting_semaphore_posix.h"

#include <chrono>

namespace firebase {
namespace {
constexpr uint32_t kNoTimeLimit = 0xFFFFFFFF;
}

CountingSemaphore::CountingSemaphore(int32_t initial_count, int32_t max_count)
    : count_(initial_count < 0 ? 0 : initial_count), max_count_(max_count) {}

bool CountingSemaphore::Release() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ >= max_count_) return false;
    ++count_;
  }
  available_.notify_one();
  return true;
}

bool CountingSemaphore::Wait(uint32_t milliseconds) {
  std::unique_lock<std::mutex> hold(lock_);
  auto has_count = [this] { return count_ > 0; };
  if (milliseconds == kNoTimeLimit) {
    available_.wait(hold, has_count);
  } else if (!available_.wait_until(
                 hold, std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds),
                 has_count)) {
    return false;
  }
  // Both waits return with the lock held and the count above zero, so this cannot go negative.
  --count_;
  return true;
}

}  // namespace firebase
