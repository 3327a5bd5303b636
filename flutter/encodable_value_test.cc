/*
 * Pins down how EncodableValue and CustomValue are built, read, copied, moved, ordered and
 * compared. The first tests cover the alternatives and who owns their contents. The middle ones
 * cover operator<, through tables of ordered and equivalent pairs, through checks of the ordering
 * laws over sets with NaNs, and through real maps that depend on those laws. The last ones set
 * that ordering apart from operator==, which is structural and treats NaNs differently. The tests
 * share only the Point type below; each builds its own values, so they can run in any order.
 */
#include "flutter/encodable_value.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace flutter {
namespace {

// A payload for CustomValue with no comparison operators of its own. None are needed, because both
// < and == on custom values look only at the address of the held object.
struct Point {
  int x = 0;
  int y = 0;
};

// The expected indexes are written as literals, not taken from kNullIndex and its siblings, so
// reordering the alternatives together with their names still fails here. The "text" row also
// shows that a C string becomes a string (5) and not a bool (1).
TEST(EncodableValueTest, AlternativesKeepTheirIndexes) {
  // The index is the codec's type switch and the first ordering key.
  const struct {
    EncodableValue value;
    size_t index;
  } cases[] = {
      {EncodableValue(), 0},
      {EncodableValue(true), 1},
      {EncodableValue(int32_t{7}), 2},
      {EncodableValue(int64_t{7}), 3},
      {EncodableValue(1.5), 4},
      {EncodableValue("text"), 5},
      {EncodableValue(std::string("text")), 5},
      {EncodableValue(std::vector<uint8_t>{1}), 6},
      {EncodableValue(std::vector<int32_t>{1}), 7},
      {EncodableValue(std::vector<int64_t>{1}), 8},
      {EncodableValue(std::vector<double>{1}), 9},
      {EncodableValue(ValueList{}), 10},
      {EncodableValue(ValueMap{}), 11},
      {EncodableValue(CustomValue(Point{})), 12},
      {EncodableValue(std::vector<float>{1}), 13},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.index(), c.index);
  EXPECT_TRUE(EncodableValue().IsNull());
  // IsNull looks at the index alone, so a false or otherwise zero-like value is not null.
  EXPECT_FALSE(EncodableValue(false).IsNull());
}

// nullptr is the null value, not a C string (which would throw).
TEST(EncodableValueTest, NullptrIsTheNullValue) {
  EXPECT_TRUE(EncodableValue(nullptr).IsNull());
  // Copy initialisation compiles only while the std::nullptr_t constructor stays non-explicit.
  const EncodableValue copy_initialised = nullptr;
  EXPECT_TRUE(copy_initialised.IsNull());
  EncodableValue assigned("text");
  // Assigning over a string matters here: operator=(std::nullptr_t) replaces the held alternative,
  // so the old text is destroyed and the index goes from 5 to 0.
  assigned = nullptr;
  EXPECT_TRUE(assigned.IsNull());
  // Inside the braces each element converts implicitly, nullptr through the std::nullptr_t
  // constructor and "x" through the const char* one.
  const ValueList list = {nullptr, "x"};
  EXPECT_TRUE(list[0].IsNull());
}

TEST(EncodableValueTest, WrongAlternativeThrowsCatchableErrors) {
  const EncodableValue number(int32_t{1});
  // Access never converts between numbers: an int32_t of 1 is not readable as int64_t, although
  // the value would fit. Callers that accept both widths have to test for both.
  EXPECT_THROW(std::get<int64_t>(number), std::bad_variant_access);
  EXPECT_THROW(std::get<std::string>(number), std::bad_variant_access);
  // std::get_if is the form that reports a mismatch by a null pointer instead of an exception.
  EXPECT_EQ(std::get_if<ValueList>(&number), nullptr);

  const CustomValue custom(Point{1, 2});
  EXPECT_TRUE(custom.Holds<Point>());
  // Holds compares typeid exactly, and Get relies on it before its static_cast, so a wrong type
  // ends in std::bad_cast.
  EXPECT_FALSE(custom.Holds<int>());
  EXPECT_EQ(custom.type(), typeid(Point));
  EXPECT_EQ(custom.Get<Point>().y, 2);
  EXPECT_THROW(custom.Get<int>(), std::bad_cast);
}

// The copy is changed at three depths, a list's length, a list's element and a field inside a
// custom object, and the source must show none of it. The custom case depends on CustomValue's
// copy constructor cloning the held object rather than sharing it.
TEST(EncodableValueTest, CopiesAreDeep) {
  ValueMap source{
      {EncodableValue("list"), EncodableValue(ValueList{EncodableValue(1), EncodableValue("x")})},
      {EncodableValue("custom"), EncodableValue(CustomValue(Point{1, 2}))}};
  ValueMap copy = source;
  // After this line and the next the copy's list is [1, "changed", true], while the source must
  // still hold [1, "x"].
  std::get<ValueList>(copy.at(EncodableValue("list"))).push_back(EncodableValue(true));
  std::get<ValueList>(copy.at(EncodableValue("list")))[1] = EncodableValue("changed");
  std::get<CustomValue>(copy.at(EncodableValue("custom"))).Get<Point>().x = 99;

  const auto& list = std::get<ValueList>(source.at(EncodableValue("list")));
  // Fatal on a mismatch, because list[1] below is only valid when the size is right.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(std::get<std::string>(list[1]), "x");
  EXPECT_EQ(std::get<CustomValue>(source.at(EncodableValue("custom"))).Get<Point>().x, 1);
}

TEST(EncodableValueTest, MovedFromValuesStayUsable) {
  EncodableValue list(ValueList{EncodableValue(1)});
  EncodableValue taken = std::move(list);
  EXPECT_EQ(std::get<ValueList>(taken).size(), 1u);
  // Assignment may switch the alternative too: the variable held a list before the move and holds
  // a string from here on.
  list = EncodableValue("again");  // assignable after the move
  EXPECT_EQ(std::get<std::string>(list), "again");

  CustomValue custom(Point{3, 4});
  // The move hands over the heap pointer, so the Point itself stays where it was and the source is
  // left with none.
  CustomValue moved = std::move(custom);
  EXPECT_EQ(moved.Get<Point>().x, 3);
  EXPECT_EQ(custom.type(), typeid(void));  // NOLINT(bugprone-use-after-move): documented state
  // An empty holder reports typeid(void), which matches no object type, so Get throws before it
  // would dereference the null pointer.
  EXPECT_THROW(custom.Get<Point>(), std::bad_cast);
  // Copying an empty holder must not try to clone: the copy constructor checks for null and yields
  // another empty holder.
  CustomValue copy_of_empty = custom;
  EXPECT_EQ(copy_of_empty.address(), nullptr);
}

// Each row: a < b must hold and b < a must not.
TEST(EncodableValueTest, OrderingFollowsIndexThenContents) {
  // Some rows fail only under a particular mistake. "\xC3\xA9" starts with byte 195, above 'z' at
  // 122, but would come first if bytes were compared as signed chars; likewise 0x80 is 128
  // unsigned and -128 signed. In the row with equivalent NaN elements, the first pair compares as
  // 0, so 1.0 against 2.0 has to decide.
  const struct {
    const char* what;
    EncodableValue less;
    EncodableValue greater;
  } cases[] = {
      {"null before false", EncodableValue(), EncodableValue(false)},
      {"false before true", EncodableValue(false), EncodableValue(true)},
      {"index decides before magnitude", EncodableValue(int32_t{100}), EncodableValue(int64_t{-5})},
      {"signed 32-bit", EncodableValue(int32_t{-1}), EncodableValue(int32_t{0})},
      {"signed 64-bit", EncodableValue(int64_t{-1}), EncodableValue(int64_t{1})},
      {"integer before double", EncodableValue(int64_t{5}), EncodableValue(1.0)},
      {"doubles numerically", EncodableValue(-2.5), EncodableValue(1.0)},
      {"NaN after every double", EncodableValue(std::numeric_limits<double>::infinity()),
       EncodableValue(std::numeric_limits<double>::quiet_NaN())},
      {"NaN of either sign after every double", EncodableValue(1.0),
       EncodableValue(-std::numeric_limits<double>::quiet_NaN())},
      {"upper case before lower", EncodableValue("Z"), EncodableValue("a")},
      {"prefix first", EncodableValue("a"), EncodableValue("ab")},
      {"first byte decides", EncodableValue("ab"), EncodableValue("b")},
      {"empty string first", EncodableValue(""), EncodableValue("\x01")},
      {"bytes are unsigned", EncodableValue("z"), EncodableValue("\xC3\xA9")},
      {"string before array", EncodableValue("zzz"), EncodableValue(std::vector<uint8_t>{})},
      {"empty array first", EncodableValue(std::vector<int32_t>{}),
       EncodableValue(std::vector<int32_t>{0})},
      {"array prefix first", EncodableValue(std::vector<int32_t>{1, 2}),
       EncodableValue(std::vector<int32_t>{1, 2, 0})},
      {"array element decides", EncodableValue(std::vector<int32_t>{1, 2, 0}),
       EncodableValue(std::vector<int32_t>{1, 3})},
      {"8-bit elements unsigned", EncodableValue(std::vector<uint8_t>{0x7f}),
       EncodableValue(std::vector<uint8_t>{0x80})},
      {"64-bit elements signed", EncodableValue(std::vector<int64_t>{-1}),
       EncodableValue(std::vector<int64_t>{0})},
      {"double elements", EncodableValue(std::vector<double>{0.5}),
       EncodableValue(std::vector<double>{0.75})},
      {"NaN elements last", EncodableValue(std::vector<double>{1.0, 1e300}),
       EncodableValue(std::vector<double>{1.0, std::nan("")})},
      {"equivalent NaN elements, later ones decide",
       EncodableValue(std::vector<double>{std::nan(""), 1.0}),
       EncodableValue(std::vector<double>{-std::nan(""), 2.0})},
      {"float array after custom", EncodableValue(CustomValue(1)),
       EncodableValue(std::vector<float>{})},
      {"float elements", EncodableValue(std::vector<float>{1}),
       EncodableValue(std::vector<float>{2})},
      {"float NaN elements last",
       EncodableValue(std::vector<float>{std::numeric_limits<float>::infinity()}),
       EncodableValue(std::vector<float>{std::nanf("")})},
      {"list elements by value order", EncodableValue(ValueList{EncodableValue(int32_t{9})}),
       EncodableValue(ValueList{EncodableValue(int64_t{0})})},
      {"list prefix first", EncodableValue(ValueList{EncodableValue()}),
       EncodableValue(ValueList{EncodableValue(), EncodableValue()})},
      {"map keys first", EncodableValue(ValueMap{{EncodableValue("a"), EncodableValue(9)}}),
       EncodableValue(ValueMap{{EncodableValue("b"), EncodableValue(0)}})},
      {"map values on equal keys",
       EncodableValue(ValueMap{{EncodableValue("a"), EncodableValue(1)}}),
       EncodableValue(ValueMap{{EncodableValue("a"), EncodableValue(2)}})},
      {"map prefix first", EncodableValue(ValueMap{{EncodableValue("a"), EncodableValue(1)}}),
       EncodableValue(ValueMap{{EncodableValue("a"), EncodableValue(1)},
                               {EncodableValue("b"), EncodableValue()}})},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.less < c.greater) << c.what;
    // The reverse direction is needed as well: a comparison that answered true both ways would
    // pass the first check and still break std::map.
    EXPECT_FALSE(c.greater < c.less) << c.what;
  }
}

