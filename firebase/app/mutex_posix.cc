// Mutex over local primitives: an owned recursive pthread mutex for Recursive
// (unlocking it from another thread fails and is ignored, as on Windows), an
// unowned binary semaphore for NonRecursive.
#include <pthread.h>

#include "firebase/app/counting_semaphore_posix.h"
#include "firebase/app/log.h"
#include "firebase/app/mutex.h"

namespace firebase {
namespace {

pthread_mutex_t* NewRecursiveLock() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  auto* lock = new pthread_mutex_t;
  pthread_mutex_init(lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
  return lock;
}

pthread_mutex_t* AsRecursiveLock(void* handle) { return static_cast<pthread_mutex_t*>(handle); }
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
    pthread_mutex_destroy(AsRecursiveLock(handle_));
    delete AsRecursiveLock(handle_);
  } else {
    delete AsBinarySemaphore(handle_);
  }
}

void Mutex::Acquire() {
  bool acquired = recursive() ? pthread_mutex_lock(AsRecursiveLock(handle_)) == 0
                              : AsBinarySemaphore(handle_)->Wait(0xFFFFFFFF);
  if (!acquired) LogAssert("ret == ((((DWORD )0x00000000L) ) + 0 )");
}

void Mutex::Release() {
  if (recursive()) {
    pthread_mutex_unlock(AsRecursiveLock(handle_));
  } else {
    AsBinarySemaphore(handle_)->Release();
  }
}

}  // namespace firebase
