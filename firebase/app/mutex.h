#ifndef FIREBASE_APP_MUTEX_H_
#define FIREBASE_APP_MUTEX_H_

// The app core's lock, over one kernel object per Mutex (a Win32 mutex or
// semaphore on Windows, the local primitives elsewhere).
//
// Recursive: owned by the acquiring thread; the owner may acquire it again and
// must release it as many times. Only the owner may release it.
// NonRecursive: a binary semaphore without ownership; any thread may release
// it. A thread that holds it must never acquire it again (it would block for
// ever; nothing detects it).
//
// Acquire asserts (LogAssert, which ends the process) when the lock wait
// fails. Release never reports failure. Any thread may call either.
//
// Both are capabilities for the thread-safety analysis (thread_annotations.h):
// members that a Mutex guards say GUARDED_BY, functions that run with it held
// say REQUIRES. The analysis does not know that a Recursive Mutex may be taken
// again, so code that already holds one calls such functions rather than
// taking it a second time.

#include <cstdint>

#include "firebase/app/thread_annotations.h"

namespace firebase {

// Only bit 0 is tested: set means Recursive.
enum class MutexMode : int32_t {
  NonRecursive = 0,
  Recursive = 1,
};

class CAPABILITY("mutex") Mutex {
 public:
  explicit Mutex(MutexMode mode = MutexMode::Recursive);
  ~Mutex();

  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Acquire() ACQUIRE();
  void Release() RELEASE();

 private:
  bool recursive() const { return (static_cast<int32_t>(mode_) & 1) != 0; }

  // The platform's lock object (a Win32 HANDLE on Windows), owned.
  void* handle_;
  MutexMode mode_;
};

// Holds `mutex` for the guard's scope: Acquire on construction, Release on
// destruction. The mutex must outlive the guard.
class SCOPED_CAPABILITY MutexGuard {
 public:
  explicit MutexGuard(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Acquire(); }
  ~MutexGuard() RELEASE() { mutex_.Release(); }

  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace firebase

#endif  // FIREBASE_APP_MUTEX_H_