// When neither value is less, std::map takes the two for the same key, so each pair here would
// share one entry. This is not operator==: the NaN rows are equivalent as keys yet unequal under
// ==.
TEST(EncodableValueTest, EquivalentValuesAreNeitherLess) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float nan_f = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    EncodableValue a;
    EncodableValue b;
  } cases[] = {
      {"nulls", EncodableValue(), EncodableValue()},
      {"equal strings", EncodableValue("same"), EncodableValue("same")},
      {"zeros of either sign", EncodableValue(-0.0), EncodableValue(0.0)},
      {"NaNs", EncodableValue(nan), EncodableValue(nan)},
      {"NaNs of either sign", EncodableValue(-nan), EncodableValue(nan)},
      {"NaN elements", EncodableValue(std::vector<double>{1.0, nan}),
       EncodableValue(std::vector<double>{1.0, -nan})},
      {"float NaN elements", EncodableValue(std::vector<float>{nan_f}),
       EncodableValue(std::vector<float>{-nan_f})},
      {"equal lists", EncodableValue(ValueList{EncodableValue(1)}),
       EncodableValue(ValueList{EncodableValue(1)})},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.a < c.b) << c.what;
    EXPECT_FALSE(c.b < c.a) << c.what;
  }
}

// A NaN orders after every other number, so that the ordering stays a strict
// weak ordering (which std::map needs) with NaNs among the keys: checked over
// every pair and triple of a set of doubles, and of one-element double and
// float arrays of them.
TEST(EncodableValueTest, OrderingWithNaNsIsAStrictWeakOrdering) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Listed in ascending order, with two equivalent pairs: the zeros and the NaNs. The position in
  // this vector is also the position in each set below, so numbers[i] tells whether values[i]
  // contains a NaN.
  const std::vector<double> numbers = {-inf, -1.0, -0.0, 0.0, 1.0, 2.0, 1e30, inf, nan, -nan};
  std::vector<std::vector<EncodableValue>> sets(3);
  for (double number : numbers) {
    sets[0].emplace_back(number);
    sets[1].emplace_back(std::vector<double>{number});
    // 1e30 is within float range, so the cast keeps it finite and distinct from infinity.
    sets[2].emplace_back(std::vector<float>{static_cast<float>(number)});
  }
  for (const std::vector<EncodableValue>& values : sets) {
    // Labels a failure with the alternative's index: 4 for doubles, 9 for double arrays, 13 for
    // float arrays.
    SCOPED_TRACE(values[0].index());
    const auto equivalent = [](const EncodableValue& a, const EncodableValue& b) {
      return !(a < b) && !(b < a);
    };
    for (size_t i = 0; i < values.size(); ++i) {
      const EncodableValue& a = values[i];
      // Irreflexivity: no value may be less than itself, NaNs included.
      EXPECT_FALSE(a < a) << i;
      const bool a_is_nan = std::isnan(numbers[i]);
      for (size_t j = 0; j < values.size(); ++j) {
        const EncodableValue& b = values[j];
        const bool b_is_nan = std::isnan(numbers[j]);
        if (a_is_nan != b_is_nan) {
          // Exactly one side is a NaN here. With a = NaN and b = 1.0, b < a must be true; with the
          // two swapped it must be false. The loops visit both arrangements.
          EXPECT_EQ(b < a, a_is_nan) << i << ' ' << j << ": NaN last";
        }
        for (size_t k = 0; k < values.size(); ++k) {
          const EncodableValue& z = values[k];
          if (a < b && b < z) {
            EXPECT_TRUE(a < z) << i << ' ' << j << ' ' << k;
          }
          // This is the law that a plain < on doubles breaks: 1.0 and NaN would be equivalent, NaN
          // and 2.0 too, yet 1.0 < 2.0.
          if (equivalent(a, b) && equivalent(b, z)) {
            EXPECT_TRUE(equivalent(a, z)) << i << ' ' << j << ' ' << k;
          }
        }
      }
    }
  }
}

