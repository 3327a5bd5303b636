// The core plugin's codec on arbitrary bytes, where tags 129 and 130 may
// appear anywhere a value may. A message either decodes to a value or, when a
// record tag announces contents that make no record, to nothing; never more.
// Decoding stays within its heap bound (bounded_decode.h), records built
// beside their lists included.
// A decoded value survives a round trip: its encoding decodes again to a
// value with the same contents.
//
// The key ordering compares custom values by identity, so two decodes of the
// same record are never equivalent under it; the round trip is therefore
// checked with an ordering of contents: records by their entry lists, doubles
// by their bits (the codec copies them exactly), maps as their entries sorted
// by that same ordering (a map keyed by records is written in the order of
// the records' addresses, which changes from one decode to the next).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "firebase_core/core_firebase_options.h"
#include "firebase_core/core_initialize_response.h"
#include "firebase_core/pigeon_codec.h"
#include "flutter/encodable_value.h"
#include "fuzz/bounded_decode.h"
#include "fuzz/fuzz_check.h"

namespace {

using flutter::CustomValue;
using flutter::EncodableValue;
using flutter::ValueList;
using flutter::ValueMap;

int CompareContents(const EncodableValue& a, const EncodableValue& b);

template <typename T>
int CompareScalars(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareDoubleBits(double a, double b) {
  uint64_t bits_a = 0;
  uint64_t bits_b = 0;
  std::memcpy(&bits_a, &a, sizeof(a));
  std::memcpy(&bits_b, &b, sizeof(b));
  return CompareScalars(bits_a, bits_b);
}

int CompareLists(const ValueList& a, const ValueList& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (const int order = CompareContents(a[i], b[i])) return order;
  }
  return CompareScalars(a.size(), b.size());
}

using Entry = std::pair<const EncodableValue*, const EncodableValue*>;

std::vector<Entry> SortedEntries(const ValueMap& map) {
  std::vector<Entry> entries;
  for (const auto& [key, value] : map) entries.emplace_back(&key, &value);
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    if (const int order = CompareContents(*x.first, *y.first)) return order < 0;
    return CompareContents(*x.second, *y.second) < 0;
  });
  return entries;
}

int CompareMaps(const ValueMap& a, const ValueMap& b) {
  const std::vector<Entry> entries_a = SortedEntries(a);
  const std::vector<Entry> entries_b = SortedEntries(b);
  for (size_t i = 0; i < entries_a.size() && i < entries_b.size(); ++i) {
    if (const int order = CompareContents(*entries_a[i].first, *entries_b[i].first)) return order;
    if (const int order = CompareContents(*entries_a[i].second, *entries_b[i].second)) return order;
  }
  return CompareScalars(entries_a.size(), entries_b.size());
}

// Records first by kind (options, then responses), then by their entry lists;
// the decoder makes no custom value of any other kind.
int CompareRecords(const CustomValue& a, const CustomValue& b) {
  const auto kind = [](const CustomValue& value) {
    if (value.Holds<firebase_core_windows::CoreFirebaseOptions>()) return 0;
    if (value.Holds<firebase_core_windows::CoreInitializeResponse>()) return 1;
    return 2;
  };
  const auto entries = [](const CustomValue& value) {
    if (value.Holds<firebase_core_windows::CoreFirebaseOptions>()) {
      return value.Get<firebase_core_windows::CoreFirebaseOptions>().ToValueList();
    }
    return value.Get<firebase_core_windows::CoreInitializeResponse>().ToValueList();
  };
  const int kind_a = kind(a);
  const int kind_b = kind(b);
  FUZZ_CHECK(kind_a != 2 && kind_b != 2, "decoded custom values hold one of the two records");
  if (kind_a != kind_b) return CompareScalars(kind_a, kind_b);
  return CompareLists(entries(a), entries(b));
}

template <typename T>
int CompareArrays(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return CompareScalars(a.size(), b.size());
  return a.empty() ? 0 : std::memcmp(a.data(), b.data(), a.size() * sizeof(T));
}

int CompareContents(const EncodableValue& a, const EncodableValue& b) {
  if (a.index() != b.index()) return CompareScalars(a.index(), b.index());
  switch (a.index()) {
    case flutter::kNullIndex:
      return 0;
    case flutter::kBoolIndex:
      return CompareScalars(std::get<bool>(a), std::get<bool>(b));
    case flutter::kInt32Index:
      return CompareScalars(std::get<int32_t>(a), std::get<int32_t>(b));
    case flutter::kInt64Index:
      return CompareScalars(std::get<int64_t>(a), std::get<int64_t>(b));
    case flutter::kDoubleIndex:
      return CompareDoubleBits(std::get<double>(a), std::get<double>(b));
    case flutter::kStringIndex:
      return std::get<std::string>(a).compare(std::get<std::string>(b));
    case flutter::kUInt8ArrayIndex:
      return CompareArrays(std::get<std::vector<uint8_t>>(a), std::get<std::vector<uint8_t>>(b));
    case flutter::kInt32ArrayIndex:
      return CompareArrays(std::get<std::vector<int32_t>>(a), std::get<std::vector<int32_t>>(b));
    case flutter::kInt64ArrayIndex:
      return CompareArrays(std::get<std::vector<int64_t>>(a), std::get<std::vector<int64_t>>(b));
    case flutter::kDoubleArrayIndex:
      return CompareArrays(std::get<std::vector<double>>(a), std::get<std::vector<double>>(b));
    case flutter::kListIndex:
      return CompareLists(std::get<ValueList>(a), std::get<ValueList>(b));
    case flutter::kMapIndex:
      return CompareMaps(std::get<ValueMap>(a), std::get<ValueMap>(b));
    case flutter::kCustomValueIndex:
      return CompareRecords(std::get<CustomValue>(a), std::get<CustomValue>(b));
    case flutter::kFloat32ArrayIndex:
      return CompareArrays(std::get<std::vector<float>>(a), std::get<std::vector<float>>(b));
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const flutter::StandardMessageCodec& codec = firebase_core_windows::PluginCodec();
  std::unique_ptr<EncodableValue> first = DecodeWithinHeapBound(codec, data, size);
  if (first == nullptr) return 0;  // a record tag with contents that make no record

  const std::unique_ptr<std::vector<uint8_t>> encoded = codec.EncodeMessage(*first);
  FUZZ_CHECK(encoded != nullptr && !encoded->empty(), "every value encodes to at least a tag");
  std::unique_ptr<EncodableValue> second = codec.DecodeMessage(encoded->data(), encoded->size());
  FUZZ_CHECK(second != nullptr, "the encoding of a decoded value decodes again");
  FUZZ_CHECK(CompareContents(*first, *second) == 0,
             "the round-tripped value has the contents of the decoded one");
  return 0;
}
