#include "flutter/standard_message_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <iostream>
#include <limits>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/no_destructor.h"
#include "flutter/byte_streams.h"
#include "flutter/heap_test_support.h"
#include "flutter/standard_codec_serializer.h"
#include "flutter/testing/generated_values.h"
#include "flutter/testing/vector_writer.h"

namespace flutter {

// Readable failure messages for values.
void PrintTo(const EncodableValue& value, std::ostream* out) {
  switch (value.index()) {
    case kNullIndex:
      *out << "null";
      return;
    case kBoolIndex:
      *out << (std::get<bool>(value) ? "true" : "false");
      return;
    case kInt32Index:
      *out << "i32:" << std::get<int32_t>(value);
      return;
    case kInt64Index:
      *out << "i64:" << std::get<int64_t>(value);
      return;
    case kDoubleIndex:
      *out << "f64:" << std::get<double>(value);
      return;
    case kStringIndex:
      *out << '"' << std::get<std::string>(value) << '"';
      return;
    case kListIndex: {
      *out << '[';
      for (const auto& element : std::get<ValueList>(value)) {
        PrintTo(element, out);
        *out << ' ';
      }
      *out << ']';
      return;
    }
    case kMapIndex: {
      *out << '{';
      for (const auto& [key, entry] : std::get<ValueMap>(value)) {
        PrintTo(key, out);
        *out << ':';
        PrintTo(entry, out);
        *out << ' ';
      }
      *out << '}';
      return;
    }
    default:
      *out << "<alternative " << value.index() << '>';
  }
}

namespace {

using Bytes = std::vector<uint8_t>;
using heap_test_support::DecodingHeapBound;

const char kInvalidRead[] = "Invalid read in StandardCodecByteStreamReader\n";
const char kTooDeep[] =
    "Value nested too deeply in StandardCodecSerializer::ReadValue: more than 256 levels; "
    "read as null, rest of message skipped\n";

// "0C 01 06" -> {0x0C, 0x01, 0x06}
Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return bytes;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Repeat(const Bytes& unit, size_t times) {
  Bytes bytes;
  for (size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), unit.begin(), unit.end());
  return bytes;
}

const StandardMessageCodec& Standard() { return StandardMessageCodec::GetInstance(); }

Bytes Encode(const EncodableValue& value, const StandardMessageCodec& codec = Standard()) {
  return *codec.EncodeMessage(value);
}

struct Decoded {
  EncodableValue value;
  std::string errors;  // what went to standard error
};

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

Decoded Decode(const uint8_t* bytes, size_t size, const StandardMessageCodec& codec = Standard()) {
  testing::internal::CaptureStderr();
  std::unique_ptr<EncodableValue> value = codec.DecodeMessage(bytes, size);
  std::string errors = WithoutCarriageReturns(testing::internal::GetCapturedStderr());
  EXPECT_NE(value, nullptr);
  return {value ? *value : EncodableValue(), errors};
}

Decoded Decode(const Bytes& bytes, const StandardMessageCodec& codec = Standard()) {
  static const uint8_t kNoBytes[1] = {};
  return Decode(bytes.empty() ? kNoBytes : bytes.data(), bytes.size(), codec);
}

// Values and their exact bytes, checked in both directions.
TEST(StandardCodecTest, EncodesAndDecodesTheWireFormat) {
  const std::string s253(253, 'x'), s254(254, 'x'), s65535(65535, 'x'), s65536(65536, 'x');
  const Bytes x = {'x'};
  const struct {
    const char* what;
    EncodableValue value;
    Bytes bytes;
  } cases[] = {
      {"null", EncodableValue(), Hex("00")},
      {"true", EncodableValue(true), Hex("01")},
      {"false", EncodableValue(false), Hex("02")},
      {"int32", EncodableValue(int32_t{5}), Hex("03 05 00 00 00")},
      {"int32 negative", EncodableValue(int32_t{-2}), Hex("03 FE FF FF FF")},
      {"int64", EncodableValue(int64_t{-1}), Hex("04 FF FF FF FF FF FF FF FF")},
      {"int64 small stays 64-bit", EncodableValue(int64_t{7}), Hex("04 07 00 00 00 00 00 00 00")},
      {"double", EncodableValue(1.0), Hex("06 00 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F")},
      {"double in list", EncodableValue(ValueList{EncodableValue(1.0)}),
       Hex("0C 01 06 00 00 00 00 00 00 00 00 00 00 00 F0 3F")},
      {"string", EncodableValue("abc"), Hex("07 03 61 62 63")},
      {"empty string", EncodableValue(""), Hex("07 00")},
      {"string of 253", EncodableValue(s253), Concat(Hex("07 FD"), Repeat(x, 253))},
      {"string of 254", EncodableValue(s254), Concat(Hex("07 FE FE 00"), Repeat(x, 254))},
      {"string of 65535", EncodableValue(s65535), Concat(Hex("07 FE FF FF"), Repeat(x, 65535))},
      {"string of 65536", EncodableValue(s65536),
       Concat(Hex("07 FF 00 00 01 00"), Repeat(x, 65536))},
      {"list", EncodableValue(ValueList{EncodableValue(true), EncodableValue(int32_t{7})}),
       Hex("0C 02 01 03 07 00 00 00")},
      {"empty list", EncodableValue(ValueList{}), Hex("0C 00")},
      // The inner list takes every byte but one for each later element.
      {"nested list as large as the bytes allow",
       EncodableValue(ValueList{EncodableValue(ValueList(3)), EncodableValue(), EncodableValue()}),
       Hex("0C 03 0C 03 00 00 00 00 00")},
      {"map", EncodableValue(ValueMap{{EncodableValue("a"), EncodableValue()}}),
       Hex("0D 01 07 01 61 00")},
      {"map in key order",
       EncodableValue(ValueMap{{EncodableValue("b"), EncodableValue(true)},
                               {EncodableValue("a"), EncodableValue(false)}}),
       Hex("0D 02 07 01 61 02 07 01 62 01")},
      {"empty map", EncodableValue(ValueMap{}), Hex("0D 00")},
      {"uint8 array", EncodableValue(std::vector<uint8_t>{1, 2}), Hex("08 02 01 02")},
      {"int32 array", EncodableValue(std::vector<int32_t>{1}), Hex("09 01 00 00 01 00 00 00")},
      {"int64 array", EncodableValue(std::vector<int64_t>{-1}),
       Hex("0A 01 00 00 00 00 00 00 FF FF FF FF FF FF FF FF")},
      {"double array", EncodableValue(std::vector<double>{1.0}),
       Hex("0B 01 00 00 00 00 00 00 00 00 00 00 00 00 F0 3F")},
      {"float array", EncodableValue(std::vector<float>{1.0f}), Hex("0E 01 00 00 00 00 80 3F")},
      {"padding counts from the message start",
       EncodableValue(ValueList{EncodableValue(true), EncodableValue(std::vector<int32_t>{2})}),
       Hex("0C 02 01 09 01 00 00 00 02 00 00 00")},
      // Empty arrays of wider elements keep their padding too.
      {"empty uint8 array", EncodableValue(std::vector<uint8_t>{}), Hex("08 00")},
      {"empty int32 array", EncodableValue(std::vector<int32_t>{}), Hex("09 00 00 00")},
      {"empty int64 array", EncodableValue(std::vector<int64_t>{}), Hex("0A 00 00 00 00 00 00 00")},
      {"empty double array", EncodableValue(std::vector<double>{}), Hex("0B 00 00 00 00 00 00 00")},
      {"empty float array", EncodableValue(std::vector<float>{}), Hex("0E 00 00 00")},
      {"empty double array in list",
       EncodableValue(ValueList{EncodableValue(std::vector<double>{}), EncodableValue(true)}),
       Hex("0C 02 0B 00 00 00 00 00 01")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.value), c.bytes) << c.what;
    const Decoded decoded = Decode(c.bytes);
    EXPECT_EQ(decoded.value, c.value) << c.what;
    EXPECT_EQ(decoded.value.index(), c.value.index()) << c.what;
    EXPECT_EQ(decoded.errors, "") << c.what;
  }
}

