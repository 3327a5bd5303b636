#include "flutter/standard_codec_serializer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <typeinfo>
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
  if (ByteBufferStreamReader* buffer = internal::AsBufferReader(stream))
    return buffer->BytesRemaining();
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

// How many bytes the size form of `size` takes.
size_t SizeFormLength(size_t size) { return size < 254 ? 1 : size <= 0xffff ? 3 : 5; }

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
  void WriteTo(ByteStreamWriter* stream, const uint8_t* payload = nullptr,
               size_t payload_length = 0) {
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
      // Where the elements lie aligned in memory (the usual case: padding
      // counts from the message start, and message buffers are allocated
      // aligned), the range constructor over element pointers copies them as
      // one block, at memcpy speed whatever the compiler makes of a loop.
      if (reinterpret_cast<uintptr_t>(bytes) % alignof(T) == 0) {
        const T* elements = reinterpret_cast<const T*>(bytes);
        return std::vector<T>(elements, elements + count);
      }
      return std::vector<T>(ElementIterator<T>(bytes),
                            ElementIterator<T>(bytes + count * sizeof(T)));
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
    if (bytes != nullptr)
      return EncodableValue(Text(), reinterpret_cast<const char*>(bytes), length);
    return EncodableValue(Text(), length, '\0');
  }
  EncodableValue value(Text(), length, '\0');
  GetBytes(stream, reinterpret_cast<uint8_t*>(std::get<std::string>(value).data()), length);
  return value;
}

// ---- Lists and maps written straight into the codec's own buffer ----
//
// Where nothing can observe how the values inside a list or map are written
// (the serializer is exactly StandardCodecSerializer, so no extension's
// WriteValue could miss a nested value, and the stream is the codec's own
// buffer writer), the whole container is written by direct recursion through
// a raw cursor over the output vector: each value claims room once and is
// written in one go, tag, size and bytes, instead of being assembled in a
// header and then appended through std::vector::insert. The bytes are those
// of the general path below.

// Payloads of at least this many bytes are appended with one insert, straight
// from the value, so that large strings and arrays are copied once at memcpy
// speed and never zero-filled first.
constexpr size_t kBlockBytes = 4096;

// Where a container is written: first a buffer on the stack, then the output
// vector itself. A message that fits on the stack (most requests and replies)
// reaches the vector with one insert, and none of the vector's room is
// zero-filled for it. Past that the writer moves onto the vector: its size is
// kept beyond the write position, the room ahead zero-filled by resize() and
// overwritten as values are written.
//
// The stack buffer is there above all to spare the vector its growth steps:
// each copies what the vector holds into a new block, which the allocator
// mostly places right after the old one, 16 bytes further modulo 4 KiB, and a
// copy between addresses that close modulo 4 KiB ran 3.5 times slower than
// others on the development machine.
//
// The cursor (`at`) travels as an argument and a return value, so that it
// stays in a register. Every call that can throw records the position first:
// the bytes written so far move into the vector, and the destructor cuts the
// vector back to them. So the vector never holds a byte that was not written:
// when the writer returns, its size is the write position; when an exception
// passes, it holds a prefix of what was written (without the bytes still on
// the stack, if moving them was what failed).
class DirectWriter {
 public:
  explicit DirectWriter(std::vector<uint8_t>* bytes)
      : bytes_(bytes),
        position_(bytes->size()),
        origin_(bytes->size()),
        data_(stack_),
        end_(stack_ + sizeof(stack_)) {}
  ~DirectWriter() {
    if (!on_stack()) bytes_->resize(position_);  // shrinks only: never throws
  }
  DirectWriter(const DirectWriter&) = delete;
  DirectWriter& operator=(const DirectWriter&) = delete;

  uint8_t* cursor() const { return data_ + (position_ - origin_); }
  // Offset of `at` from the vector's first byte, which padding counts from.
  size_t OffsetOf(const uint8_t* at) const { return origin_ + static_cast<size_t>(at - data_); }

