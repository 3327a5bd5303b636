#include "flutter/encodable_value.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>

namespace flutter {

CustomValue::CustomValue(const CustomValue& other)
    : held_(other.held_ ? other.held_->Clone() : nullptr) {}

CustomValue& CustomValue::operator=(const CustomValue& other) {
  if (this != &other) held_ = other.held_ ? other.held_->Clone() : nullptr;
  return *this;
}

const std::type_info& CustomValue::type() const { return held_ ? held_->type() : typeid(void); }

const void* CustomValue::address() const { return held_ ? held_->address() : nullptr; }

namespace {

// The ordering as a three-way comparison (-1 less, 0 equivalent, 1 greater).
// Containers compare each pair of elements once: a less-than built from two
// less-than calls per element would make every level of nesting double (for
// maps, multiply by six) the work of the level below, so that two small but
// deeply nested values could take practically forever to order.
int Compare(const EncodableValue& a, const EncodableValue& b);

template <typename T>
int CompareScalars(const T& a, const T& b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

// Numbers of one kind in their numeric order. A NaN, which `<` leaves
// unordered against everything, comes after every other number and is
// equivalent to every NaN: without that, a NaN would be equivalent to 1.0
// and to 2.0 while these are not equivalent to each other, which std::map
// cannot cope with.
template <typename T>
int CompareNumbers(T a, T b) {
  if constexpr (std::is_floating_point_v<T>) {
    const bool a_is_nan = std::isnan(a);
    const bool b_is_nan = std::isnan(b);
    if (a_is_nan || b_is_nan) return CompareScalars(a_is_nan, b_is_nan);
  }
  return CompareScalars(a, b);
}

// Lexicographic by element under `compare`; a proper prefix is less.
template <typename Iterator, typename ElementCompare>
int CompareSequences(Iterator a, Iterator a_end, Iterator b, Iterator b_end,
                     ElementCompare compare) {
  for (; a != a_end && b != b_end; ++a, ++b) {
    if (const int order = compare(*a, *b)) return order;
  }
  if (a == a_end) return b == b_end ? 0 : -1;
  return 1;
}

// Arrays of numbers compare element by element in numeric order (for uint8_t
// that is the unsigned order).
template <typename T>
int CompareArrays(const std::vector<T>& a, const std::vector<T>& b) {
  return CompareSequences(a.begin(), a.end(), b.begin(), b.end(), CompareNumbers<T>);
}

int CompareStrings(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);  // unsigned bytes
  if (order != 0) return order < 0 ? -1 : 1;
  return CompareScalars(a.size(), b.size());
}

int CompareLists(const ValueList& a, const ValueList& b) {
  return CompareSequences(a.begin(), a.end(), b.begin(), b.end(), Compare);
}

// Entries in key order; an entry is less when its key is less, or when the
// keys are equivalent and its value is less.
int CompareMaps(const ValueMap& a, const ValueMap& b) {
  return CompareSequences(a.begin(), a.end(), b.begin(), b.end(),
                          [](const ValueMap::value_type& x, const ValueMap::value_type& y) {
                            if (const int order = Compare(x.first, y.first)) return order;
                            return Compare(x.second, y.second);
                          });
}

int Compare(const EncodableValue& a, const EncodableValue& b) {
  if (a.index() != b.index()) return CompareScalars(a.index(), b.index());
  switch (a.index()) {
    case kNullIndex:
      return 0;
    case kBoolIndex:
      return CompareScalars(std::get<bool>(a), std::get<bool>(b));
    case kInt32Index:
      return CompareScalars(std::get<int32_t>(a), std::get<int32_t>(b));
    case kInt64Index:
      return CompareScalars(std::get<int64_t>(a), std::get<int64_t>(b));
    case kDoubleIndex:
      return CompareNumbers(std::get<double>(a), std::get<double>(b));
    case kStringIndex:
      return CompareStrings(std::get<std::string>(a), std::get<std::string>(b));
    case kUInt8ArrayIndex:
      return CompareArrays(std::get<std::vector<uint8_t>>(a), std::get<std::vector<uint8_t>>(b));
    case kInt32ArrayIndex:
      return CompareArrays(std::get<std::vector<int32_t>>(a), std::get<std::vector<int32_t>>(b));
    case kInt64ArrayIndex:
      return CompareArrays(std::get<std::vector<int64_t>>(a), std::get<std::vector<int64_t>>(b));
    case kDoubleArrayIndex:
      return CompareArrays(std::get<std::vector<double>>(a), std::get<std::vector<double>>(b));
    case kListIndex:
      return CompareLists(std::get<ValueList>(a), std::get<ValueList>(b));
    case kMapIndex:
      return CompareMaps(std::get<ValueMap>(a), std::get<ValueMap>(b));
    case kCustomValueIndex: {
      // Identity, not contents. std::less gives a total order over pointers.
      const void* x = std::get<CustomValue>(a).address();
      const void* y = std::get<CustomValue>(b).address();
      if (std::less<const void*>()(x, y)) return -1;
      return std::less<const void*>()(y, x) ? 1 : 0;
    }
    case kFloat32ArrayIndex:
      return CompareArrays(std::get<std::vector<float>>(a), std::get<std::vector<float>>(b));
  }
  return 0;  // valueless_by_exception: nothing to order by
}

}  // namespace

bool operator<(const EncodableValue& a, const EncodableValue& b) { return Compare(a, b) < 0; }

bool operator==(const EncodableValue& a, const EncodableValue& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, CustomValue>) {
          return x.address() == y.address();
        } else {
          return x == y;  // lists and maps recurse through this operator
        }
      },
      static_cast<const internal::EncodableVariant&>(a));
}

}  // namespace flutter
