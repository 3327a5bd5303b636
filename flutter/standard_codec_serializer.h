#ifndef FLUTTER_STANDARD_CODEC_SERIALIZER_H_
#define FLUTTER_STANDARD_CODEC_SERIALIZER_H_

// The tags of the standard message codec's wire format, and the extension
// point for records of a plugin's own: subclass, override WriteValue and
// ReadValueOfType for tags above 14, and call the base for everything else.
// Nested values are read and written through the virtual slots, so an
// override also sees the values inside lists and maps.
//
// Serializers hold no state and may be used from any thread. Malformed input
// never throws: each failure prints one line on standard error and decoding
// carries on with a null, zero or empty value.
//
// Memory: counts are checked against the bytes left before anything is
// allocated for them, and a list is reserved in full only when its count,
// together with the element slots that the enclosing lists have reserved and
// not yet begun to fill, fits in the bytes left (in a complete message each
// slot takes at least one byte of its own). A count that cannot fit proves
// the message incomplete and reads as an empty value, with the invalid-read
// line. So a well-formed list is reserved exactly, and a decode never holds
// more element slots than its message has bytes: decoding n bytes holds at
// most 2 x sizeof(EncodableValue) x n + 1 MiB, with the codec's own readers
// (a reader whose BytesRemaining cannot tell is trusted with every count).
// An extension keeps to that bound when it builds each record from the
// value it read by taking that value's contents over rather than copying
// them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "flutter/byte_streams.h"
#include "flutter/encodable_value.h"

namespace flutter {

class StandardCodecSerializer {
 public:
  // A list, map or extension record nested deeper than this below the
  // top-level value decodes to null (with one line on standard error, and the
  // rest of the message is left unread), so that a hostile message cannot
  // exhaust the stack. Values that hold no others are read one level deeper,
  // so a decoded value always encodes to a message that decodes in full.
  static constexpr int kMaxNestingDepth = 256;

  StandardCodecSerializer() = default;
  virtual ~StandardCodecSerializer() = default;
  StandardCodecSerializer(const StandardCodecSerializer&) = delete;
  StandardCodecSerializer& operator=(const StandardCodecSerializer&) = delete;

  // The default serializer: a process-lifetime singleton, created on first
  // use and never destroyed.
  static const StandardCodecSerializer& GetInstance();

  // Writes the tag of the value's alternative, then its payload. Where no
  // override could see it (this object is exactly a StandardCodecSerializer
  // and `stream` is a ByteBufferStreamWriter) a list or map is written in one
  // pass, through a buffer on the stack (16 KiB, used once per call), into
  // the writer's vector; the bytes are the same. If writing throws, the
  // vector holds a prefix of the value's bytes and nothing else.
  virtual void WriteValue(const EncodableValue& value, ByteStreamWriter* stream) const;

  // Reads the payload of a value whose tag byte `type` was just consumed.
  virtual EncodableValue ReadValueOfType(uint8_t type, ByteStreamReader* stream) const;

 protected:
  // Reads one tag byte and the value it announces, dispatched through
  // ReadValueOfType. Extensions read their records' contents with it; it
  // enforces kMaxNestingDepth.
  EncodableValue ReadValue(ByteStreamReader* stream) const;

  // For extensions whose tag announces contents that make no valid record:
  // the whole message becomes undecodable. Reading stops (every further
  // ReadValue yields null without reading) and the codec's DecodeMessage
  // returns null instead of a value, so no half-read record reaches a
  // handler. The extension prints its own line saying why.
  static void MarkUndecodable(ByteStreamReader* stream) { stream->undecodable_ = true; }

  // The size form: one byte below 254; 254 and 16 bits up to 65535; 255 and
  // 32 bits above. Sizes of 2^32 and more are written as their low 32 bits.
  size_t ReadSize(ByteStreamReader* stream) const;
  void WriteSize(size_t size, ByteStreamWriter* stream) const;

  // For extensions that lay a record's fields onto the stream themselves
  // instead of building an EncodableValue of them first: the bytes WriteValue
  // writes for a string value, for null, for the start of a list of `count`
  // values (tag and size; the elements follow), and for a whole list of
  // `count` entries each a string or, where the pointer is null, null. The
  // last goes to the codec's own buffer writer in one append.
  void WriteStringValue(const std::string& text, ByteStreamWriter* stream) const;
  void WriteNullValue(ByteStreamWriter* stream) const;
  void WriteListHeader(size_t count, ByteStreamWriter* stream) const;
  void WriteStringList(const std::string* const* entries, size_t count,
                       ByteStreamWriter* stream) const;

 private:
  // Whether decoding has stopped: too deep a value, or an undecodable record.
  static bool StopsReading(const ByteStreamReader& stream) {
    return stream.nesting_too_deep_ || stream.undecodable_;
  }
};

}  // namespace flutter

#endif  // FLUTTER_STANDARD_CODEC_SERIALIZER_H_
