#ifndef FIREBASE_APP_SEMAPHORE_H_
#define FIREBASE_APP_SEMAPHORE_H_

// A counting semaphore with millisecond time-outs (a Win32 semaphore on
// Windows). The count is the only state shared between posters and waiters,
// so no lock is needed around Post and the waits; any thread may call them.
// The maximum count is kMaxCount; a Post beyond it is lost.

#include <cstdint>

namespace firebase {

class Semaphore {
 public:
  static constexpr int32_t kMaxCount = 0x7FFFFFFF;
  // TimedWait with this time-out waits as long as Wait does.
  static constexpr uint32_t kInfinite = 0xFFFFFFFF;

  explicit Semaphore(int32_t initial_count);
  ~Semaphore();

  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Adds one to the count and wakes one waiter.
  void Post();
  // Takes one count, waiting as long as needed.
  void Wait();
  // Takes one count if there is one; never waits.
  bool TryWait();
  // Takes one count, waiting at most `milliseconds`; false on time-out.
  // 0 behaves as TryWait, kInfinite as Wait. No clock is read by the caller's
  // side: the value is the relative time-out as is.
  bool TimedWait(uint32_t milliseconds);

 private:
  // The platform's semaphore object (a Win32 HANDLE on Windows), owned.
  void* handle_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_SEMAPHORE_H_
