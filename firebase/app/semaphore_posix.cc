/*
 * Implements Semaphore by forwarding to a heap-allocated CountingSemaphore held behind the
 * header's void pointer. The three waits are one native Wait call that differs only in its
 * time-out.
 */
#include "firebase/app/counting_semaphore_posix.h"
#include "firebase/app/semaphore.h"

namespace firebase {
namespace {
CountingSemaphore* Native(void* handle) { return static_cast<CountingSemaphore*>(handle); }
}  // namespace

Semaphore::Semaphore(int32_t initial_count)
    : handle_(new CountingSemaphore(initial_count, kMaxCount)) {}

// The cast is needed: deleting through void* would not run the destructor.
Semaphore::~Semaphore() { delete Native(handle_); }

void Semaphore::Post() { Native(handle_)->Release(); }

void Semaphore::Wait() { Native(handle_)->Wait(kInfinite); }

bool Semaphore::TryWait() { return Native(handle_)->Wait(0); }

bool Semaphore::TimedWait(uint32_t milliseconds) { return Native(handle_)->Wait(milliseconds); }

}  // namespace firebase
