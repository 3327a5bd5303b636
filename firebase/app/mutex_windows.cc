// Mutex over Win32 kernel objects: an unnamed mutex for Recursive, a
// semaphore with count 1 and maximum 1 for NonRecursive.
#include <windows.h>

#include "firebase/app/log.h"
#include "firebase/app/mutex.h"

namespace firebase {

Mutex::Mutex(MutexMode mode) : handle_(nullptr), mode_(mode) {
  handle_ = recursive() ? CreateMutexA(nullptr, FALSE, nullptr)
                        : CreateSemaphoreA(nullptr, 1, 1, nullptr);
}

Mutex::~Mutex() { CloseHandle(handle_); }

void Mutex::Acquire() {
  DWORD ret = WaitForSingleObject(handle_, INFINITE);
  if (ret != WAIT_OBJECT_0) LogAssert("ret == ((((DWORD )0x00000000L) ) + 0 )");
}

void Mutex::Release() {
  if (recursive()) {
    ReleaseMutex(handle_);
  } else {
    ReleaseSemaphore(handle_, 1, nullptr);
  }
}

}  // namespace firebase
