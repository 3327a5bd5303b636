#ifndef FIREBASE_APP_COUNTING_SEMAPHORE_POSIX_H_
#define FIREBASE_APP_COUNTING_SEMAPHORE_POSIX_H_

// The POSIX stand-in for a Win32 semaphore: a count between 0 and a maximum,
// no ownership, relative millisecond time-outs measured on the monotonic
// clock. Backs both firebase::Semaphore and the NonRecursive Mutex there.
// Any thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace firebase {

class CountingSemaphore {
 public:
  CountingSemaphore(int32_t initial_count, int32_t max_count);

  CountingSemaphore(const CountingSemaphore&) = delete;
  CountingSemaphore& operator=(const CountingSemaphore&) = delete;

  // Adds one and wakes one waiter; false (and no change) at the maximum.
  bool Release();
  // Takes one count, waiting at most `milliseconds` (0xFFFFFFFF: no limit).
  bool Wait(uint32_t milliseconds);

 private:
  std::mutex lock_;
  std::condition_variable available_;
  int32_t count_;
  const int32_t max_count_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_COUNTING_SEMAPHORE_POSIX_H_
