#include "flutter/standard_codec_serializer.h"

#include <cstddef>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/no_destructor.h"

namespace flutter {

// Numbers travel little-endian and are copied as they lie in memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the codec assumes a little-endian host");

namespace {

enum Tag : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kLegacyString = 5,  // read as a string, never written
  kDouble = 6,
  kString = 7,
  kUInt8Array = 8,
  kInt32Array = 9,
  kInt64Array = 10,
  kDoubleArray = 11,
  kList = 12,
  kMap = 13,
  kFloat32Array = 14,
};

// Stream access: the codec's own buffer streams directly (inline, no
// virtual call per number), any other stream through its virtual slots.
uint8_t GetByte(ByteStreamReader* stream) {
  if (ByteBufferStreamReader* buffer = internal::AsBufferReader(stream)) return buffer->ReadByte();
  return stream->ReadByte();
}

void GetBytes(ByteStreamReader* stream, uint8_t* destination, size_t length) {
  if (ByteBufferStreamReader* buffer = internal::AsBufferReader(stream)) {
    buffer->ReadBytes(destination, length);
  } else {
    stream->ReadBytes(destination, length);
  }
}

void SkipAlignment(ByteStreamReader* stream, uint8_t alignment) {
  if (ByteBufferStreamReader* buffer = internal::AsBufferReader(stream)) {
    buffer->ReadAlignment(alignment);
  } else {
    stream->ReadAlignment(alignment);
  }
}

size_t Remaining(ByteStreamReader* stream) {
  if (ByteBufferStreamReader* buffer = internal::AsBufferReader(stream)) return buffer->BytesRemaining();
  return stream->BytesRemaining();
}

void PutByte(ByteStreamWriter* stream, uint8_t byte) {
  if (ByteBufferStreamWriter* buffer = internal::AsBufferWriter(stream)) {
    buffer->WriteByte(byte);
  } else {
    stream->WriteByte(byte);
  }
}

void PutBytes(ByteStreamWriter* stream, const uint8_t* source, size_t length) {
  if (ByteBufferStreamWriter* buffer = internal::AsBufferWriter(stream)) {
    buffer->WriteBytes(source, length);
  } else {
    stream->WriteBytes(source, length);
  }
}

void PutAlignment(ByteStreamWriter* stream, uint8_t alignment) {
  if (ByteBufferStreamWriter* buffer = internal::AsBufferWriter(stream)) {
    buffer->WriteAlignment(alignment);
  } else {
    stream->WriteAlignment(alignment);
  }
}

template <typename T>
void WriteNumber(T number, ByteStreamWriter* stream) {
  PutBytes(stream, reinterpret_cast<const uint8_t*>(&number), sizeof(number));
}

template <typename T>
T ReadNumber(ByteStreamReader* stream) {
  T number{};
  GetBytes(stream, reinterpret_cast<uint8_t*>(&number), sizeof(number));
  return number;
}

size_t ReadSizeFrom(ByteStreamReader* stream) {
  const uint8_t first = GetByte(stream);
  if (first < 254) return first;
  if (first == 254) return ReadNumber<uint16_t>(stream);
  return ReadNumber<uint32_t>(stream);
}

// The size form into `out` (room for 5 bytes); returns the byte count.
size_t EncodeSize(size_t size, uint8_t* out) {
  if (size < 254) {
    out[0] = static_cast<uint8_t>(size);
    return 1;
  }
  if (size <= 0xffff) {
    const auto size16 = static_cast<uint16_t>(size);
    out[0] = 254;
    std::memcpy(out + 1, &size16, sizeof(size16));
    return 3;
  }
  const auto size32 = static_cast<uint32_t>(size);
  out[0] = 255;
  std::memcpy(out + 1, &size32, sizeof(size32));
  return 5;
}

void WriteSizeTo(size_t size, ByteStreamWriter* stream) {
  uint8_t bytes[5];
  PutBytes(stream, bytes, EncodeSize(size, bytes));
}

// A tag followed by its size and, when small, its payload, handed to the
// writer in one call: small values dominate real messages, and each writer
// call is a virtual call that appends to a vector.
class Header {
 public:
  explicit Header(uint8_t tag) { bytes_[length_++] = tag; }
  Header& Size(size_t size) {
    length_ += EncodeSize(size, bytes_ + length_);
    return *this;
  }
  template <typename T>
  Header& Number(T number) {
    static_assert(sizeof(T) <= 8);
    std::memcpy(bytes_ + length_, &number, sizeof(number));
    length_ += sizeof(number);
    return *this;
  }
  // Writes the header, then `payload`, joined when they fit together.
  void WriteTo(ByteStreamWriter* stream, const uint8_t* payload = nullptr, size_t payload_length = 0) {
    if (payload_length <= sizeof(bytes_) - length_) {
      if (payload_length != 0) std::memcpy(bytes_ + length_, payload, payload_length);
      PutBytes(stream, bytes_, length_ + payload_length);
      return;
    }
    PutBytes(stream, bytes_, length_);
    PutBytes(stream, payload, payload_length);
  }