// Bytes that only the decoder sees, including malformed ones, with the exact
// lines they print.
TEST(StandardCodecTest, DecodesOddAndMalformedMessages) {
  const std::string unknown = "Unknown type in StandardCodecSerializer::ReadValueOfType: ";
  const struct {
    const char* what;
    Bytes bytes;
    EncodableValue value;
    std::string errors;
  } cases[] = {
      {"legacy string tag", Hex("05 02 34 32"), EncodableValue("42"), ""},
      {"bytes after the value are ignored", Hex("01 FF FF"), EncodableValue(true), ""},
      {"first of two equivalent keys stays", Hex("0D 02 07 01 61 01 07 01 61 02"),
       EncodableValue(ValueMap{{EncodableValue("a"), EncodableValue(true)}}), ""},
      {"no bytes", Hex(""), EncodableValue(), kInvalidRead},
      {"int32 cut short", Hex("03 05"), EncodableValue(int32_t{0}), kInvalidRead},
      {"int64 cut short", Hex("04 01 02"), EncodableValue(int64_t{0}), kInvalidRead},
      {"double cut short", Hex("06 00 00 00 00 00 00 00 00 F0"), EncodableValue(0.0), kInvalidRead},
      {"double padding past the end", Hex("06"), EncodableValue(0.0), kInvalidRead},
      {"unknown tag 15", Hex("0F"), EncodableValue(), unknown + "15\n"},
      {"unknown tag 255", Hex("FF 01"), EncodableValue(), unknown + "255\n"},
      {"unknown tag inside a list", Hex("0C 02 81 01"),
       EncodableValue(ValueList{EncodableValue(), EncodableValue(true)}), unknown + "129\n"},
      {"size cut short", Hex("07 FE 01"), EncodableValue(""), kInvalidRead},
      {"list element cut short", Hex("0C 02 01 04 01"),
       EncodableValue(ValueList{EncodableValue(true), EncodableValue(int64_t{0})}), kInvalidRead},
      {"list ends where the message ends", Hex("0C 02 03 01 02 03 04"),
       EncodableValue(ValueList{EncodableValue(int32_t{0x04030201})}), kInvalidRead},
      {"map value missing", Hex("0D 02 07 01 61 01 00"),
       EncodableValue(ValueMap{{EncodableValue("a"), EncodableValue(true)},
                               {EncodableValue(), EncodableValue()}}),
       kInvalidRead},
      // Counts larger than the rest of the message could hold.
      {"list count", Hex("0C 03 01 01"), EncodableValue(ValueList{}), kInvalidRead},
      {"map count", Hex("0D 01 00"), EncodableValue(ValueMap{}), kInvalidRead},
      {"string length", Hex("07 02 61"), EncodableValue(""), kInvalidRead},
      {"uint8 array count", Hex("08 03 01 02"), EncodableValue(std::vector<uint8_t>{}),
       kInvalidRead},
      {"int32 array count", Hex("09 02 00 00 01 00 00 00"), EncodableValue(std::vector<int32_t>{}),
       kInvalidRead},
      {"float array count", Hex("0E 02 00 00 01 00 00 00"), EncodableValue(std::vector<float>{}),
       kInvalidRead},
      {"int64 array count", Hex("0A 01 00 00 00 00 00 00 01"),
       EncodableValue(std::vector<int64_t>{}), kInvalidRead},
      {"double array count", Hex("0B FF FF FF FF FF"), EncodableValue(std::vector<double>{}),
       kInvalidRead},
      // The enclosing list's later element needs a byte of its own: an inner
      // count that leaves it none cannot be complete, and the outer list
      // reads on after the refused count.
      {"inner list count", Hex("0C 02 0C 02 00 00"),
       EncodableValue(ValueList{EncodableValue(ValueList{}), EncodableValue()}), kInvalidRead},
  };
  for (const auto& c : cases) {
    const Decoded decoded = Decode(c.bytes);
    EXPECT_EQ(decoded.value, c.value) << c.what;
    EXPECT_EQ(decoded.value.index(), c.value.index()) << c.what;
    EXPECT_EQ(decoded.errors, c.errors) << c.what;
  }
}

