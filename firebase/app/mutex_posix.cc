// Mutex over local primitives: an owned recursive pthread mutex for Recursive
// (a release from a thread that does not own it is ignored, as on Windows,
// and never reaches the pthread mutex), an unowned binary semaphore for
// NonRecursive.
#include <pthread.h>

#include <atomic>
#include <thread>

#include "firebase/app/counting_semaphore_posix.h"
#include "firebase/app/log.h"
#include "firebase/app/mutex.h"

namespace firebase {
namespace {

// The owner is kept beside the pthread mutex so that a stranger's release can
// be told apart without unlocking a mutex the caller does not hold.
struct RecursiveLock {
  pthread_mutex_t mutex;
  // Written by the owner only; a thread finds its own id here only if it
  // wrote it, so relaxed order suffices.
  std::atomic<std::thread::id> owner{};
  int depth = 0;  // touched by the owner only
};

RecursiveLock* NewRecursiveLock() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  auto* lock = new RecursiveLock;
  pthread_mutex_init(&lock->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  return lock;
}

RecursiveLock* AsRecursiveLock(void* handle) { return static_cast<RecursiveLock*>(handle); }

bool AcquireRecursive(RecursiveLock* lock) {
  if (pthread_mutex_lock(&lock->mutex) != 0) return false;
  if (lock->depth++ == 0) lock->owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return true;
}

void ReleaseRecursive(RecursiveLock* lock) {
  if (lock->owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
  if (--lock->depth == 0) lock->owner.store(std::thread::id(), std::memory_order_relaxed);
  pthread_mutex_unlock(&lock->mutex);
}

CountingSemaphore* AsBinarySemaphore(void* handle) {
  return static_cast<CountingSemaphore*>(handle);
}

}  // namespace

Mutex::Mutex(MutexMode mode) : handle_(nullptr), mode_(mode) {
  if (recursive()) {
    handle_ = NewRecursiveLock();
  } else {
    handle_ = new CountingSemaphore(1, 1);
  }
}

Mutex::~Mutex() {
  if (recursive()) {
    pthread_mutex_destroy(&AsRecursiveLock(handle_)->mutex);
    delete AsRecursiveLock(handle_);
  } else {
    delete AsBinarySemaphore(handle_);
  }
}

void Mutex::Acquire() {
  bool acquired = recursive() ? AcquireRecursive(AsRecursiveLock(handle_))
                              : AsBinarySemaphore(handle_)->Wait(0xFFFFFFFF);
  if (!acquired) LogAssert("ret == ((((DWORD )0x00000000L) ) + 0 )");
}

void Mutex::Release() {
  if (recursive()) {
    ReleaseRecursive(AsRecursiveLock(handle_));
  } else {
    AsBinarySemaphore(handle_)->Release();
  }
}

}  // namespace firebase