 private:
  uint8_t bytes_[32];
  size_t length_ = 0;
};

// Whether `count` items of at least `item_size` bytes each can still be
// read. A count that cannot fit is refused before anything is allocated for
// it, so decoding needs memory proportional to the message.
bool CountFits(ByteStreamReader* stream, size_t count, size_t item_size) {
  const size_t remaining = Remaining(stream);
  return remaining == ByteStreamReader::kUnknownRemaining || count <= remaining / item_size;
}

// Whether a list of `count` elements can still be complete, when `unfilled`
// element slots that enclosing lists reserved come after it: in a complete
// message each of them takes at least its tag byte, and they take disjoint
// bytes. A list is reserved in full before its elements are read; this keeps
// the slots reserved and not yet begun at any time within the bytes left,
// where a bound per level alone would let every level of a nested message
// reserve what the whole rest of it could fill.
bool SlotsFit(ByteStreamReader* stream, size_t count, uint64_t unfilled) {
  const size_t remaining = Remaining(stream);
  return remaining == ByteStreamReader::kUnknownRemaining ||
         (unfilled <= remaining && count <= remaining - unfilled);
}

bool NothingLeft(ByteStreamReader* stream) { return Remaining(stream) == 0; }

// Typed arrays: the count, padding to the element size, then the elements as
// one block. The padding is written and skipped even for an empty array, so
// that both directions follow one rule.
template <typename T>
void WriteArray(uint8_t tag, const std::vector<T>& array, ByteStreamWriter* stream) {
  Header(tag).Size(array.size()).WriteTo(stream);
  if (sizeof(T) > 1) PutAlignment(stream, sizeof(T));
  PutBytes(stream, reinterpret_cast<const uint8_t*>(array.data()), array.size() * sizeof(T));
}

// Walks little-endian elements of type T lying at any alignment in a byte
// range, so that a typed array can be built from the message in one copy,
// without first filling it with zeros. It offers what the vector's range
// constructor uses: the distance in O(1), stepping and reading.
template <typename T>
class ElementIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;

  explicit ElementIterator(const uint8_t* bytes) : bytes_(bytes) {}
  T operator*() const {
    T element;
    std::memcpy(&element, bytes_, sizeof(T));
    return element;
  }
  ElementIterator& operator++() {
    bytes_ += sizeof(T);
    return *this;
  }
  difference_type operator-(const ElementIterator& other) const {
    return (bytes_ - other.bytes_) / static_cast<difference_type>(sizeof(T));
  }
  bool operator==(const ElementIterator& other) const { return bytes_ == other.bytes_; }
  bool operator!=(const ElementIterator& other) const { return bytes_ != other.bytes_; }

 private:
  const uint8_t* bytes_;
};

template <typename T>
std::vector<T> ReadArray(ByteStreamReader* stream) {
  const size_t count = ReadSizeFrom(stream);
  if (sizeof(T) > 1) SkipAlignment(stream, sizeof(T));
  if (!CountFits(stream, count, sizeof(T))) {
    internal::PrintInvalidRead();
    return {};
  }
  if (count == 0) return {};
  if (ByteBufferStreamReader* buffer = internal::AsBufferReader(stream)) {
    const uint8_t* bytes = buffer->ReadInPlace(count * sizeof(T));
    if (bytes == nullptr) return std::vector<T>(count);
    if constexpr (sizeof(T) == 1) {
      return std::vector<T>(bytes, bytes + count);
    } else {
      return std::vector<T>(ElementIterator<T>(bytes), ElementIterator<T>(bytes + count * sizeof(T)));
    }
  }
  std::vector<T> array(count);
  GetBytes(stream, reinterpret_cast<uint8_t*>(array.data()), count * sizeof(T));
  return array;
}

