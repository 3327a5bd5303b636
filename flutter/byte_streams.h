#ifndef FLUTTER_BYTE_STREAMS_H_
#define FLUTTER_BYTE_STREAMS_H_

// Byte streams for the standard codec: a reader over a caller-owned byte
// range and a writer appending to a caller-owned vector. A stream object
// belongs to one encode or decode call on one thread.
//
// Reading never throws: a read past the end prints
// "Invalid read in StandardCodecByteStreamReader" on standard error, yields
// zeros and leaves the position where it was.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace flutter {

class ByteStreamReader;
class ByteStreamWriter;
class ByteBufferStreamReader;
class ByteBufferStreamWriter;

namespace internal {
// The stream as the codec's own buffer stream, or null when it is another
// kind. Both buffer streams are final classes with inline operations, so the
// serializer reads and writes them through these without a virtual call per
// number; every other stream goes through the virtual slots.
ByteBufferStreamReader* AsBufferReader(ByteStreamReader* stream);
ByteBufferStreamWriter* AsBufferWriter(ByteStreamWriter* stream);

// The vector a buffer writer appends to. The standard serializer writes some
// values straight into it (see standard_codec_serializer.cc) and leaves its
// size at the write position whenever it returns.
std::vector<uint8_t>* BufferOf(ByteBufferStreamWriter* writer);

// Prints the invalid-read line on standard error; shared by the reader and
// the decoder's bound on declared counts.
void PrintInvalidRead();
}  // namespace internal

class ByteStreamReader {
 public:
  virtual ~ByteStreamReader() = default;
  // The byte at the position, then the position moves on by one.
  virtual uint8_t ReadByte() = 0;
  // Copies `length` bytes to `destination` and moves on by `length`.
  virtual void ReadBytes(uint8_t* destination, size_t length) = 0;
  // Moves the position forward to the next multiple of `alignment`.
  virtual void ReadAlignment(uint8_t alignment) = 0;
  // How many bytes are left to read. The decoder uses it to refuse counts
  // that the rest of the message cannot hold, before allocating for them,
  // which is what bounds a decode's memory by the message's size. Readers
  // that cannot tell keep this default, which bounds nothing.
  virtual size_t BytesRemaining() const { return kUnknownRemaining; }

  static constexpr size_t kUnknownRemaining = std::numeric_limits<size_t>::max();

 private:
  // Per-decode state of StandardCodecSerializer (nesting depth, the element
  // slots that the lists being read have reserved and not begun to fill, and
  // whether an extension found the message undecodable), kept with the reader
  // so that one shared, stateless serializer can track it; the codec reads
  // the last.
  friend class StandardCodecSerializer;
  friend class StandardMessageCodec;
  friend class ByteBufferStreamReader;
  friend ByteBufferStreamReader* internal::AsBufferReader(ByteStreamReader* stream);
  uint64_t unfilled_slots_ = 0;
  int nesting_depth_ = 0;
  bool nesting_too_deep_ = false;
  bool undecodable_ = false;
  bool is_buffer_reader_ = false;  // set by ByteBufferStreamReader only
};

class ByteStreamWriter {
 public:
  virtual ~ByteStreamWriter() = default;
  virtual void WriteByte(uint8_t byte) = 0;
  virtual void WriteBytes(const uint8_t* source, size_t length) = 0;
  // Writes zero bytes until the position is a multiple of `alignment`.
  virtual void WriteAlignment(uint8_t alignment) = 0;

 private:
  friend class ByteBufferStreamWriter;
  friend ByteBufferStreamWriter* internal::AsBufferWriter(ByteStreamWriter* stream);
  bool is_buffer_writer_ = false;  // set by ByteBufferStreamWriter only
};

// Reads from [bytes, bytes + size); the caller keeps the range alive. The
// position counts from `bytes`.
class ByteBufferStreamReader final : public ByteStreamReader {
 public:
  ByteBufferStreamReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {
    is_buffer_reader_ = true;
  }

  uint8_t ReadByte() override {
    if (position_ >= size_) {
      internal::PrintInvalidRead();
      return 0;
    }
    return bytes_[position_++];
  }

  void ReadBytes(uint8_t* destination, size_t length) override {
    const uint8_t* source = ReadInPlace(length);
    if (source != nullptr && length != 0) std::memcpy(destination, source, length);
  }

  void ReadAlignment(uint8_t alignment) override {
    if (alignment == 0) return;
    const uint64_t misalignment = position_ % alignment;
    if (misalignment != 0) position_ += alignment - misalignment;
  }

  size_t BytesRemaining() const override {
    return position_ < size_ ? static_cast<size_t>(size_ - position_) : 0;
  }

  // The next `length` bytes where they lie in the caller's range, and the
  // position moves on by `length`. Past the end: prints the invalid-read
  // line, returns null and leaves the position. Lets the decoder build a
  // string or byte array straight from the message, copying once.
  const uint8_t* ReadInPlace(size_t length) {
    // Written so that neither sum can overflow: ReadAlignment may have moved
    // the position past the end.
    if (position_ > size_ || length > size_ - position_) {
      internal::PrintInvalidRead();
      return nullptr;
    }
    const uint8_t* source = bytes_ + position_;
    position_ += length;
    return source;
  }

 private:
  const uint8_t* bytes_;
  uint64_t size_;
  uint64_t position_ = 0;
};

// Appends to `*buffer`, which the caller owns and keeps alive; the position
// is the vector's size, so alignment counts from the vector's first byte.
class ByteBufferStreamWriter final : public ByteStreamWriter {
 public:
  explicit ByteBufferStreamWriter(std::vector<uint8_t>* buffer) : buffer_(buffer) {
    is_buffer_writer_ = true;
  }

  void WriteByte(uint8_t byte) override { buffer_->push_back(byte); }

  void WriteBytes(const uint8_t* source, size_t length) override {
    if (length != 0) buffer_->insert(buffer_->end(), source, source + length);
  }

  void WriteAlignment(uint8_t alignment) override {
    if (alignment == 0) return;
    while (buffer_->size() % alignment != 0) WriteByte(0);
  }

 private:
  friend std::vector<uint8_t>* internal::BufferOf(ByteBufferStreamWriter* writer);
  std::vector<uint8_t>* buffer_;
};

namespace internal {
inline ByteBufferStreamReader* AsBufferReader(ByteStreamReader* stream) {
  return stream->is_buffer_reader_ ? static_cast<ByteBufferStreamReader*>(stream) : nullptr;
}
inline ByteBufferStreamWriter* AsBufferWriter(ByteStreamWriter* stream) {
  return stream->is_buffer_writer_ ? static_cast<ByteBufferStreamWriter*>(stream) : nullptr;
}
inline std::vector<uint8_t>* BufferOf(ByteBufferStreamWriter* writer) { return writer->buffer_; }
}  // namespace internal

}  // namespace flutter

#endif  // FLUTTER_BYTE_STREAMS_H_
