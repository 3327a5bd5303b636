// The standard message codec beside msgpack-cxx and memcpy, on the same data.
//
// Every case reports bytes per second over one common byte count (the size of
// the standard codec's message, shown as "bytes"), so the rates of one case
// compare directly:
//   <case>/standard/encode|decode  EncodableValue to bytes and back
//   <case>/msgpack/pack            the same data from the equivalent C++
//                                  containers (std::vector, std::map,
//                                  std::string) through msgpack-cxx
//   <case>/msgpack/unpack          and back into owned containers, msgpack
//                                  copying strings and binary data into its
//                                  zone first (its default)
//   <case>/msgpack/unpack_ref      the same with msgpack's reference function,
//                                  which leaves them in the message: the form
//                                  a user who cares about speed uses
// Cases: an initializeApp-sized request, a 1 MiB 8-bit array, a 128k-element
// double array, a map of 1000 string keys to 32-bit integers. The request
// also has
//   <case>/typed/encode            a hand-written encoder of that one shape,
//                                  writing the same bytes into the same kind
//                                  of buffer: what a codec that knew the types
//                                  at compile time could reach
// and the arrays have the copies their wire layout allows, the payload only
// (nothing allocated):
//   <case>/memcpy/into_message     into its place in a message, which starts
//                                  6 or 8 bytes into an aligned block
//   <case>/memcpy/out_of_message   out of that place into an aligned array

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include "flutter/encodable_value.h"
#include "flutter/standard_message_codec.h"

namespace {

using flutter::EncodableValue;
using flutter::StandardMessageCodec;
using flutter::ValueList;
using flutter::ValueMap;

// The runners look the codec up once, before timing, as a channel does when
// it is set up: the table lookup is not part of encoding or decoding.
const StandardMessageCodec& Codec() { return StandardMessageCodec::GetInstance(); }

// ---- The data, in both shapes ----

// A request like initializeApp: the app name, then fourteen option fields,
// some of them unset.
using InitRequest = std::pair<std::string, std::vector<std::optional<std::string>>>;

InitRequest MakeInitRequest() {
  InitRequest request{"[DEFAULT]", {}};
  const char* const fields[14] = {"AIzaSyD-1234567890abcdefghijklmnopqrstu",
                                  "1:123456789012:android:abcdef0123456789",
                                  "123456789012",
                                  "corvane-example",
                                  nullptr,
                                  "corvane-example.firebaseapp.com",
                                  "https://corvane-example1.database.test",
                                  nullptr,
                                  "corvane-example.bucket.test",
                                  nullptr,
                                  nullptr,
                                  "G-ABCDEFGHIJ",
                                  nullptr,
                                  nullptr};
  for (const char* field : fields) {
    request.second.push_back(field ? std::optional<std::string>(field) : std::nullopt);
  }
  return request;
}

EncodableValue ToValue(const InitRequest& request) {
  ValueList options;
  for (const auto& field : request.second) {
    options.push_back(field ? EncodableValue(*field) : EncodableValue());
  }
  return EncodableValue(
      ValueList{EncodableValue(request.first), EncodableValue(std::move(options))});
}

std::vector<uint8_t> MakeBytes() {
  std::vector<uint8_t> bytes(1 << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131);
  return bytes;
}

std::vector<double> MakeDoubles() {
  std::vector<double> doubles(128 * 1024);
  for (size_t i = 0; i < doubles.size(); ++i) doubles[i] = static_cast<double>(i) * 0.25 - 7.0;
  return doubles;
}

std::map<std::string, int32_t> MakeCounts() {
  std::map<std::string, int32_t> counts;
  for (int32_t i = 0; i < 1000; ++i) counts["key-" + std::to_string(i * 7919 % 100000)] = i;
  return counts;
}

EncodableValue ToValue(const std::map<std::string, int32_t>& counts) {
  ValueMap map;
  for (const auto& [key, count] : counts) map.emplace(EncodableValue(key), EncodableValue(count));
  return EncodableValue(std::move(map));
}

// ---- Runners ----

// Rates over the common byte count, which is also shown as "bytes".
void ReportBytes(benchmark::State& state, size_t size) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}

size_t StandardSize(const EncodableValue& value) { return Codec().EncodeMessage(value)->size(); }

void StandardEncode(benchmark::State& state, const EncodableValue& value) {
  const StandardMessageCodec& codec = Codec();
  for (auto _ : state) {
    auto bytes = codec.EncodeMessage(value);
    benchmark::DoNotOptimize(bytes->data());
  }
  ReportBytes(state, StandardSize(value));
}

