// The standard message codec beside msgpack-cxx and memcpy, on the same data.
//
// Every case reports bytes per second over one common byte count (the size of
// the standard codec's message, shown as "bytes"), so the rates of one case
// compare directly:
//   <case>/standard/encode|decode  EncodableValue to bytes and back
//   <case>/msgpack/pack|unpack     the same data from and to the equivalent
//                                  C++ containers (std::vector, std::map,
//                                  std::string), through msgpack-cxx
//   <case>/memcpy                  copying that many bytes
// Cases: an initializeApp-sized request, a 1 MiB 8-bit array, a 128k-element
// double array, a map of 1000 string keys to 32-bit integers.

#include <cstring>
#include <functional>
#include <map>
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
  return EncodableValue(ValueList{EncodableValue(request.first), EncodableValue(std::move(options))});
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

void Memcpy(benchmark::State& state, size_t size) {
  std::vector<uint8_t> from(size, 1), to(size);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  ReportBytes(state, size);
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

template <typename T, typename Pack, typename Convert>
void MsgpackUnpack(benchmark::State& state, const T& data, Pack pack, Convert convert,
                   size_t common_size) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> packer(buffer);
  pack(packer, data);
  for (auto _ : state) {
    msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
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
  packer.pack_bin_body(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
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

// ---- Registration ----

void RegisterCase(const std::string& name, const EncodableValue& value,
                  const std::function<void(benchmark::State&, size_t)>& pack,
                  const std::function<void(benchmark::State&, size_t)>& unpack) {
  const size_t size = StandardSize(value);
  benchmark::RegisterBenchmark((name + "/standard/encode").c_str(),
                               [value](benchmark::State& state) { StandardEncode(state, value); });
  benchmark::RegisterBenchmark((name + "/standard/decode").c_str(),
                               [value](benchmark::State& state) { StandardDecode(state, value); });
  benchmark::RegisterBenchmark((name + "/msgpack/pack").c_str(),
                               [pack, size](benchmark::State& state) { pack(state, size); });
  benchmark::RegisterBenchmark((name + "/msgpack/unpack").c_str(),
                               [unpack, size](benchmark::State& state) { unpack(state, size); });
  benchmark::RegisterBenchmark((name + "/memcpy").c_str(),
                               [size](benchmark::State& state) { Memcpy(state, size); });
}

template <typename T>
void RegisterCase(const std::string& name, const T& data, const EncodableValue& value,
                  void (*pack)(msgpack::packer<msgpack::sbuffer>&, const T&),
                  T (*convert)(const msgpack::object&)) {
  RegisterCase(
      name, value,
      [data, pack](benchmark::State& state, size_t size) { MsgpackPack(state, data, pack, size); },
      [data, pack, convert](benchmark::State& state, size_t size) {
        MsgpackUnpack(state, data, pack, convert, size);
      });
}

const bool registered = [] {
  const InitRequest init = MakeInitRequest();
  RegisterCase<InitRequest>("InitializeApp", init, ToValue(init), PackInit, UnpackInit);

  const std::vector<uint8_t> bytes = MakeBytes();
  RegisterCase<std::vector<uint8_t>>("Uint8Array1MiB", bytes, EncodableValue(bytes), PackBytes,
                                     UnpackBytes);

  const std::vector<double> doubles = MakeDoubles();
  RegisterCase<std::vector<double>>("DoubleArray128k", doubles, EncodableValue(doubles),
                                    PackAs<std::vector<double>>, ConvertAs<std::vector<double>>);

  const std::map<std::string, int32_t> counts = MakeCounts();
  RegisterCase<std::map<std::string, int32_t>>("StringToInt32Map1000", counts, ToValue(counts),
                                                PackAs<std::map<std::string, int32_t>>,
                                                ConvertAs<std::map<std::string, int32_t>>);
  return true;
}();

}  // namespace
