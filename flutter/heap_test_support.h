// Test support: a count of the heap that the program holds, so that a test or
// a fuzz target can measure the peak heap of one call (a decode, above all)
// and make allocation fail beyond a limit.
//
// Linking heap_test_support.cc into an executable replaces its global
// operator new and delete (the plain, array, sized and nothrow forms; the
// over-aligned forms keep their defaults and are not counted). Blocks come
// from malloc and go back to free, which the sanitizers watch as usual. What
// is counted is the bytes asked for, not the allocator's own overhead.
#ifndef FLUTTER_HEAP_TEST_SUPPORT_H_
#define FLUTTER_HEAP_TEST_SUPPORT_H_

#include <cstddef>
#include <limits>

#include "flutter/encodable_value.h"

namespace heap_test_support {

// The most heap that decoding a message of `message_size` bytes may hold at
// once, well-formed or not: two values' worth per byte, and `allowance`
// (1 MiB by the codec's contract).
inline size_t DecodingHeapBound(size_t message_size, size_t allowance = size_t{1} << 20) {
  return 2 * sizeof(flutter::EncodableValue) * message_size + allowance;
}

// Watches the heap from its construction to its destruction: the peak of the
// bytes held above those held at construction, from every thread. With a
// limit, an allocation that would take the bytes held more than `limit`
// above that start fails (std::bad_alloc, or null from the nothrow forms).
// One watch at a time; construct and destroy it on one thread.
class HeapWatch {
 public:
  static constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

  explicit HeapWatch(size_t limit = kNoLimit);
  ~HeapWatch();
  HeapWatch(const HeapWatch&) = delete;
  HeapWatch& operator=(const HeapWatch&) = delete;

  // The most bytes held at once since construction, less those held then.
  size_t PeakBytes() const;
  // Whether an allocation failed because of the limit.
  bool LimitReached() const;
};

}  // namespace heap_test_support

#endif  // FLUTTER_HEAP_TEST_SUPPORT_H_