void StandardDecode(benchmark::State& state, const EncodableValue& value) {
  const StandardMessageCodec& codec = Codec();
  const auto bytes = codec.EncodeMessage(value);
  for (auto _ : state) {
    auto decoded = codec.DecodeMessage(bytes->data(), bytes->size());
    benchmark::DoNotOptimize(decoded.get());
  }
  ReportBytes(state, bytes->size());
}

// The payload of an array message copied into its place (`offset` bytes
// into an aligned block, as in the message) or out of it.
void MemcpyInto(benchmark::State& state, size_t offset, size_t payload, size_t common_size) {
  std::vector<uint8_t> from(payload, 1), message(offset + payload);
  for (auto _ : state) {
    std::memcpy(message.data() + offset, from.data(), payload);
    benchmark::DoNotOptimize(message.data());
    benchmark::ClobberMemory();
  }
  ReportBytes(state, common_size);
}

void MemcpyOutOf(benchmark::State& state, size_t offset, size_t payload, size_t common_size) {
  std::vector<uint8_t> message(offset + payload, 1), to(payload);
  for (auto _ : state) {
    std::memcpy(to.data(), message.data() + offset, payload);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  ReportBytes(state, common_size);
}

// msgpack: pack from the C++ shape into a buffer; unpack and convert back.
template <typename T, typename Pack>
void MsgpackPack(benchmark::State& state, const T& data, Pack pack, size_t common_size) {
  for (auto _ : state) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    pack(packer, data);
    benchmark::DoNotOptimize(buffer.data());
  }
  ReportBytes(state, common_size);
}

// msgpack's reference function: strings, binary data and extensions stay in
// the message instead of being copied into the unpacker's zone.
bool ReferenceInPlace(msgpack::type::object_type, std::size_t, void*) { return true; }

template <typename T, typename Pack, typename Convert>
void MsgpackUnpack(benchmark::State& state, const T& data, Pack pack, Convert convert,
                   msgpack::unpack_reference_func reference, size_t common_size) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> packer(buffer);
  pack(packer, data);
  for (auto _ : state) {
    msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size(), reference);
    T result = convert(handle.get());
    benchmark::DoNotOptimize(&result);
  }
  ReportBytes(state, common_size);
}

void PackInit(msgpack::packer<msgpack::sbuffer>& packer, const InitRequest& request) {
  packer.pack_array(2);
  packer.pack(request.first);
  packer.pack_array(static_cast<uint32_t>(request.second.size()));
  for (const auto& field : request.second) {
    if (field) {
      packer.pack(*field);
    } else {
      packer.pack_nil();
    }
  }
}

InitRequest UnpackInit(const msgpack::object& object) {
  InitRequest request;
  const msgpack::object_array& outer = object.via.array;
  request.first = outer.ptr[0].as<std::string>();
  const msgpack::object_array& fields = outer.ptr[1].via.array;
  request.second.reserve(fields.size);
  for (uint32_t i = 0; i < fields.size; ++i) {
    const msgpack::object& field = fields.ptr[i];
    request.second.push_back(field.is_nil() ? std::nullopt
                                            : std::optional<std::string>(field.as<std::string>()));
  }
  return request;
}

void PackBytes(msgpack::packer<msgpack::sbuffer>& packer, const std::vector<uint8_t>& bytes) {
  packer.pack_bin(static_cast<uint32_t>(bytes.size()));
  packer.pack_bin_body(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<uint32_t>(bytes.size()));
}

std::vector<uint8_t> UnpackBytes(const msgpack::object& object) {
  const auto* body = reinterpret_cast<const uint8_t*>(object.via.bin.ptr);
  return std::vector<uint8_t>(body, body + object.via.bin.size);
}

template <typename T>
void PackAs(msgpack::packer<msgpack::sbuffer>& packer, const T& data) {
  packer.pack(data);
}

template <typename T>
T ConvertAs(const msgpack::object& object) {
  return object.as<T>();
}

// The initializeApp request of this one shape, written the way the codec's
// fast path writes into its output (a vector sized ahead, then cut to what
// was written) but with every tag and size known in advance: strings below
// 254 bytes, the list sizes fixed.
std::unique_ptr<std::vector<uint8_t>> EncodeInitTyped(const InitRequest& request) {
  auto bytes = std::make_unique<std::vector<uint8_t>>();
  bytes->reserve(512);
  bytes->resize(512);
  uint8_t* at = bytes->data();
  const auto put = [&at](const std::string& text) {
    at[0] = 7;
    at[1] = static_cast<uint8_t>(text.size());
    std::memcpy(at + 2, text.data(), text.size());
    at += 2 + text.size();
  };
  *at++ = 12;
  *at++ = 2;
  put(request.first);
  *at++ = 12;
  *at++ = static_cast<uint8_t>(request.second.size());
  for (const auto& field : request.second) {
    if (field) {
      put(*field);
    } else {
      *at++ = 0;
    }
  }
  bytes->resize(static_cast<size_t>(at - bytes->data()));
  return bytes;
}