  // Makes the vector hold every byte written before `at`, and returns where
  // to write on (the writer is on the vector from then on).
  uint8_t* Record(uint8_t* at) {
    if (on_stack()) {
      bytes_->insert(bytes_->end(), stack_, at);
      position_ = bytes_->size();
      origin_ = 0;
      data_ = bytes_->data();
      end_ = data_ + position_;  // no room ahead yet: the next claim grows
      return end_;
    }
    position_ = OffsetOf(at);
    return at;
  }

  // Room for `length` bytes at `at`; returns where to write them (the writer
  // may have moved onto the vector, or the vector itself may have moved).
  uint8_t* Claim(uint8_t* at, size_t length) {
    if (static_cast<size_t>(end_ - at) >= length) return at;
    return Grow(at, length);
  }

  // Appends `length` bytes at `at` with one insert; returns the new cursor.
  [[gnu::noinline]] uint8_t* AppendBlock(uint8_t* at, const uint8_t* source, size_t length) {
    Record(at);
    bytes_->resize(position_);
    const size_t capacity = bytes_->capacity();
    if (capacity - position_ < length) {
      // Geometric growth, and room for the values after the block.
      bytes_->reserve(std::max(capacity * 2, position_ + length + kFillStep));
    }
    bytes_->insert(bytes_->end(), source, source + length);
    position_ += length;
    Refill(0);
    return cursor();
  }

 private:
  // Holds a typical request or reply (initializeCore's reply for 100 apps
  // takes 15.2 KB); a value that does not fit in what is left moves the
  // writer onto the vector. Used once per call: nested containers are written
  // into the same writer.
  static constexpr size_t kStackBytes = 16384;
  // Zero-filled room ahead of the position is capped at this, so that the
  // fill stays small beside what is written.
  static constexpr size_t kFillStep = 4096;

  bool on_stack() const { return data_ == stack_; }

  [[gnu::noinline]] uint8_t* Grow(uint8_t* at, size_t length) {
    Record(at);
    bytes_->resize(position_);
    const size_t capacity = bytes_->capacity();
    if (capacity - position_ < length) {
      bytes_->reserve(std::max(capacity * 2, position_ + length));
    }
    Refill(length);
    return cursor();
  }

  // Sizes the vector to the position plus the room ahead: at least `length`
  // bytes, up to kFillStep as far as the capacity goes without reallocating.
  void Refill(size_t length) {
    const size_t room = std::min(bytes_->capacity() - position_, std::max(length, kFillStep));
    bytes_->resize(position_ + room);
    data_ = bytes_->data();
    end_ = data_ + position_ + room;
  }

  std::vector<uint8_t>* bytes_;
  size_t position_;  // the write position last recorded, in the vector
  size_t origin_;    // the vector offset that data_ stands for
  uint8_t* data_;
  uint8_t* end_;
  uint8_t stack_[kStackBytes];
};

inline uint8_t* PutSizeAt(uint8_t* at, size_t size) { return at + EncodeSize(size, at); }

// Copies `length` bytes; short ones (most strings of real messages: names,
// keys, identifiers, addresses) with two overlapping fixed-size moves instead
// of a call.
inline void CopyBytes(uint8_t* destination, const void* source, size_t length) {
  const auto* from = static_cast<const uint8_t*>(source);
  if (length <= 16) {
    if (length >= 8) {
      std::memcpy(destination, from, 8);
      std::memcpy(destination + length - 8, from + length - 8, 8);
    } else if (length >= 4) {
      std::memcpy(destination, from, 4);
      std::memcpy(destination + length - 4, from + length - 4, 4);
    } else {
      for (size_t i = 0; i < length; ++i) destination[i] = from[i];
    }
  } else if (length <= 32) {
    std::memcpy(destination, from, 16);
    std::memcpy(destination + length - 16, from + length - 16, 16);
  } else if (length <= 64) {
    std::memcpy(destination, from, 32);
    std::memcpy(destination + length - 32, from + length - 32, 32);
  } else {
    std::memcpy(destination, from, length);
  }
}

