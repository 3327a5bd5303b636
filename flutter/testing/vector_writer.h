// A byte writer of another kind than the codec's own buffer writer, for tests
// and comparisons: a serializer reaches it only through the stream's virtual
// operations, so writing a value through it and through the codec shows that
// both paths give the same bytes.
//
// Header-only and built on the public stream interface alone, so that a tool
// can compile it against older versions of the tree. Not thread-safe.
#ifndef FLUTTER_TESTING_VECTOR_WRITER_H_
#define FLUTTER_TESTING_VECTOR_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flutter/byte_streams.h"

namespace flutter {
namespace codec_testing {

class VectorWriter : public ByteStreamWriter {
 public:
  void WriteByte(uint8_t byte) override { bytes.push_back(byte); }
  void WriteBytes(const uint8_t* source, size_t length) override {
    bytes.insert(bytes.end(), source, source + length);
  }
  void WriteAlignment(uint8_t alignment) override {
    while (bytes.size() % alignment != 0) bytes.push_back(0);
  }

  std::vector<uint8_t> bytes;  // everything written, in order
};

}  // namespace codec_testing
}  // namespace flutter

#endif  // FLUTTER_TESTING_VECTOR_WRITER_H_
