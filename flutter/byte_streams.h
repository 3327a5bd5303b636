#pragma once

// Byte streams for the standard codec: a reader over a caller-owned byte
// range and a writer appending to a caller-owned vector. A stream object
// belongs to one encode or decode call on one thread.
//
// Reading never throws: a read past the end prints
// "Invalid read in StandardCodecByteStreamReader" on standard error, yields
// zeros and leaves the position where it was.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace flutter {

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
  // that the rest of the message cannot hold, before allocating for them.
  // Readers that cannot tell keep this default, which bounds nothing.
  virtual size_t BytesRemaining() const { return kUnknownRemaining; }

  static constexpr size_t kUnknownRemaining = std::numeric_limits<size_t>::max();

 private:
  // Per-decode state of StandardCodecSerializer (nesting depth, and whether
  // an extension found the message undecodable), kept with the reader so that
  // one shared, stateless serializer can track it; the codec reads the latter.
  friend class StandardCodecSerializer;
  friend class StandardMessageCodec;
  int nesting_depth_ = 0;
  bool nesting_too_deep_ = false;
  bool undecodable_ = false;
};

class ByteStreamWriter {
 public:
  virtual ~ByteStreamWriter() = default;
  virtual void WriteByte(uint8_t byte) = 0;
  virtual void WriteBytes(const uint8_t* source, size_t length) = 0;
  // Writes zero bytes until the position is a multiple of `alignment`.
  virtual void WriteAlignment(uint8_t alignment) = 0;
};

// Reads from [bytes, bytes + size); the caller keeps the range alive. The
// position counts from `bytes`.
class ByteBufferStreamReader : public ByteStreamReader {
 public:
  ByteBufferStreamReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  uint8_t ReadByte() override;
  void ReadBytes(uint8_t* destination, size_t length) override;
  void ReadAlignment(uint8_t alignment) override;
  size_t BytesRemaining() const override;

 private:
  const uint8_t* bytes_;
  uint64_t size_;
  uint64_t position_ = 0;
};

// Appends to `*buffer`, which the caller owns and keeps alive; the position
// is the vector's size, so alignment counts from the vector's first byte.
class ByteBufferStreamWriter : public ByteStreamWriter {
 public:
  explicit ByteBufferStreamWriter(std::vector<uint8_t>* buffer) : buffer_(buffer) {}

  void WriteByte(uint8_t byte) override;
  void WriteBytes(const uint8_t* source, size_t length) override;
  void WriteAlignment(uint8_t alignment) override;

 private:
  std::vector<uint8_t>* buffer_;
};

namespace internal {
// Prints the invalid-read line on standard error; shared by the reader and
// the decoder's bound on declared counts.
void PrintInvalidRead();
}  // namespace internal

}  // namespace flutter
