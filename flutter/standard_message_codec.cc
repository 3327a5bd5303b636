#include "flutter/standard_message_codec.h"

#include <map>
#include <mutex>
#include <utility>

#include "base/no_destructor.h"

namespace flutter {

namespace {
// Room reserved before encoding, so that a typical request or reply (one
// app's record is about 160 bytes) is written without regrowing the vector:
// each regrowth is an allocation and a copy. Larger messages grow
// geometrically from there.
constexpr size_t kInitialEncodeCapacity = 512;
}  // namespace

const StandardMessageCodec& StandardMessageCodec::GetInstance(
    const StandardCodecSerializer* serializer) {
  if (serializer == nullptr) serializer = &StandardCodecSerializer::GetInstance();
  // Process-lifetime table: codecs handed out must outlive every channel.
  struct Table {
    std::mutex mutex;
    std::map<const StandardCodecSerializer*, const StandardMessageCodec*> codecs;
  };
  static base::NoDestructor<Table> table;
  std::lock_guard<std::mutex> lock(table->mutex);
  const StandardMessageCodec*& codec = table->codecs[serializer];
  if (codec == nullptr) codec = new StandardMessageCodec(serializer);
  return *codec;
}

std::unique_ptr<EncodableValue> StandardMessageCodec::DecodeMessageInternal(const uint8_t* bytes,
                                                                            size_t size) const {
  if (bytes == nullptr) return std::make_unique<EncodableValue>();
  ByteBufferStreamReader reader(bytes, size);
  const uint8_t type = reader.ReadByte();
  EncodableValue message = serializer_->ReadValueOfType(type, &reader);
  if (reader.undecodable_) return nullptr;  // an extension refused a record
  return std::make_unique<EncodableValue>(std::move(message));
}

std::unique_ptr<std::vector<uint8_t>> StandardMessageCodec::EncodeMessageInternal(
    const EncodableValue& message) const {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  bytes->reserve(kInitialEncodeCapacity);
  ByteBufferStreamWriter writer(bytes.get());
  serializer_->WriteValue(message, &writer);
  return bytes;
}

}  // namespace flutter