// A string value, built in place inside the value.
EncodableValue ReadString(ByteStreamReader* stream) {
  using Text = std::in_place_type_t<std::string>;
  const size_t length = ReadSizeFrom(stream);
  if (!CountFits(stream, length, 1)) {
    internal::PrintInvalidRead();
    return EncodableValue(Text());
  }
  if (length == 0) return EncodableValue(Text());
  if (ByteBufferStreamReader* buffer = internal::AsBufferReader(stream)) {
    // Copied once, straight from the message.
    const uint8_t* bytes = buffer->ReadInPlace(length);
    if (bytes != nullptr) return EncodableValue(Text(), reinterpret_cast<const char*>(bytes), length);
    return EncodableValue(Text(), length, '\0');
  }
  EncodableValue value(Text(), length, '\0');
  GetBytes(stream, reinterpret_cast<uint8_t*>(std::get<std::string>(value).data()), length);
  return value;
}

// Containers and the rare cases live outside WriteValue, so that writing a
// scalar or a string (most values) needs no saved registers.
[[gnu::noinline]] void WriteList(const StandardCodecSerializer& serializer, const ValueList& list,
                                 ByteStreamWriter* stream) {
  Header(kList).Size(list.size()).WriteTo(stream);
  for (const EncodableValue& element : list) serializer.WriteValue(element, stream);
}

[[gnu::noinline]] void WriteMap(const StandardCodecSerializer& serializer, const ValueMap& map,
                                ByteStreamWriter* stream) {
  Header(kMap).Size(map.size()).WriteTo(stream);
  for (const auto& [key, entry_value] : map) {
    serializer.WriteValue(key, stream);
    serializer.WriteValue(entry_value, stream);
  }
}

// The reader sees null; an extension should have written this value.
[[gnu::noinline]] void WriteUnhandledCustom(ByteStreamWriter* stream) {
  PutByte(stream, kNull);
  std::cerr << "Unhandled custom type in StandardCodecSerializer::WriteValue. "
               "Custom types require codec extensions."
            << std::endl;
}

}  // namespace

const StandardCodecSerializer& StandardCodecSerializer::GetInstance() {
  static const base::NoDestructor<StandardCodecSerializer> instance;
  return *instance;
}

size_t StandardCodecSerializer::ReadSize(ByteStreamReader* stream) const {
  return ReadSizeFrom(stream);
}

void StandardCodecSerializer::WriteSize(size_t size, ByteStreamWriter* stream) const {
  WriteSizeTo(size, stream);
}

void StandardCodecSerializer::WriteValue(const EncodableValue& value,
                                         ByteStreamWriter* stream) const {
  switch (value.index()) {
    case 0:
      PutByte(stream, kNull);
      return;
    case 1:
      PutByte(stream, std::get<bool>(value) ? kTrue : kFalse);
      return;
    case 2:
      Header(kInt32).Number(std::get<int32_t>(value)).WriteTo(stream);
      return;
    case 3:
      Header(kInt64).Number(std::get<int64_t>(value)).WriteTo(stream);
      return;
    case 4:
      PutByte(stream, kDouble);
      PutAlignment(stream, 8);
      WriteNumber(std::get<double>(value), stream);
      return;
    case 5: {
      const auto& text = std::get<std::string>(value);
      Header(kString).Size(text.size()).WriteTo(stream, reinterpret_cast<const uint8_t*>(text.data()), text.size());
      return;
    }
    case 6:
      WriteArray(kUInt8Array, std::get<std::vector<uint8_t>>(value), stream);
      return;
    case 7:
      WriteArray(kInt32Array, std::get<std::vector<int32_t>>(value), stream);
      return;
    case 8:
      WriteArray(kInt64Array, std::get<std::vector<int64_t>>(value), stream);
      return;
    case 9:
      WriteArray(kDoubleArray, std::get<std::vector<double>>(value), stream);
      return;
    case 10:
      WriteList(*this, std::get<ValueList>(value), stream);
      return;
    case 11:
      WriteMap(*this, std::get<ValueMap>(value), stream);
      return;
    case 12:
      WriteUnhandledCustom(stream);
      return;
    case 13:
      WriteArray(kFloat32Array, std::get<std::vector<float>>(value), stream);
      return;
  }
}

