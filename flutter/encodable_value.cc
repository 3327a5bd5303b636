#include "flutter/encodable_value.h"

#include <algorithm>
#include <cstring>

namespace flutter {

CustomValue::CustomValue(const CustomValue& other)
    : held_(other.held_ ? other.held_->Clone() : nullptr) {}

CustomValue& CustomValue::operator=(const CustomValue& other) {
  if (this != &other) held_ = other.held_ ? other.held_->Clone() : nullptr;
  return *this;
}

const std::type_info& CustomValue::type() const {
  return held_ ? held_->type() : typeid(void);
}

const void* CustomValue::address() const { return held_ ? held_->address() : nullptr; }

namespace {

// Lexicographic order of two arrays whose elements compare with `<` (for
// uint8_t that is the unsigned order). A proper prefix is less.
template <typename T>
bool ArrayLess(const std::vector<T>& a, const std::vector<T>& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

bool StringLess(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);  // unsigned bytes
  return order < 0 || (order == 0 && a.size() < b.size());
}

bool MapLess(const ValueMap& a, const ValueMap& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const ValueMap::value_type& x, const ValueMap::value_type& y) {
        if (x.first < y.first) return true;
        if (y.first < x.first) return false;
        return x.second < y.second;
      });
}

}  // namespace

bool operator<(const EncodableValue& a, const EncodableValue& b) {
  if (a.index() != b.index()) return a.index() < b.index();
  switch (a.index()) {
    case 0:
      return false;
    case 1:
      return std::get<bool>(a) < std::get<bool>(b);
    case 2:
      return std::get<int32_t>(a) < std::get<int32_t>(b);
    case 3:
      return std::get<int64_t>(a) < std::get<int64_t>(b);
    case 4:
      return std::get<double>(a) < std::get<double>(b);
    case 5:
      return StringLess(std::get<std::string>(a), std::get<std::string>(b));
    case 6:
      return ArrayLess(std::get<std::vector<uint8_t>>(a), std::get<std::vector<uint8_t>>(b));
    case 7:
      return ArrayLess(std::get<std::vector<int32_t>>(a), std::get<std::vector<int32_t>>(b));
    case 8:
      return ArrayLess(std::get<std::vector<int64_t>>(a), std::get<std::vector<int64_t>>(b));
    case 9:
      return ArrayLess(std::get<std::vector<double>>(a), std::get<std::vector<double>>(b));
    case 10:
      return ArrayLess(std::get<ValueList>(a), std::get<ValueList>(b));
    case 11:
      return MapLess(std::get<ValueMap>(a), std::get<ValueMap>(b));
    case 12:
      // Identity, not contents. std::less gives a total order over pointers.
      return std::less<const void*>()(std::get<CustomValue>(a).address(),
                                      std::get<CustomValue>(b).address());
    case 13:
      return ArrayLess(std::get<std::vector<float>>(a), std::get<std::vector<float>>(b));
  }
  return false;  // valueless_by_exception: nothing to order by
}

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