void TypedEncode(benchmark::State& state, const InitRequest& request, size_t common_size) {
  for (auto _ : state) {
    auto bytes = EncodeInitTyped(request);
    benchmark::DoNotOptimize(bytes->data());
  }
  ReportBytes(state, common_size);
}

// ---- Registration ----

using Runner = std::function<void(benchmark::State&, size_t)>;

void Register(const std::string& name, Runner run, size_t size) {
  benchmark::RegisterBenchmark(name.c_str(),
                               [run, size](benchmark::State& state) { run(state, size); });
}

template <typename T>
void RegisterCase(const std::string& name, const T& data, const EncodableValue& value,
                  void (*pack)(msgpack::packer<msgpack::sbuffer>&, const T&),
                  T (*convert)(const msgpack::object&)) {
  const size_t size = StandardSize(value);
  benchmark::RegisterBenchmark((name + "/standard/encode").c_str(),
                               [value](benchmark::State& state) { StandardEncode(state, value); });
  benchmark::RegisterBenchmark((name + "/standard/decode").c_str(),
                               [value](benchmark::State& state) { StandardDecode(state, value); });
  Register(
      name + "/msgpack/pack",
      [data, pack](benchmark::State& state, size_t common) {
        MsgpackPack(state, data, pack, common);
      },
      size);
  Register(
      name + "/msgpack/unpack",
      [data, pack, convert](benchmark::State& state, size_t common) {
        MsgpackUnpack(state, data, pack, convert, nullptr, common);
      },
      size);
  Register(
      name + "/msgpack/unpack_ref",
      [data, pack, convert](benchmark::State& state, size_t common) {
        MsgpackUnpack(state, data, pack, convert, ReferenceInPlace, common);
      },
      size);
}

// The copies an array's wire layout allows: its payload sits at the end of
// the message, after the tag, the size and the padding.
void RegisterArrayCopies(const std::string& name, const EncodableValue& value, size_t payload) {
  const size_t size = StandardSize(value);
  const size_t offset = size - payload;
  Register(
      name + "/memcpy/into_message",
      [offset, payload](benchmark::State& state, size_t common) {
        MemcpyInto(state, offset, payload, common);
      },
      size);
  Register(
      name + "/memcpy/out_of_message",
      [offset, payload](benchmark::State& state, size_t common) {
        MemcpyOutOf(state, offset, payload, common);
      },
      size);
}

const bool registered = [] {
  const InitRequest init = MakeInitRequest();
  const EncodableValue init_value = ToValue(init);
  RegisterCase<InitRequest>("InitializeApp", init, init_value, PackInit, UnpackInit);
  if (*EncodeInitTyped(init) != *Codec().EncodeMessage(init_value)) {
    std::fprintf(stderr, "codec_bench: the typed encoder writes other bytes than the codec\n");
    std::exit(1);
  }
  Register(
      "InitializeApp/typed/encode",
      [init](benchmark::State& state, size_t common) { TypedEncode(state, init, common); },
      StandardSize(init_value));

  const std::vector<uint8_t> bytes = MakeBytes();
  RegisterCase<std::vector<uint8_t>>("Uint8Array1MiB", bytes, EncodableValue(bytes), PackBytes,
                                     UnpackBytes);
  RegisterArrayCopies("Uint8Array1MiB", EncodableValue(bytes), bytes.size());

  const std::vector<double> doubles = MakeDoubles();
  RegisterCase<std::vector<double>>("DoubleArray128k", doubles, EncodableValue(doubles),
                                    PackAs<std::vector<double>>, ConvertAs<std::vector<double>>);
  RegisterArrayCopies("DoubleArray128k", EncodableValue(doubles), doubles.size() * sizeof(double));

  const std::map<std::string, int32_t> counts = MakeCounts();
  RegisterCase<std::map<std::string, int32_t>>("StringToInt32Map1000", counts, ToValue(counts),
                                               PackAs<std::map<std::string, int32_t>>,
                                               ConvertAs<std::map<std::string, int32_t>>);
  return true;
}();

}  // namespace
