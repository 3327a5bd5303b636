// Generated values for codec tests and comparisons: a deterministic stream of
// EncodableValues of every kind, the same on every platform and in every
// build for one seed (its own pseudo-random numbers, no library
// distributions), so that their encodings can be pinned and compared across
// versions of the encoder.
//
// What it makes: every alternative but CustomValue (records come from a
// caller's record maker, see below), with the sizes where the wire format
// changes form (size bytes at 254 and 65536, padding before numbers and
// arrays at every offset) and where writers change strategy (blocks of a few
// KiB), nested lists and maps up to a depth. Map keys never hold records,
// whose order is by address, so the bytes of every value are fixed.
//
// Header-only and built on the public codec types alone, so that a tool can
// compile it against older versions of the tree. Every draw is a statement
// of its own, since the order in which arguments are evaluated is not fixed.
// Not thread-safe: one generator per thread.
#ifndef FLUTTER_TESTING_GENERATED_VALUES_H_
#define FLUTTER_TESTING_GENERATED_VALUES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "flutter/encodable_value.h"

namespace flutter {
namespace codec_testing {

class ValueGenerator {
 public:
  // Makes a record (a CustomValue) from the generator, for codecs with an
  // extension; empty for the standard codec, whose values hold no records.
  using RecordMaker = std::function<EncodableValue(ValueGenerator&)>;

  explicit ValueGenerator(uint64_t seed, RecordMaker records = nullptr)
      : state_(seed), records_(std::move(records)) {}

  // 64 pseudo-random bits (splitmix64).
  uint64_t Bits() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, bound).
  size_t Below(size_t bound) { return static_cast<size_t>(Bits() % bound); }
  bool OneIn(size_t n) { return Below(n) == 0; }

  // A size for strings and arrays: mostly small, sometimes at or around a
  // boundary of the size form, sometimes a few KiB or more.
  size_t Size() {
    static const size_t kEdges[] = {0, 1, 7, 8, 15, 16, 31, 32, 33, 253, 254, 255, 4095, 4096};
    static const size_t kLarge[] = {65535, 65536, 70000};
    switch (Below(64)) {
      case 0:
        return kLarge[Below(3)];
      case 1:
      case 2:
      case 3:
      case 4:
        return kEdges[Below(sizeof(kEdges) / sizeof(kEdges[0]))];
      case 5:
      case 6:
        return Below(6000);
      default:
        return Below(40);
    }
  }

  std::string Text() {
    std::string text(Size(), '\0');
    for (char& c : text) c = static_cast<char>(OneIn(8) ? Bits() : 'a' + Below(26));
    return text;
  }

  template <typename T>
  std::vector<T> Array() {
    // Element counts stay below the size of strings: the bytes grow with the
    // element width.
    const size_t count = Size() / sizeof(T);
    std::vector<T> array(count + (OneIn(4) ? 1 : 0));
    for (T& element : array) {
      const uint64_t bits = Bits();
      std::memcpy(&element, &bits, sizeof(T));  // any bit pattern, NaNs included
    }
    return array;
  }

  // Any value; lists and maps nest at most `depth` levels.
  EncodableValue Value(int depth) {
    constexpr size_t kLeafKinds = 12;
    const size_t kinds = kLeafKinds + (depth > 0 ? 2 : 0) + (records_ ? 1 : 0);
    const size_t kind = Below(kinds);
    if (kind >= kLeafKinds && depth > 0 && kind < kLeafKinds + 2) {
      if (kind == kLeafKinds) return EncodableValue(List(depth - 1));
      return EncodableValue(Map(depth - 1));
    }
    switch (kind) {
      case 0:
        return EncodableValue();
      case 1:
        return EncodableValue(OneIn(2));
      case 2:
        return EncodableValue(static_cast<int32_t>(Bits()));
      case 3:
        return EncodableValue(static_cast<int64_t>(Bits()));
      case 4: {
        const uint64_t bits = Bits();
        double number;
        std::memcpy(&number, &bits, sizeof(number));
        return EncodableValue(number);
      }
      case 5:
      case 6:
        return EncodableValue(Text());
      case 7:
        return EncodableValue(Array<uint8_t>());
      case 8:
        return EncodableValue(Array<int32_t>());
      case 9:
        return EncodableValue(Array<int64_t>());
      case 10:
        return EncodableValue(Array<double>());
      case 11:
        return EncodableValue(Array<float>());
      default:
        return records_(*this);
    }
  }

  // Long lists and maps (up to 300 entries) hold only leaves.
  ValueList List(int depth) {
    ValueList list(depth == 0 && OneIn(8) ? Below(300) : Below(6));
    for (EncodableValue& element : list) element = Value(depth);
    return list;
  }

  // Keys are never records (see the file comment); values may be.
  ValueMap Map(int depth) {
    ValueMap map;
    const size_t entries = depth == 0 && OneIn(8) ? Below(300) : Below(6);
    for (size_t i = 0; i < entries; ++i) {
      EncodableValue key = Value(0);
      while (std::holds_alternative<CustomValue>(key)) key = Value(0);
      map.emplace(std::move(key), Value(depth));
    }
    return map;
  }

 private:
  uint64_t state_;
  RecordMaker records_;
};

// FNV-1a over a sequence of messages, each preceded by its length, so that a
// test can pin the bytes of many values with one number.
class MessageDigest {
 public:
  void Add(const std::vector<uint8_t>& message) {
    const uint64_t length = message.size();
    for (int i = 0; i < 8; ++i) Mix(static_cast<uint8_t>(length >> (8 * i)));
    for (uint8_t byte : message) Mix(byte);
  }
  uint64_t value() const { return hash_; }

 private:
  void Mix(uint8_t byte) { hash_ = (hash_ ^ byte) * 0x100000001B3ull; }
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// The digest of `codec`'s encodings of the next `count` values of
// `generator`, nested up to `depth` levels.
template <typename Codec>
uint64_t EncodingDigest(const Codec& codec, ValueGenerator& generator, size_t count, int depth) {
  MessageDigest digest;
  for (size_t i = 0; i < count; ++i) digest.Add(*codec.EncodeMessage(generator.Value(depth)));
  return digest.value();
}

}  // namespace codec_testing
}  // namespace flutter

#endif  // FLUTTER_TESTING_GENERATED_VALUES_H_