// Zero bytes until `at` is a multiple of `alignment` from the vector's start;
// the caller claimed room for them.
inline uint8_t* PadAt(const DirectWriter& out, uint8_t* at, size_t alignment) {
  while (out.OffsetOf(at) % alignment != 0) *at++ = 0;
  return at;
}

// Tag, size form (at most 5 bytes), padding (less than `alignment`) and
// `length` payload bytes.
[[gnu::noinline]] uint8_t* WriteBlockDirect(DirectWriter& out, uint8_t* at, uint8_t tag,
                                            size_t count, size_t alignment, const void* payload,
                                            size_t length) {
  const size_t header = 1 + 5 + (alignment - 1);
  const bool small = length < kBlockBytes;
  at = out.Claim(at, header + (small ? length : 0));
  *at++ = tag;
  at = PutSizeAt(at, count);
  if (alignment > 1) at = PadAt(out, at, alignment);
  if (!small) return out.AppendBlock(at, static_cast<const uint8_t*>(payload), length);
  if (length != 0) std::memcpy(at, payload, length);
  return at + length;
}

template <typename T>
[[gnu::noinline]] uint8_t* WriteArrayDirect(DirectWriter& out, uint8_t* at, uint8_t tag,
                                            const std::vector<T>& array) {
  return WriteBlockDirect(out, at, tag, array.size(), sizeof(T), array.data(),
                          array.size() * sizeof(T));
}

template <typename T>
uint8_t* WriteNumberDirect(DirectWriter& out, uint8_t* at, uint8_t tag, T number) {
  at = out.Claim(at, 1 + sizeof(T));
  *at = tag;
  std::memcpy(at + 1, &number, sizeof(T));
  return at + 1 + sizeof(T);
}

[[gnu::noinline]] uint8_t* WriteOtherDirect(DirectWriter& out, uint8_t* at,
                                            const EncodableValue& value);

// Strings, nulls and 32-bit integers make up most of real messages: each is
// tested on its own and written inline, in the loop over a list or map;
// everything else goes through the switch of WriteOtherDirect.
inline uint8_t* WriteValueDirect(DirectWriter& out, uint8_t* at, const EncodableValue& value) {
  const size_t index = value.index();
  if (index == kStringIndex) {
    const std::string& text = *std::get_if<std::string>(&value);
    const size_t length = text.size();
    if (length >= kBlockBytes) {
      return WriteBlockDirect(out, at, kString, length, 1, text.data(), length);
    }
    at = out.Claim(at, 1 + 5 + length);
    *at = kString;
    at = PutSizeAt(at + 1, length);
    CopyBytes(at, text.data(), length);
    return at + length;
  }
  if (index == kNullIndex) {
    at = out.Claim(at, 1);
    *at = kNull;
    return at + 1;
  }
  if (index == kInt32Index) {
    return WriteNumberDirect(out, at, kInt32, *std::get_if<int32_t>(&value));
  }
  return WriteOtherDirect(out, at, value);
}

uint8_t* WriteListDirect(DirectWriter& out, uint8_t* at, const ValueList& list) {
  at = out.Claim(at, 6);
  *at++ = kList;
  at = PutSizeAt(at, list.size());
  for (const EncodableValue& element : list) at = WriteValueDirect(out, at, element);
  return at;
}

uint8_t* WriteMapDirect(DirectWriter& out, uint8_t* at, const ValueMap& map) {
  at = out.Claim(at, 6);
  *at++ = kMap;
  at = PutSizeAt(at, map.size());
  for (const auto& [key, entry_value] : map) {
    at = WriteValueDirect(out, at, key);
    at = WriteValueDirect(out, at, entry_value);
  }
  return at;
}