EncodableValue StandardCodecSerializer::ReadValueOfType(uint8_t type,
                                                        ByteStreamReader* stream) const {
  switch (type) {
    case kNull:
      return EncodableValue();
    case kTrue:
      return EncodableValue(true);
    case kFalse:
      return EncodableValue(false);
    case kInt32:
      return EncodableValue(ReadNumber<int32_t>(stream));
    case kInt64:
      return EncodableValue(ReadNumber<int64_t>(stream));
    case kDouble:
      SkipAlignment(stream, 8);
      return EncodableValue(ReadNumber<double>(stream));
    case kLegacyString:
    case kString:
      return ReadString(stream);
    case kUInt8Array:
      return EncodableValue(ReadArray<uint8_t>(stream));
    case kInt32Array:
      return EncodableValue(ReadArray<int32_t>(stream));
    case kInt64Array:
      return EncodableValue(ReadArray<int64_t>(stream));
    case kDoubleArray:
      return EncodableValue(ReadArray<double>(stream));
    case kFloat32Array:
      return EncodableValue(ReadArray<float>(stream));
    case kList: {
      const size_t count = ReadSizeFrom(stream);
      ValueList list;
      const uint64_t enclosing = stream->unfilled_slots_;
      if (!SlotsFit(stream, count, enclosing)) {
        internal::PrintInvalidRead();
        return EncodableValue(std::move(list));
      }
      list.reserve(count);
      for (size_t i = 0; i < count && !StopsReading(*stream); ++i) {
        // Every element read so far took at least its tag byte; reading on
        // from an exhausted message would only add nulls.
        if (NothingLeft(stream)) {
          internal::PrintInvalidRead();
          break;
        }
        stream->unfilled_slots_ = enclosing + (count - 1 - i);
        list.push_back(ReadValue(stream));
      }
      stream->unfilled_slots_ = enclosing;
      return EncodableValue(std::move(list));
    }
    case kMap: {
      const size_t count = ReadSizeFrom(stream);
      ValueMap map;
      if (!CountFits(stream, count, 2)) {  // a key and a value, one tag byte each at least
        internal::PrintInvalidRead();
        return EncodableValue(std::move(map));
      }
      for (size_t i = 0; i < count && !StopsReading(*stream); ++i) {
        if (NothingLeft(stream)) {
          internal::PrintInvalidRead();
          break;
        }
        EncodableValue key = ReadValue(stream);
        EncodableValue entry_value = ReadValue(stream);
        // On an equivalent key the first pair stays.
        map.emplace_hint(map.end(), std::move(key), std::move(entry_value));
      }
      return EncodableValue(std::move(map));
    }
  }
  std::cerr << "Unknown type in StandardCodecSerializer::ReadValueOfType: "
            << static_cast<int>(type) << std::endl;
  return EncodableValue();
}

EncodableValue StandardCodecSerializer::ReadValue(ByteStreamReader* stream) const {
  if (StopsReading(*stream)) return EncodableValue();
  const uint8_t type = GetByte(stream);
  // Only what can hold further values counts against the depth: a leaf one
  // level below the limit is read, so the null that stands in for a too-deep
  // value reads back as itself when the decoded value is encoded again.
  const bool may_nest = type == kList || type == kMap || type > kFloat32Array;
  if (may_nest && stream->nesting_depth_ >= kMaxNestingDepth) {
    stream->nesting_too_deep_ = true;
    std::cerr << "Value nested too deeply in StandardCodecSerializer::ReadValue: more than "
              << kMaxNestingDepth << " levels; read as null, rest of message skipped"
              << std::endl;
    return EncodableValue();
  }
  struct DepthGuard {
    explicit DepthGuard(int* counter) : depth(counter) { ++*depth; }
    ~DepthGuard() { --*depth; }
    int* depth;
  } guard(&stream->nesting_depth_);
  return ReadValueOfType(type, stream);
}

}  // namespace flutter
