// Semaphore over a Win32 semaphore; each operation is one kernel call.
#include <windows.h>

#include "firebase/app/semaphore.h"

namespace firebase {

Semaphore::Semaphore(int32_t initial_count)
    : handle_(CreateSemaphoreA(nullptr, initial_count, kMaxCount, nullptr)) {}

Semaphore::~Semaphore() { CloseHandle(handle_); }

void Semaphore::Post() { ReleaseSemaphore(handle_, 1, nullptr); }

void Semaphore::Wait() { WaitForSingleObject(handle_, INFINITE); }

bool Semaphore::TryWait() { return WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0; }

bool Semaphore::TimedWait(uint32_t milliseconds) {
  return WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0;
}

}  // namespace firebase