TEST(StandardCodecTest, NullBytePointerDecodesToNullSilently) {
  const Decoded decoded = Decode(nullptr, 5);
  EXPECT_TRUE(decoded.value.IsNull());
  EXPECT_EQ(decoded.errors, "");
}

// The peak heap of one decode, above what was held before it. Allocation
// fails beyond `limit`, so that a decoder that reserves far more than the
// message can fill fails the test (with std::bad_alloc) instead of taking the
// machine's memory.
struct Watched {
  size_t peak = 0;
  bool out_of_memory = false;
  Decoded decoded;
};

Watched WatchDecode(const Bytes& bytes, size_t limit,
                    const StandardMessageCodec& codec = Standard()) {
  Watched watched;
  std::unique_ptr<EncodableValue> value;
  testing::internal::CaptureStderr();
  {
    heap_test_support::HeapWatch watch(limit);
    try {
      value = codec.DecodeMessage(bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
      watched.out_of_memory = true;
    }
    watched.peak = watch.PeakBytes();
  }
  watched.decoded.errors = WithoutCarriageReturns(testing::internal::GetCapturedStderr());
  if (value) watched.decoded.value = std::move(*value);
  return watched;
}

size_t CountOf(const std::string& errors, const std::string& line) {
  size_t count = 0;
  for (size_t at = errors.find(line); at != std::string::npos; at = errors.find(line, at + 1)) {
    ++count;
  }
  return count;
}

TEST(StandardCodecTest, HugeDeclaredCountsAllocateNothingInProportion) {
  const Bytes cases[] = {Hex("0C FF FF FF FF FF"),
                         Hex("0D FF FF FF FF FF"),
                         Hex("07 FF FF FF FF FF"),
                         Hex("08 FF FF FF FF FF"),
                         Hex("09 FF FF FF FF FF"),
                         Hex("0A FF FF FF FF FF"),
                         Hex("0E FF FF FF FF FF 00 00 00 00")};
  for (const Bytes& bytes : cases) {
    const Watched watched = WatchDecode(bytes, DecodingHeapBound(bytes.size()));
    EXPECT_LT(watched.peak, 4096u) << int{bytes[0]};
    EXPECT_EQ(watched.decoded.errors, kInvalidRead) << int{bytes[0]};
    EXPECT_EQ(watched.decoded.value.index(), Decode(Encode(watched.decoded.value)).value.index());
  }
  EXPECT_EQ(Decode(Hex("0C FF FF FF FF FF")).value, EncodableValue(ValueList{}));
}

// A map whose keys include a NaN (as a double or inside a double or float
// array) decodes to the same entries whatever order they arrive in, and
// writes them back in key order, the NaN key last.
TEST(StandardCodecTest, MapWithNaNKeysDecodesTheSameInAnyWireOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<EncodableValue> keys;  // in key order
  } cases[] = {
      {"doubles", {EncodableValue(1.0), EncodableValue(2.0), EncodableValue(nan)}},
      {"double arrays",
       {EncodableValue(std::vector<double>{1.0}), EncodableValue(std::vector<double>{2.0}),
        EncodableValue(std::vector<double>{nan})}},
      {"float arrays",
       {EncodableValue(std::vector<float>{1.0f}), EncodableValue(std::vector<float>{2.0f}),
        EncodableValue(std::vector<float>{std::numeric_limits<float>::quiet_NaN()})}},
  };
  for (const auto& c : cases) {
    ValueMap expected;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      expected.emplace(c.keys[i], EncodableValue(static_cast<int32_t>(i)));
    }
    std::vector<size_t> order = {0, 1, 2};
    do {
      // The entries written by hand in this order, each key with its rank.
      Bytes wire = Hex("0D 03");
      ByteBufferStreamWriter writer(&wire);
      for (size_t i : order) {
        StandardCodecSerializer::GetInstance().WriteValue(c.keys[i], &writer);
        StandardCodecSerializer::GetInstance().WriteValue(EncodableValue(static_cast<int32_t>(i)),
                                                          &writer);
      }
      const std::string trace = std::string(c.what) + ", wire order " + std::to_string(order[0]) +
                                std::to_string(order[1]) + std::to_string(order[2]);
      const Decoded decoded = Decode(wire);
      EXPECT_EQ(decoded.errors, "") << trace;
      const auto* map = std::get_if<ValueMap>(&decoded.value);
      ASSERT_NE(map, nullptr) << trace;
      EXPECT_EQ(map->size(), 3u) << trace;
      if (map->size() != 3u) continue;  // to the next order
      int32_t rank = 0;
      for (const auto& [key, value] : *map) EXPECT_EQ(value, EncodableValue(rank++)) << trace;
      EXPECT_EQ(Encode(decoded.value), Encode(EncodableValue(expected))) << trace;
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST(StandardCodecTest, CustomValuesNeedAnExtension) {
  testing::internal::CaptureStderr();
  const Bytes bytes =
      Encode(EncodableValue(ValueList{EncodableValue(CustomValue(1)), EncodableValue(true)}));
  EXPECT_EQ(WithoutCarriageReturns(testing::internal::GetCapturedStderr()),
            "Unhandled custom type in StandardCodecSerializer::WriteValue. "
            "Custom types require codec extensions.\n");
  EXPECT_EQ(bytes, Hex("0C 02 00 01"));
}

TEST(StandardCodecTest, ReaderLeavesPositionAndDestinationOnAFailedRead) {
  const uint8_t bytes[] = {1, 2, 3};
  ByteBufferStreamReader reader(bytes, sizeof(bytes));
  uint8_t destination[4] = {9, 9, 9, 9};
  testing::internal::CaptureStderr();
  reader.ReadBytes(destination, 4);
  EXPECT_EQ(WithoutCarriageReturns(testing::internal::GetCapturedStderr()), kInvalidRead);
  EXPECT_EQ(destination[0], 9);
  EXPECT_EQ(reader.BytesRemaining(), 3u);
  EXPECT_EQ(reader.ReadByte(), 1);
  reader.ReadAlignment(8);  // past the end: allowed, the next read fails
  EXPECT_EQ(reader.BytesRemaining(), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(reader.ReadByte(), 0);
  EXPECT_EQ(WithoutCarriageReturns(testing::internal::GetCapturedStderr()), kInvalidRead);
}

// Values that take every path of the writer and the reader: each tag, the
// size forms, padding, strings longer than a small value's header.
std::vector<EncodableValue> EveryKindOfValue() {
  return {EncodableValue(), EncodableValue(true), EncodableValue(int32_t{-7}),
          EncodableValue(int64_t{1} << 40), EncodableValue(0.5), EncodableValue("short"),
          EncodableValue(std::string(300, 'y')), EncodableValue(std::vector<uint8_t>{1, 2, 3}),
          EncodableValue(std::vector<int32_t>{-1, 2}), EncodableValue(std::vector<int64_t>{3, -4}),
          EncodableValue(std::vector<double>{1.5, -2.25}), EncodableValue(std::vector<float>{0.5f}),
          EncodableValue(std::vector<double>{}),
          EncodableValue(ValueList{EncodableValue(true), EncodableValue(std::vector<double>{8.0}),
                                   EncodableValue("x")}),
          EncodableValue(ValueMap{{EncodableValue("k"), EncodableValue(std::vector<int32_t>{9})},
                                  {EncodableValue(int32_t{1}), EncodableValue(2.0)}}),
          // Payloads of a few KiB, which writers copy as blocks, inside a
          // list and on their own.
          EncodableValue(ValueList{EncodableValue(std::string(5000, 'z')), EncodableValue(true),
                                   EncodableValue(std::vector<double>(700, -0.5)),
                                   EncodableValue(std::vector<uint8_t>(4096, 7)),
                                   EncodableValue(std::vector<float>(1500, 3.0f))}),
          EncodableValue(std::vector<int64_t>(600, int64_t{1} << 50)),
          EncodableValue(ValueList(3000, EncodableValue("entry")))};
}

using codec_testing::VectorWriter;

// A reader of another kind than the codec's own buffer reader, which the
// serializer uses only through its virtual operations.
class RangeReader : public ByteStreamReader {  // keeps the unbounded BytesRemaining
 public:
  explicit RangeReader(const Bytes& bytes) : bytes_(bytes) {}
  uint8_t ReadByte() override { return position_ < bytes_.size() ? bytes_[position_++] : 0; }
  void ReadBytes(uint8_t* destination, size_t length) override {
    if (position_ + length > bytes_.size()) return;
    if (length != 0) std::memcpy(destination, bytes_.data() + position_, length);
    position_ += length;
  }
  void ReadAlignment(uint8_t alignment) override {
    while (position_ % alignment != 0) ++position_;
  }

 private:
  const Bytes& bytes_;
  size_t position_ = 0;
};

TEST(StandardCodecTest, StreamsOfAnotherKindGiveTheSameBytesAndValues) {
  const StandardCodecSerializer& serializer = StandardCodecSerializer::GetInstance();
  for (const EncodableValue& value : EveryKindOfValue()) {
    VectorWriter writer;
    serializer.WriteValue(value, &writer);
    EXPECT_EQ(writer.bytes, Encode(value)) << testing::PrintToString(value);
    RangeReader reader(writer.bytes);
    const uint8_t tag = reader.ReadByte();
    EXPECT_EQ(serializer.ReadValueOfType(tag, &reader), value) << testing::PrintToString(value);
  }
}

// The codec's own buffer writer may be handed a vector that already holds
// bytes, with or without room reserved: what it appends is what any other
// writer appends at that position, padding counted from the vector's start,
// and the bytes before are left alone.
TEST(StandardCodecTest, BufferWriterAppendsTheBytesOfAnyOtherWriter) {
  std::vector<EncodableValue> values = EveryKindOfValue();
  codec_testing::ValueGenerator generator(21);
  for (int i = 0; i < 300; ++i) values.push_back(EncodableValue(generator.List(2)));
  // Lists that outgrow the writer's first buffer (16 KiB, see WriteValue)
  // with a padded value at each position about that point: the padding
  // still counts from the vector's first byte once the writer moves on.
  for (size_t filler = 0; filler < 12; ++filler) {
    ValueList list(1365, EncodableValue("0123456789"));
    list.push_back(EncodableValue(std::string(filler, 'f')));
    list.push_back(EncodableValue(1.5));
    list.push_back(EncodableValue(std::vector<int64_t>{-3, 4}));
    list.push_back(EncodableValue(std::vector<float>{0.25f}));
    values.push_back(EncodableValue(std::move(list)));
  }
  const StandardCodecSerializer& serializer = StandardCodecSerializer::GetInstance();
  for (const EncodableValue& value : values) {
    for (size_t prefix : {0, 1, 3, 7}) {
      for (size_t reserved : {size_t{0}, prefix, size_t{4096}}) {
        VectorWriter other;
        other.bytes.assign(prefix, 0xAB);
        serializer.WriteValue(value, &other);
        Bytes bytes(prefix, 0xAB);
        bytes.reserve(reserved);
        ByteBufferStreamWriter writer(&bytes);
        serializer.WriteValue(value, &writer);
        ASSERT_EQ(bytes, other.bytes) << testing::PrintToString(value) << " after " << prefix
                                      << " bytes, " << reserved << " reserved";
      }
    }
  }
}

// A failure part-way through a list leaves the vector holding a prefix of the
// message, the bytes that had reached it: nothing of the room the writer had
// claimed ahead. The first list fails early, while what it wrote may not
// have reached the vector yet; the second fails after tens of KiB.
TEST(StandardCodecTest, AFailureWhileWritingLeavesExactlyTheBytesWritten) {
  const struct {
    size_t count;
    size_t heap_limit;
    bool fails_past_the_start;
  } cases[] = {{2000, 4096, false}, {20000, 65536, true}};
  for (const auto& failing : cases) {
    const EncodableValue strings(ValueList(failing.count, EncodableValue("0123456789")));
    const Bytes whole = Encode(strings);
    Bytes bytes;
    bytes.reserve(512);
    ByteBufferStreamWriter writer(&bytes);
    {
      heap_test_support::HeapWatch watch(failing.heap_limit);
      EXPECT_THROW(StandardCodecSerializer::GetInstance().WriteValue(strings, &writer),
                   std::bad_alloc);
    }
    if (failing.fails_past_the_start) {
      ASSERT_GT(bytes.size(), 0u) << failing.count;
    }
    ASSERT_LT(bytes.size(), whole.size()) << failing.count;
    EXPECT_EQ(bytes, Bytes(whole.begin(), whole.begin() + bytes.size())) << failing.count;
  }
  // Standard error that fails and then throws: the line about the unhandled
  // custom value throws after its null was written, once near the start of
  // the message and once tens of KiB into it.
  struct RefusingBuffer : std::streambuf {};  // every write fails
  for (size_t leading : {1, 4000}) {
    ValueList list(leading, EncodableValue("abc"));
    list.push_back(EncodableValue(CustomValue(1)));
    list.push_back(EncodableValue("def"));
    ValueList as_read = list;
    as_read[leading] = EncodableValue();
    Bytes expected = Encode(EncodableValue(std::move(as_read)));
    expected.resize(expected.size() - Hex("07 03 64 65 66").size());  // up to the null

    RefusingBuffer refusing;
    Bytes bytes;
    bytes.reserve(512);
    ByteBufferStreamWriter writer(&bytes);
    std::streambuf* const error_output = std::cerr.rdbuf(&refusing);
    std::cerr.exceptions(std::ios::badbit);
    EXPECT_THROW(
        StandardCodecSerializer::GetInstance().WriteValue(EncodableValue(std::move(list)), &writer),
        std::ios::failure);
    std::cerr.exceptions(std::ios::goodbit);
    std::cerr.rdbuf(error_output);
    EXPECT_EQ(bytes, expected) << leading << " strings before the custom value";
    if (leading == 1) {
      EXPECT_EQ(bytes, Hex("0C 03 07 03 61 62 63 00"));
    }
  }
}

// The bytes of generated values of every kind, pinned: the encoder has
// written exactly these since the wire format was first implemented here,
// and the decoder reads each message back into a value that encodes to the
// same bytes.
TEST(StandardCodecTest, GeneratedValuesKeepTheirBytes) {
  codec_testing::ValueGenerator generator(11);
  EXPECT_EQ(codec_testing::EncodingDigest(Standard(), generator, 2000, 3), 0x6b2323fabfb7663eull);

  codec_testing::ValueGenerator again(11);
  int differing = 0;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2000; ++i) {
    const Bytes bytes = Encode(again.Value(3));
    const std::unique_ptr<EncodableValue> decoded =
        Standard().DecodeMessage(bytes.data(), bytes.size());
    if (decoded == nullptr || Encode(*decoded) != bytes) ++differing;
  }
  EXPECT_EQ(WithoutCarriageReturns(testing::internal::GetCapturedStderr()), "");
  EXPECT_EQ(differing, 0);
}

// Padding counts from the message's first byte, wherever that lies in
// memory, so array elements may sit at any address.
TEST(StandardCodecTest, DecodesAMessageAtAnyAddress) {
  for (const EncodableValue& value : EveryKindOfValue()) {
    const Bytes message = Encode(value);
    for (size_t offset = 1; offset < 8; ++offset) {
      Bytes shifted(offset, 0xAA);
      shifted.insert(shifted.end(), message.begin(), message.end());
      const Decoded decoded = Decode(shifted.data() + offset, message.size());
      EXPECT_EQ(decoded.value, value) << testing::PrintToString(value) << " at offset " << offset;
      EXPECT_EQ(decoded.errors, "");
    }
  }
}

TEST(StandardCodecTest, GetInstanceKeepsOneCodecPerSerializer) {
  static const StandardCodecSerializer other;
  EXPECT_EQ(&StandardMessageCodec::GetInstance(), &StandardMessageCodec::GetInstance(nullptr));
  EXPECT_EQ(&StandardMessageCodec::GetInstance(),
            &StandardMessageCodec::GetInstance(&StandardCodecSerializer::GetInstance()));
  EXPECT_EQ(&StandardMessageCodec::GetInstance(&other), &StandardMessageCodec::GetInstance(&other));
  EXPECT_NE(&StandardMessageCodec::GetInstance(&other), &StandardMessageCodec::GetInstance());
}

// An extension in the way plugins write them: each record travels as its
// own tag followed by a list of its fields, read back with ReadValue.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
};
// A record holding any value: lets a test nest records inside records.
struct Box {
  EncodableValue contents;
};

class RecordSerializer : public StandardCodecSerializer {
 public:
  void WriteValue(const EncodableValue& value, ByteStreamWriter* stream) const override {
    if (const auto* custom = std::get_if<CustomValue>(&value)) {
      if (custom->Holds<Point>()) {
        const Point& point = custom->Get<Point>();
        stream->WriteByte(129);
        WriteValue(EncodableValue(ValueList{EncodableValue(point.x), EncodableValue(point.y)}),
                   stream);
        return;
      }
      if (custom->Holds<Box>()) {
        stream->WriteByte(130);
        WriteValue(EncodableValue(ValueList{custom->Get<Box>().contents}), stream);
        return;
      }
    }
    StandardCodecSerializer::WriteValue(value, stream);
  }

  EncodableValue ReadValueOfType(uint8_t type, ByteStreamReader* stream) const override {
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (deepest_frame == nullptr || here < deepest_frame) deepest_frame = here;
    if (type != 129 && type != 130) return StandardCodecSerializer::ReadValueOfType(type, stream);
    const EncodableValue fields = ReadValue(stream);
    const auto* list = std::get_if<ValueList>(&fields);
    if (type == 130)
      return EncodableValue(
          CustomValue(Box{list && list->size() == 1 ? (*list)[0] : EncodableValue()}));
    if (list == nullptr || list->size() != 2) return EncodableValue();
    return EncodableValue(
        CustomValue(Point{std::get<int32_t>((*list)[0]), std::get<int32_t>((*list)[1])}));
  }

  mutable const char* deepest_frame = nullptr;  // lowest stack frame seen, for the depth test
};

const RecordSerializer& Records() {
  static const base::NoDestructor<RecordSerializer> serializer;
  return *serializer;
}

TEST(StandardCodecTest, ExtensionsSeeNestedValuesBothWays) {
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance(&Records());
  const EncodableValue message(
      ValueMap{{EncodableValue("points"),
                EncodableValue(ValueList{EncodableValue(CustomValue(Point{1, -2}))})}});
  const Bytes bytes = Encode(message, codec);
  EXPECT_EQ(bytes, Concat(Hex("0D 01 07 06 70 6F 69 6E 74 73 0C 01"),
                          Hex("81 0C 02 03 01 00 00 00 03 FE FF FF FF")));

  const Decoded decoded = Decode(bytes, codec);
  EXPECT_EQ(decoded.errors, "");
  const auto& points =
      std::get<ValueList>(std::get<ValueMap>(decoded.value).at(EncodableValue("points")));
  ASSERT_EQ(points.size(), 1u);
  const Point& point = std::get<CustomValue>(points[0]).Get<Point>();
  EXPECT_EQ(point.x, 1);
  EXPECT_EQ(point.y, -2);
}

// How many lists wrap the innermost value, and that value.
std::pair<int, EncodableValue> ListDepth(EncodableValue value) {
  int depth = 0;
  while (auto* list = std::get_if<ValueList>(&value)) {
    if (list->empty()) return {depth + 1, EncodableValue(ValueList{})};
    ++depth;
    EncodableValue inner = std::move(list->front());
    value = std::move(inner);
  }
  return {depth, value};
}

TEST(StandardCodecTest, NestingDepthIsBounded) {
  const Bytes open_list = Hex("0C 01");
  const int limit = StandardCodecSerializer::kMaxNestingDepth;
  ASSERT_GE(limit, 128);

  // At the limit: the top-level list and `limit` lists below it, all read.
  const Decoded at_limit = Decode(Concat(Repeat(open_list, limit), Hex("0C 00")));
  EXPECT_EQ(at_limit.errors, "");
  EXPECT_EQ(ListDepth(at_limit.value), std::make_pair(limit + 1, EncodableValue(ValueList{})));

  // One level more: the too-deep value is null.
  const Decoded over_limit = Decode(Concat(Repeat(open_list, limit + 1), Hex("0C 00")));
  EXPECT_EQ(over_limit.errors, kTooDeep);
  EXPECT_EQ(ListDepth(over_limit.value), std::make_pair(limit + 1, EncodableValue()));

  // A 300 KB message of nested list tags: one line, no crash.
  const Decoded hostile = Decode(Repeat(open_list, 150000));
  EXPECT_EQ(hostile.errors, kTooDeep);
  EXPECT_EQ(ListDepth(hostile.value).first, limit + 1);

  // The rest of the message is skipped: the outer list keeps what it had.
  const Decoded sibling =
      Decode(Concat(Concat(Hex("0C 02"), Repeat(open_list, limit)), Hex("0C 00 01")));
  EXPECT_EQ(sibling.errors, kTooDeep);
  EXPECT_EQ(std::get<ValueList>(sibling.value).size(), 1u);

  // Maps nest through their values and keys alike.
  EXPECT_EQ(Decode(Repeat(Hex("0D 01 00"), 100000)).errors, kTooDeep);
  EXPECT_EQ(Decode(Repeat(Hex("0D 01"), 100000)).errors, kTooDeep);
}

// The null standing in for a too-deep value is no deeper than the limit
// allows, so encoding the decoded value and decoding it again loses nothing:
// here the entry read first sorts last, after the too-deep one.
TEST(StandardCodecTest, TooDeepValueRoundTripsWithoutLosingLaterEntries) {
  const int limit = StandardCodecSerializer::kMaxNestingDepth;
  const Bytes bytes =
      Concat(Concat(Hex("0D 02 07 01 7A 01 00"), Repeat(Hex("0C 01"), limit)), Hex("0C 00"));
  const Decoded first = Decode(bytes);
  EXPECT_EQ(first.errors, kTooDeep);
  const auto& map = std::get<ValueMap>(first.value);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(ListDepth(map.begin()->second), std::make_pair(limit, EncodableValue()));

  const Decoded second = Decode(Encode(first.value));
  EXPECT_EQ(second.errors, "");
  EXPECT_EQ(second.value, first.value);
}

TEST(StandardCodecTest, NestingDepthHoldsThroughExtensionsWellInsideTheStack) {
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance(&Records());
  // Records inside records, each one as tag 130 and a one-element list.
  const Bytes nested_records = Repeat(Hex("82 0C 01"), 100000);
  const char* top = static_cast<const char*>(__builtin_frame_address(0));
  Records().deepest_frame = nullptr;
  const Decoded decoded = Decode(nested_records, codec);
  EXPECT_EQ(decoded.errors, kTooDeep);
  ASSERT_NE(Records().deepest_frame, nullptr);
  const size_t stack_used = static_cast<size_t>(top - Records().deepest_frame);
  // The Windows main thread has 1 MiB of stack.
  EXPECT_LT(stack_used, 512u * 1024u);
  RecordProperty("stack_used_bytes", std::to_string(stack_used));
  std::cout << "stack used by a decode at the nesting limit: " << stack_used << " bytes\n";

  int records = 0;
  const EncodableValue* value = &decoded.value;
  while (const auto* custom = std::get_if<CustomValue>(value)) {
    ++records;
    value = &custom->Get<Box>().contents;
  }
  // A record every second level (its list is the other), from the top down.
  EXPECT_EQ(records, StandardCodecSerializer::kMaxNestingDepth / 2 + 1);
}

// Each level's count fits in the bytes left, but the levels add up: the
// slots that enclosing lists reserved and have not filled yet need bytes of
// their own, so a list may only reserve what is left beyond them. A message
// of n bytes, well-formed or not, never holds more than
// 2 x sizeof(EncodableValue) x n + 1 MiB while it is decoded.
TEST(StandardCodecTest, DecodingHeapIsBoundedByTheMessageAcrossNestingLevels) {
  const Bytes million = Hex("0C FF 40 42 0F 00");  // a list declaring 1,000,000 elements
  const Bytes nulls(size_t{1} << 20, 0);
  // Every list below the first is refused: an invalid read and an empty list,
  // after which the list around it reads on.
  const struct {
    const char* what;
    Bytes bytes;
    size_t refused;
  } cases[] = {
      {"256 nested lists", Concat(Repeat(million, 256), nulls), 255},
      {"lists behind map entries", Concat(Repeat(Concat(Hex("0D 01 00"), million), 128), nulls),
       127},
      {"lists behind map keys", Concat(Repeat(Concat(Hex("0D 01"), million), 128), nulls), 127},
      {"lists behind extension records", Concat(Repeat(Concat(Hex("82"), million), 128), nulls),
       127},
  };
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance(&Records());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t bound = DecodingHeapBound(c.bytes.size());
    const Watched watched = WatchDecode(c.bytes, 4 * bound, codec);
    EXPECT_FALSE(watched.out_of_memory);
    EXPECT_LE(watched.peak, bound);
    EXPECT_EQ(CountOf(watched.decoded.errors, kInvalidRead), c.refused);
    if (const auto* list = std::get_if<ValueList>(&watched.decoded.value)) {
      ASSERT_EQ(list->size(), 1000000u);
      EXPECT_EQ((*list)[0], EncodableValue(ValueList{}));
      EXPECT_EQ((*list)[c.refused - 1], EncodableValue(ValueList{}));
      EXPECT_TRUE((*list)[c.refused].IsNull());
    }
    std::cout << c.what << ": " << c.bytes.size() << " bytes, peak heap " << watched.peak
              << " bytes\n";
  }
}

// A well-formed list is reserved exactly, in one allocation: its peak is its
// elements and little more (growing by doubling would take up to twice as
// much, and copy every element on the way).
TEST(StandardCodecTest, WellFormedListIsReservedExactly) {
  const Bytes bytes = Concat(Hex("0C FF 40 42 0F 00"), Bytes(1000000, 0));
  const Watched watched = WatchDecode(bytes, 4 * DecodingHeapBound(bytes.size()));
  ASSERT_FALSE(watched.out_of_memory);
  EXPECT_EQ(watched.decoded.errors, "");
  EXPECT_EQ(std::get<ValueList>(watched.decoded.value).size(), 1000000u);
  EXPECT_GE(watched.peak, sizeof(EncodableValue) * 1000000);
  EXPECT_LE(watched.peak, sizeof(EncodableValue) * 1000000 + 4096);
  EXPECT_LE(watched.peak, DecodingHeapBound(bytes.size()));
}

}  // namespace
}  // namespace flutter
