#ifndef FLUTTER_ENCODABLE_VALUE_H_
#define FLUTTER_ENCODABLE_VALUE_H_

// The value exchanged with the Dart side over platform channels.
//
// EncodableValue is a std::variant with a fixed alternative order: the index
// is the standard codec's type switch and the first key of the ordering, so
// the alternatives must never be reordered. Read it with the std::variant
// tools: index() (compared with the names kNullIndex ... kFloat32ArrayIndex
// below), std::holds_alternative<T>(v), std::get<T>(v) (throws
// std::bad_variant_access on the wrong alternative) and std::get_if<T>(&v).
//
// Values own everything they hold and copy deeply. They are plain data: any
// thread may use a value that no other thread is changing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace flutter {

class EncodableValue;

using ValueList = std::vector<EncodableValue>;
// Keys are unique under EncodableValue's operator< (see below).
using ValueMap = std::map<EncodableValue, EncodableValue>;

// Holds one object of any copyable type, for records that only a serializer
// extension knows how to write. Copying copies the held object with its own
// copy constructor. The held object lives on the heap, so its address (the
// identity the ordering uses) stays the same while the holder exists, moves
// included. A moved-from holder is empty: it holds no object and its type()
// is typeid(void).
class CustomValue {
 public:
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, CustomValue>>>
  explicit CustomValue(T&& object)
      : held_(std::make_unique<Held<std::decay_t<T>>>(std::forward<T>(object))) {}

  CustomValue(const CustomValue& other);
  CustomValue& operator=(const CustomValue& other);
  CustomValue(CustomValue&& other) noexcept = default;
  CustomValue& operator=(CustomValue&& other) noexcept = default;
  ~CustomValue() = default;

  // The dynamic type of the held object.
  const std::type_info& type() const;

  // Whether the held object is exactly of type T.
  template <typename T>
  bool Holds() const {
    return type() == typeid(T);
  }

  // The held object; throws std::bad_cast when it is not exactly of type T.
  template <typename T>
  const T& Get() const {
    if (!Holds<T>()) throw std::bad_cast();
    return static_cast<const Held<T>&>(*held_).object;
  }
  template <typename T>
  T& Get() {
    if (!Holds<T>()) throw std::bad_cast();
    return static_cast<Held<T>&>(*held_).object;
  }

  // The address of the held object (null when empty): its identity.
  const void* address() const;

 private:
  struct HeldBase {
    virtual ~HeldBase() = default;
    virtual std::unique_ptr<HeldBase> Clone() const = 0;
    virtual const std::type_info& type() const = 0;
    virtual const void* address() const = 0;
  };
  template <typename T>
  struct Held final : HeldBase {
    template <typename U>
    explicit Held(U&& value) : object(std::forward<U>(value)) {}
    std::unique_ptr<HeldBase> Clone() const override { return std::make_unique<Held>(object); }
    const std::type_info& type() const override { return typeid(T); }
    const void* address() const override { return &object; }
    T object;
  };

  std::unique_ptr<HeldBase> held_;
};

namespace internal {
// Index order is part of the wire format and the ordering: do not change it.
using EncodableVariant = std::variant<std::monostate,        // 0 null
                                      bool,                  // 1
                                      int32_t,               // 2
                                      int64_t,               // 3
                                      double,                // 4
                                      std::string,           // 5
                                      std::vector<uint8_t>,  // 6
                                      std::vector<int32_t>,  // 7
                                      std::vector<int64_t>,  // 8
                                      std::vector<double>,   // 9
                                      ValueList,             // 10
                                      ValueMap,              // 11
                                      CustomValue,           // 12
                                      std::vector<float>>;   // 13
}  // namespace internal

