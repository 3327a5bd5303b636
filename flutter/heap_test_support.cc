#include "flutter/heap_test_support.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace heap_test_support {

namespace {

// Each block starts with a header holding its size, so that every form of
// delete can give the count back; its size keeps malloc's alignment.
constexpr size_t kHeader = alignof(std::max_align_t);
// Larger requests fail at once, so that no sum below can overflow.
constexpr size_t kLargestRequest = std::numeric_limits<size_t>::max() / 4;

// Constant-initialised, so usable by allocations made before main.
std::atomic<size_t> held{0};
std::atomic<size_t> peak{0};
std::atomic<size_t> start{0};
std::atomic<size_t> ceiling{HeapWatch::kNoLimit};
std::atomic<bool> limit_reached{false};

// Null when the limit or malloc refuses the block.
void* Allocate(size_t size) noexcept {
  if (size == 0) size = 1;
  if (size > kLargestRequest) return nullptr;
  const size_t now = held.fetch_add(size, std::memory_order_relaxed) + size;
  if (now > ceiling.load(std::memory_order_relaxed)) {
    held.fetch_sub(size, std::memory_order_relaxed);
    limit_reached.store(true, std::memory_order_relaxed);
    return nullptr;
  }
  size_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  auto* block = static_cast<unsigned char*>(std::malloc(kHeader + size));
  if (block == nullptr) {
    held.fetch_sub(size, std::memory_order_relaxed);
    return nullptr;
  }
  std::memcpy(block, &size, sizeof(size));
  return block + kHeader;
}

void Release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof(size));
  held.fetch_sub(size, std::memory_order_relaxed);
  std::free(block);
}

void* AllocateOrThrow(size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}

}  // namespace

HeapWatch::HeapWatch(size_t limit) {
  const size_t now = held.load(std::memory_order_relaxed);
  start.store(now, std::memory_order_relaxed);
  peak.store(now, std::memory_order_relaxed);
  limit_reached.store(false, std::memory_order_relaxed);
  ceiling.store(limit > kLargestRequest ? kNoLimit : now + limit, std::memory_order_relaxed);
}

HeapWatch::~HeapWatch() { ceiling.store(kNoLimit, std::memory_order_relaxed); }

size_t HeapWatch::PeakBytes() const {
  return peak.load(std::memory_order_relaxed) - start.load(std::memory_order_relaxed);
}

bool HeapWatch::LimitReached() const { return limit_reached.load(std::memory_order_relaxed); }

}  // namespace heap_test_support

// The replacements. The blocks come from malloc (behind a header), so free
// matches them; the compiler cannot see that across the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) { return heap_test_support::AllocateOrThrow(size); }
void* operator new[](size_t size) { return heap_test_support::AllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return heap_test_support::Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return heap_test_support::Allocate(size);
}

void operator delete(void* block) noexcept { heap_test_support::Release(block); }
void operator delete[](void* block) noexcept { heap_test_support::Release(block); }
void operator delete(void* block, size_t) noexcept { heap_test_support::Release(block); }
void operator delete[](void* block, size_t) noexcept { heap_test_support::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept {
  heap_test_support::Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  heap_test_support::Release(block);
}

#pragma GCC diagnostic pop