[[gnu::noinline]] void PrintUnhandledCustom() {
  std::cerr << "Unhandled custom type in StandardCodecSerializer::WriteValue. "
               "Custom types require codec extensions."
            << std::endl;
}

uint8_t* WriteOtherDirect(DirectWriter& out, uint8_t* at, const EncodableValue& value) {
  switch (value.index()) {
    case kBoolIndex:
      at = out.Claim(at, 1);
      *at = *std::get_if<bool>(&value) ? kTrue : kFalse;
      return at + 1;
    case kInt64Index:
      return WriteNumberDirect(out, at, kInt64, *std::get_if<int64_t>(&value));
    case kDoubleIndex: {
      at = out.Claim(at, 16);
      *at++ = kDouble;
      at = PadAt(out, at, 8);
      const double number = *std::get_if<double>(&value);
      std::memcpy(at, &number, sizeof(number));
      return at + sizeof(number);
    }
    case kUInt8ArrayIndex:
      return WriteArrayDirect(out, at, kUInt8Array, *std::get_if<std::vector<uint8_t>>(&value));
    case kInt32ArrayIndex:
      return WriteArrayDirect(out, at, kInt32Array, *std::get_if<std::vector<int32_t>>(&value));
    case kInt64ArrayIndex:
      return WriteArrayDirect(out, at, kInt64Array, *std::get_if<std::vector<int64_t>>(&value));
    case kDoubleArrayIndex:
      return WriteArrayDirect(out, at, kDoubleArray, *std::get_if<std::vector<double>>(&value));
    case kListIndex:
      return WriteListDirect(out, at, *std::get_if<ValueList>(&value));
    case kMapIndex:
      return WriteMapDirect(out, at, *std::get_if<ValueMap>(&value));
    case kCustomValueIndex:
      // As the general path: the reader sees null.
      at = out.Claim(at, 1);
      *at++ = kNull;
      at = out.Record(at);
      PrintUnhandledCustom();
      return at;
    case kFloat32ArrayIndex:
      return WriteArrayDirect(out, at, kFloat32Array, *std::get_if<std::vector<float>>(&value));
  }
  return at;  // the three kinds of WriteValueDirect never come here
}

// The buffer to write a container straight into, or null when the general
// path must write it.
std::vector<uint8_t>* DirectTarget(const StandardCodecSerializer& serializer,
                                   ByteStreamWriter* stream) {
  ByteBufferStreamWriter* buffer = internal::AsBufferWriter(stream);
  if (buffer == nullptr || typeid(serializer) != typeid(StandardCodecSerializer)) return nullptr;
  return internal::BufferOf(buffer);
}

// ---- The general path ----

// Containers and the rare cases live outside WriteValue, so that writing a
// scalar or a string (most values) needs no saved registers.
[[gnu::noinline]] void WriteList(const StandardCodecSerializer& serializer, const ValueList& list,
                                 ByteStreamWriter* stream) {
  if (std::vector<uint8_t>* bytes = DirectTarget(serializer, stream)) {
    DirectWriter out(bytes);
    out.Record(WriteListDirect(out, out.cursor(), list));
    return;
  }
  Header(kList).Size(list.size()).WriteTo(stream);
  for (const EncodableValue& element : list) serializer.WriteValue(element, stream);
}

[[gnu::noinline]] void WriteMap(const StandardCodecSerializer& serializer, const ValueMap& map,
                                ByteStreamWriter* stream) {
  if (std::vector<uint8_t>* bytes = DirectTarget(serializer, stream)) {
    DirectWriter out(bytes);
    out.Record(WriteMapDirect(out, out.cursor(), map));
    return;
  }
  Header(kMap).Size(map.size()).WriteTo(stream);
  for (const auto& [key, entry_value] : map) {
    serializer.WriteValue(key, stream);
    serializer.WriteValue(entry_value, stream);
  }
}