// The alternatives' indexes by name, for switches on value.index(). They are
// not the codec's wire tags, which differ (the float array is index 13 but
// tag 14).
inline constexpr size_t kNullIndex = 0;
inline constexpr size_t kBoolIndex = 1;
inline constexpr size_t kInt32Index = 2;
inline constexpr size_t kInt64Index = 3;
inline constexpr size_t kDoubleIndex = 4;
inline constexpr size_t kStringIndex = 5;
inline constexpr size_t kUInt8ArrayIndex = 6;
inline constexpr size_t kInt32ArrayIndex = 7;
inline constexpr size_t kInt64ArrayIndex = 8;
inline constexpr size_t kDoubleArrayIndex = 9;
inline constexpr size_t kListIndex = 10;
inline constexpr size_t kMapIndex = 11;
inline constexpr size_t kCustomValueIndex = 12;
inline constexpr size_t kFloat32ArrayIndex = 13;

namespace internal {
template <size_t index, typename T>
inline constexpr bool kAlternativeIs =
    std::is_same_v<std::variant_alternative_t<index, EncodableVariant>, T>;
}  // namespace internal

static_assert(std::variant_size_v<internal::EncodableVariant> == 14,
              "every alternative has an index name");
static_assert(internal::kAlternativeIs<kNullIndex, std::monostate>);
static_assert(internal::kAlternativeIs<kBoolIndex, bool>);
static_assert(internal::kAlternativeIs<kInt32Index, int32_t>);
static_assert(internal::kAlternativeIs<kInt64Index, int64_t>);
static_assert(internal::kAlternativeIs<kDoubleIndex, double>);
static_assert(internal::kAlternativeIs<kStringIndex, std::string>);
static_assert(internal::kAlternativeIs<kUInt8ArrayIndex, std::vector<uint8_t>>);
static_assert(internal::kAlternativeIs<kInt32ArrayIndex, std::vector<int32_t>>);
static_assert(internal::kAlternativeIs<kInt64ArrayIndex, std::vector<int64_t>>);
static_assert(internal::kAlternativeIs<kDoubleArrayIndex, std::vector<double>>);
static_assert(internal::kAlternativeIs<kListIndex, ValueList>);
static_assert(internal::kAlternativeIs<kMapIndex, ValueMap>);
static_assert(internal::kAlternativeIs<kCustomValueIndex, CustomValue>);
static_assert(internal::kAlternativeIs<kFloat32ArrayIndex, std::vector<float>>);

class EncodableValue : public internal::EncodableVariant {
 public:
  using internal::EncodableVariant::EncodableVariant;
  using internal::EncodableVariant::operator=;

  EncodableValue() = default;
  // nullptr is the null value. Without these it would be taken for a null C
  // string: construction threw, and assigning it over a string crashed.
  EncodableValue(std::nullptr_t) {}
  EncodableValue& operator=(std::nullptr_t) {
    emplace<std::monostate>();
    return *this;
  }
  // A C string is text, never a boolean.
  EncodableValue(const char* text) : internal::EncodableVariant(std::string(text)) {}

  bool IsNull() const { return index() == kNullIndex; }

  // The key ordering of ValueMap, a strict weak ordering: alternative index
  // first; then null never less; false < true; signed numeric order for
  // integers; numeric < for doubles and for the elements of double and float
  // arrays (-0.0 and 0.0 are equivalent), with every NaN after every other
  // number and all NaNs equivalent to each other; strings by unsigned bytes
  // with a proper prefix less; arrays, lists and maps lexicographically by
  // element (map entries by key, then value); custom values by the held
  // object's address, so two custom values are never equivalent.
  friend bool operator<(const EncodableValue& a, const EncodableValue& b);

  // Structural equality: same alternative and equal contents; doubles with
  // == (so a NaN equals nothing, itself included, though the ordering makes
  // NaNs equivalent keys), custom values by identity. The ordering never
  // uses it.
  friend bool operator==(const EncodableValue& a, const EncodableValue& b);
  friend bool operator!=(const EncodableValue& a, const EncodableValue& b) { return !(a == b); }
};

// Longer names for the list, map and custom holder, for code that prefers them.
using EncodableList = ValueList;
using EncodableMap = ValueMap;
using CustomEncodableValue = CustomValue;

}  // namespace flutter

#endif  // FLUTTER_ENCODABLE_VALUE_H_