// With NaN keys a map holds the same entries in the same order whatever
// order they were inserted in.
TEST(EncodableValueTest, MapsWithNaNKeysHoldTheSameEntriesInAnyInsertionOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<EncodableValue> keys;  // in key order
  } cases[] = {
      {"doubles", {EncodableValue(1.0), EncodableValue(2.0), EncodableValue(nan)}},
      {"double arrays",
       {EncodableValue(std::vector<double>{1.0}), EncodableValue(std::vector<double>{2.0}),
        EncodableValue(std::vector<double>{nan})}},
      {"float arrays",
       {EncodableValue(std::vector<float>{1.0f}), EncodableValue(std::vector<float>{2.0f}),
        EncodableValue(std::vector<float>{static_cast<float>(nan)})}},
  };
  for (const auto& c : cases) {
    // Has to start sorted, since std::next_permutation returns false after the last permutation;
    // from 0, 1, 2 the loop covers all six orders.
    std::vector<size_t> order = {0, 1, 2};
    do {
      ValueMap map;
      // The stored value is the key's position in key order, so walking the finished map must give
      // 0, 1, 2 whatever the insertion order. Were a NaN equivalent to a number, emplace would
      // drop one of the two keys and the size would fall below 3.
      for (size_t i : order) map.emplace(c.keys[i], EncodableValue(static_cast<int32_t>(i)));
      EXPECT_EQ(map.size(), 3u) << c.what << ", inserted in order " << order[0] << order[1]
                                << order[2];
      if (map.size() != 3u) continue;  // to the next order
      int32_t expected = 0;
      for (const auto& [key, value] : map) {
        EXPECT_EQ(std::get<int32_t>(value), expected++) << c.what;
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// Containers compare each pair of elements once. Ordering two values nested
// this deep would otherwise never finish: every level would repeat the
// comparison of the level below (twice for lists, more for map entries).
TEST(EncodableValueTest, DeeplyNestedValuesOrderByTheirInnermostDifference) {
  // Wraps the number in 200 one-element lists, so two results differ only at the very bottom and
  // each level's order is that of its single element.
  const auto nested_lists = [](int32_t innermost) {
    EncodableValue value(innermost);
    for (int level = 0; level < 200; ++level) value = EncodableValue(ValueList{std::move(value)});
    return value;
  };
  const auto nested_map_keys = [](int32_t innermost) {
    EncodableValue value(innermost);
    for (int level = 0; level < 200; ++level) {
      ValueMap map;
      // The nested value goes in as the key, with null as its value, so the comparison descends
      // through the keys. The moved-from variable is assigned again on the next line.
      map.emplace(std::move(value), EncodableValue());
      value = EncodableValue(std::move(map));
    }
    return value;
  };
  const EncodableValue lists_1 = nested_lists(1);
  const EncodableValue lists_2 = nested_lists(2);
  const EncodableValue maps_1 = nested_map_keys(1);
  const EncodableValue maps_2 = nested_map_keys(2);
  EXPECT_TRUE(lists_1 < lists_2);
  EXPECT_FALSE(lists_2 < lists_1);
  // Equal values are the expensive case. With two less-than calls per element both would return
  // false and both would run at each level, giving 2^200 comparisons at the bottom; a single
  // three-way call per element needs one.
  EXPECT_FALSE(lists_1 < nested_lists(1));
  EXPECT_TRUE(maps_1 < maps_2);
  EXPECT_FALSE(maps_2 < maps_1);
  // With equivalent keys the comparison goes on to the entries' values, which are null on both
  // sides at each level and so leave the result at not less.
  EXPECT_FALSE(maps_2 < nested_map_keys(2));
}

// The index is compared before the number, so 7 as int32_t and 7 as int64_t are two keys. The
// expected order is int32 1, int32 7, int64 7, double 1.0, by indexes 2, 2, 3 and 4, and differs
// from the insertion order.
TEST(EncodableValueTest, MapKeysOfDifferentKindsStayDistinct) {
  ValueMap map;
  map[EncodableValue(int64_t{7})] = EncodableValue("64");
  map[EncodableValue(int32_t{7})] = EncodableValue("32");
  map[EncodableValue(1.0)] = EncodableValue("double");
  map[EncodableValue(int32_t{1})] = EncodableValue("int");
  // Fatal, because the steps below would run past the end of a smaller map.
  ASSERT_EQ(map.size(), 4u);
  auto it = map.begin();
  EXPECT_EQ(it->first, EncodableValue(int32_t{1}));
  EXPECT_EQ((++it)->first, EncodableValue(int32_t{7}));
  EXPECT_EQ((++it)->first, EncodableValue(int64_t{7}));
  EXPECT_EQ((++it)->first, EncodableValue(1.0));
}

TEST(EncodableValueTest, CustomValuesAreOrderedByIdentity) {
  ValueMap map;
  map[EncodableValue(CustomValue(Point{1, 1}))] = EncodableValue(1);
  // Same contents as the key above, but another object. The first one is still alive inside the
  // map, so the two addresses must differ and a second entry is made. A lookup with a freshly
  // built Point could not find either entry.
  map[EncodableValue(CustomValue(Point{1, 1}))] = EncodableValue(2);
  EXPECT_EQ(map.size(), 2u);

  const EncodableValue a(CustomValue(Point{}));
  const EncodableValue b(CustomValue(Point{}));
  // Which of the two is less depends on where the heap placed them, so the test can only require
  // that exactly one direction holds.
  EXPECT_NE(a < b, b < a);  // distinct, never equivalent
  EXPECT_EQ(a < b, a < b);  // and stable
  EXPECT_FALSE(a < a);
  EXPECT_EQ(a, a);
  // Both hold a default Point; only their addresses make them unequal.
  EXPECT_NE(a, b);
}

TEST(EncodableValueTest, EqualityIsStructural) {
  // The two maps are built separately and share no storage, so equality has to come from recursing
  // through map, list and double.
  EXPECT_EQ(EncodableValue(
                ValueMap{{EncodableValue("k"), EncodableValue(ValueList{EncodableValue(1.5)})}}),
            EncodableValue(
                ValueMap{{EncodableValue("k"), EncodableValue(ValueList{EncodableValue(1.5)})}}));
  // Different alternatives are unequal before any contents are looked at, even when the numbers
  // match.
  EXPECT_NE(EncodableValue(int32_t{1}), EncodableValue(int64_t{1}));
  EXPECT_NE(EncodableValue("a"), EncodableValue("b"));
  EXPECT_NE(EncodableValue(ValueList{}), EncodableValue(ValueList{EncodableValue()}));
}

}  // namespace
}  // namespace flutter
