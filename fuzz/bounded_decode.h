// Decoding for the codec targets, with the heap that a decode may hold
// checked on every input: two values' worth per message byte and 16 KiB.
// The codec's contract allows 1 MiB beyond the two values per byte; at the
// size of fuzz inputs (4 KiB) that allowance would hide a reservation that
// adds up across nesting levels, while the decoders need a few KiB at most.
#ifndef FUZZ_BOUNDED_DECODE_H_
#define FUZZ_BOUNDED_DECODE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "flutter/encodable_value.h"
#include "flutter/heap_test_support.h"
#include "flutter/standard_message_codec.h"
#include "fuzz/fuzz_check.h"

// What `codec` decodes from the input; allocation beyond the bound fails the
// check, so that a decoder over it is a finding, not a machine out of memory.
inline std::unique_ptr<flutter::EncodableValue> DecodeWithinHeapBound(
    const flutter::StandardMessageCodec& codec, const uint8_t* data, size_t size) {
  constexpr size_t kAllowance = 16 * 1024;
  std::unique_ptr<flutter::EncodableValue> value;
  heap_test_support::HeapWatch watch(heap_test_support::DecodingHeapBound(size, kAllowance));
  try {
    value = codec.DecodeMessage(data, size);
  } catch (const std::bad_alloc&) {
  }
  FUZZ_CHECK(!watch.LimitReached(),
             "decoding holds at most two values' worth of heap per byte, and 16 KiB");
  return value;
}

#endif  // FUZZ_BOUNDED_DECODE_H_