// The reader sees null; an extension should have written this value.
[[gnu::noinline]] void WriteUnhandledCustom(ByteStreamWriter* stream) {
  PutByte(stream, kNull);
  PrintUnhandledCustom();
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

void StandardCodecSerializer::WriteStringValue(const std::string& text,
                                               ByteStreamWriter* stream) const {
  Header(kString)
      .Size(text.size())
      .WriteTo(stream, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void StandardCodecSerializer::WriteNullValue(ByteStreamWriter* stream) const {
  PutByte(stream, kNull);
}

void StandardCodecSerializer::WriteListHeader(size_t count, ByteStreamWriter* stream) const {
  Header(kList).Size(count).WriteTo(stream);
}

void StandardCodecSerializer::WriteStringList(const std::string* const* entries, size_t count,
                                              ByteStreamWriter* stream) const {
  ByteBufferStreamWriter* buffer = internal::AsBufferWriter(stream);
  if (buffer == nullptr) {
    WriteListHeader(count, stream);
    for (size_t i = 0; i < count; ++i) {
      if (entries[i] != nullptr) {
        WriteStringValue(*entries[i], stream);
      } else {
        WriteNullValue(stream);
      }
    }
    return;
  }
  // The list's length first (a few entries: cheap beside an append each),
  // then one resize and every entry written in place.
  size_t length = 1 + SizeFormLength(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string* entry = entries[i];
    length += entry == nullptr ? 1 : 1 + SizeFormLength(entry->size()) + entry->size();
  }
  std::vector<uint8_t>& bytes = *internal::BufferOf(buffer);
  const size_t start = bytes.size();
  bytes.resize(start + length);
  uint8_t* at = bytes.data() + start;
  *at++ = kList;
  at = PutSizeAt(at, count);
  for (size_t i = 0; i < count; ++i) {
    const std::string* entry = entries[i];
    if (entry == nullptr) {
      *at++ = kNull;
      continue;
    }
    *at++ = kString;
    at = PutSizeAt(at, entry->size());
    CopyBytes(at, entry->data(), entry->size());
    at += entry->size();
  }
}

void StandardCodecSerializer::WriteValue(const EncodableValue& value,
                                         ByteStreamWriter* stream) const {
  switch (value.index()) {
    case kNullIndex:
      WriteNullValue(stream);
      return;
    case kBoolIndex:
      PutByte(stream, std::get<bool>(value) ? kTrue : kFalse);
      return;
    case kInt32Index:
      Header(kInt32).Number(std::get<int32_t>(value)).WriteTo(stream);
      return;
    case kInt64Index:
      Header(kInt64).Number(std::get<int64_t>(value)).WriteTo(stream);
      return;
    case kDoubleIndex:
      PutByte(stream, kDouble);
      PutAlignment(stream, 8);
      WriteNumber(std::get<double>(value), stream);
      return;
    case kStringIndex:
      WriteStringValue(std::get<std::string>(value), stream);
      return;
    case kUInt8ArrayIndex:
      WriteArray(kUInt8Array, std::get<std::vector<uint8_t>>(value), stream);
      return;
    case kInt32ArrayIndex:
      WriteArray(kInt32Array, std::get<std::vector<int32_t>>(value), stream);
      return;
    case kInt64ArrayIndex:
      WriteArray(kInt64Array, std::get<std::vector<int64_t>>(value), stream);
      return;
    case kDoubleArrayIndex:
      WriteArray(kDoubleArray, std::get<std::vector<double>>(value), stream);
      return;
    case kListIndex:
      WriteList(*this, std::get<ValueList>(value), stream);
      return;
    case kMapIndex:
      WriteMap(*this, std::get<ValueMap>(value), stream);
      return;
    case kCustomValueIndex:
      WriteUnhandledCustom(stream);
      return;
    case kFloat32ArrayIndex:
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
              << kMaxNestingDepth << " levels; read as null, rest of message skipped" << std::endl;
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
