#include "flutter/byte_streams.h"

#include <cstring>
#include <iostream>

namespace flutter {

namespace internal {
void PrintInvalidRead() { std::cerr << "Invalid read in StandardCodecByteStreamReader" << std::endl; }
}  // namespace internal

uint8_t ByteBufferStreamReader::ReadByte() {
  if (position_ >= size_) {
    internal::PrintInvalidRead();
    return 0;
  }
  return bytes_[position_++];
}

void ByteBufferStreamReader::ReadBytes(uint8_t* destination, size_t length) {
  // Written so that neither sum can overflow: ReadAlignment may have moved
  // the position past the end.
  if (position_ > size_ || length > size_ - position_) {
    internal::PrintInvalidRead();
    return;
  }
  if (length == 0) return;
  std::memcpy(destination, bytes_ + position_, length);
  position_ += length;
}

void ByteBufferStreamReader::ReadAlignment(uint8_t alignment) {
  if (alignment == 0) return;
  const uint64_t misalignment = position_ % alignment;
  if (misalignment != 0) position_ += alignment - misalignment;
}

size_t ByteBufferStreamReader::BytesRemaining() const {
  return position_ < size_ ? static_cast<size_t>(size_ - position_) : 0;
}

void ByteBufferStreamWriter::WriteByte(uint8_t byte) { buffer_->push_back(byte); }

void ByteBufferStreamWriter::WriteBytes(const uint8_t* source, size_t length) {
  if (length == 0) return;
  buffer_->insert(buffer_->end(), source, source + length);
}

void ByteBufferStreamWriter::WriteAlignment(uint8_t alignment) {
  if (alignment == 0) return;
  while (buffer_->size() % alignment != 0) WriteByte(0);
}

}  // namespace flutter
