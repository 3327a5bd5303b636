// The standard codec on arbitrary bytes: decoding never fails, stays within
// its heap bound (bounded_decode.h), and a decoded value survives a round trip.
// Re-encoding the value and decoding the bytes again must give a value that
// orders as equivalent to the first (neither is less than the other), and
// encoding that second value must reproduce the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "flutter/encodable_value.h"
#include "flutter/standard_message_codec.h"
#include "fuzz/bounded_decode.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const flutter::StandardMessageCodec& codec = flutter::StandardMessageCodec::GetInstance();
  // libFuzzer hands an empty input as a non-null pointer, which must decode as
  // zero bytes (one invalid-read line, null), not as the null-pointer message.
  std::unique_ptr<flutter::EncodableValue> first = DecodeWithinHeapBound(codec, data, size);
  FUZZ_CHECK(first != nullptr, "the standard codec always yields a value");

  const std::unique_ptr<std::vector<uint8_t>> encoded = codec.EncodeMessage(*first);
  FUZZ_CHECK(encoded != nullptr && !encoded->empty(), "every value encodes to at least a tag");
  std::unique_ptr<flutter::EncodableValue> second =
      codec.DecodeMessage(encoded->data(), encoded->size());
  FUZZ_CHECK(second != nullptr, "re-encoded bytes decode");
  FUZZ_CHECK(!(*first < *second) && !(*second < *first),
             "the round-tripped value orders as equivalent to the decoded one");

  const std::unique_ptr<std::vector<uint8_t>> reencoded = codec.EncodeMessage(*second);
  FUZZ_CHECK(*reencoded == *encoded, "encoding is stable across a round trip");
  return 0;
}
