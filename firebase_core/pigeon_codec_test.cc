#include "firebase_core/pigeon_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "firebase_core/core_firebase_options.h"
#include "firebase_core/core_initialize_response.h"
#include "firebase_core/testing/generated_records.h"
#include "flutter/heap_test_support.h"
#include "flutter/testing/generated_values.h"
#include "flutter/testing/vector_writer.h"

namespace firebase_core_windows {
namespace {

using flutter::CustomValue;
using flutter::EncodableValue;
using flutter::ValueList;
using flutter::ValueMap;
using ::testing::HasSubstr;

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::vector<uint8_t> Encode(const EncodableValue& value) {
  return *PluginCodec().EncodeMessage(value);
}

std::unique_ptr<EncodableValue> Decode(const std::vector<uint8_t>& bytes) {
  return PluginCodec().DecodeMessage(bytes.data(), bytes.size());
}

CoreFirebaseOptions Kasp() { return CoreFirebaseOptions("k", "a", "s", "p"); }

const char kKaspHex[] =
    "81 0C 0E 07 01 6B 07 01 61 07 01 73 07 01 70 00 00 00 00 00 00 00 00 00 00";

// A list of the 14 option entries, with entry `index` replaced by `entry`.
ValueList OptionsListWith(size_t index, EncodableValue entry) {
  ValueList list = Kasp().ToValueList();
  list.at(index) = std::move(entry);
  return list;
}

TEST(PigeonCodecTest, OptionsExampleEncodesAndDecodes) {
  const std::vector<uint8_t> bytes = Hex(kKaspHex);
  ASSERT_EQ(bytes.size(), 25u);
  EXPECT_EQ(Encode(CustomValue(Kasp())), bytes);

  std::unique_ptr<EncodableValue> decoded = Decode(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::get<CustomValue>(*decoded).Get<CoreFirebaseOptions>(), Kasp());
}

TEST(PigeonCodecTest, ResponseExampleEncodesAndDecodes) {
  const std::vector<uint8_t> bytes =
      Hex(std::string("82 0C 04 07 01 6E ") + kKaspHex + " 00 0D 00");
  ASSERT_EQ(bytes.size(), 34u);
  EXPECT_EQ(Encode(CustomValue(CoreInitializeResponse("n", Kasp(), ValueMap()))), bytes);

  std::unique_ptr<EncodableValue> decoded = Decode(bytes);
  ASSERT_TRUE(decoded);
  const auto& response = std::get<CustomValue>(*decoded).Get<CoreInitializeResponse>();
  EXPECT_EQ(response.name(), "n");
  EXPECT_EQ(response.options(), Kasp());
  EXPECT_FALSE(response.automaticDataCollectionEnabled().has_value());
  EXPECT_TRUE(response.extras().empty());
}

TEST(PigeonCodecTest, ResponseFlagAndExtrasRoundTrip) {
  CoreInitializeResponse response("n", Kasp(), ValueMap{{EncodableValue("x"), EncodableValue(1)}});
  response.setAutomaticDataCollectionEnabled(false);
  std::unique_ptr<EncodableValue> decoded = Decode(Encode(CustomValue(response)));
  ASSERT_TRUE(decoded);
  const auto& back = std::get<CustomValue>(*decoded).Get<CoreInitializeResponse>();
  EXPECT_EQ(back.automaticDataCollectionEnabled(), std::optional<bool>(false));
  EXPECT_EQ(back.extras(), response.extras());
}

// Each optional field sits at its own entry, and a present empty string stays
// distinct from an absent field through encoding and decoding.
TEST(PigeonCodecTest, EveryOptionalFieldKeepsAbsentApartFromEmpty) {
  using Setter = void (CoreFirebaseOptions::*)(std::optional<std::string>);
  const struct {
    Setter set;
    size_t entry;
  } fields[] = {
      {&CoreFirebaseOptions::setExtraOption4, 4},   {&CoreFirebaseOptions::setDatabaseUrl, 5},
      {&CoreFirebaseOptions::setStorageBucket, 6},  {&CoreFirebaseOptions::setExtraOption7, 7},
      {&CoreFirebaseOptions::setTrackingId, 8},     {&CoreFirebaseOptions::setExtraOption9, 9},
      {&CoreFirebaseOptions::setExtraOption10, 10}, {&CoreFirebaseOptions::setExtraOption11, 11},
      {&CoreFirebaseOptions::setExtraOption12, 12}, {&CoreFirebaseOptions::setExtraOption13, 13},
  };
  for (const auto& field : fields) {
    SCOPED_TRACE(field.entry);
    CoreFirebaseOptions options = Kasp();
    (options.*field.set)(std::string());
    const ValueList list = options.ToValueList();
    ASSERT_EQ(list.size(), 14u);
    for (size_t i = 4; i < 14; ++i) {
      if (i == field.entry) {
        EXPECT_EQ(list[i], EncodableValue(std::string()));
      } else {
        EXPECT_TRUE(list[i].IsNull());
      }
    }
    std::unique_ptr<EncodableValue> decoded = Decode(Encode(CustomValue(options)));
    ASSERT_TRUE(decoded);
    const auto& back = std::get<CustomValue>(*decoded).Get<CoreFirebaseOptions>();
    EXPECT_EQ(back, options);
    EXPECT_NE(back, Kasp());

    (options.*field.set)(std::nullopt);
    EXPECT_EQ(options, Kasp());
  }
}

TEST(PigeonCodecTest, OptionsListOfFifteenEntriesIgnoresTheLast) {
  ValueList list = Kasp().ToValueList();
  list.emplace_back(42);
  EXPECT_EQ(CoreFirebaseOptions::FromValueList(list), Kasp());
  std::vector<uint8_t> bytes = Encode(EncodableValue(list));
  bytes.insert(bytes.begin(), 0x81);
  std::unique_ptr<EncodableValue> decoded = Decode(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::get<CustomValue>(*decoded).Get<CoreFirebaseOptions>(), Kasp());
}

// Lists that make no record: FromValueList fails with the failure kind, and
// the same contents behind the record's tag make the whole message
// undecodable, with one line naming the record and the failure.
TEST(PigeonCodecTest, MalformedRecordListsFail) {
  ValueList short_options = Kasp().ToValueList();
  short_options.pop_back();
  ValueList short_response = CoreInitializeResponse("n", Kasp(), ValueMap()).ToValueList();
  short_response.pop_back();
  const struct {
    const char* name;
    uint8_t tag;
    ValueList list;
    const char* line;
  } cases[] = {
      {"options entry 4 an integer", 129, OptionsListWith(4, EncodableValue(3)),
       "Unable to decode CoreFirebaseOptions: bad variant access"},
      {"options entry 0 null", 129, OptionsListWith(0, EncodableValue()),
       "Unable to decode CoreFirebaseOptions: bad variant access"},
      {"options entry 13 a boolean", 129, OptionsListWith(13, EncodableValue(true)),
       "Unable to decode CoreFirebaseOptions: bad variant access"},
      {"options of 13 entries", 129, short_options,
       "Unable to decode CoreFirebaseOptions: invalid vector subscript"},
      {"empty options", 129, ValueList(),
       "Unable to decode CoreFirebaseOptions: invalid vector subscript"},
      {"response entry 1 a string", 130, ValueList{"n", "options", EncodableValue(), ValueMap()},
       "Unable to decode CoreInitializeResponse: bad variant access"},
      {"response entry 3 a list", 130,
       ValueList{"n", CustomValue(Kasp()), EncodableValue(), ValueList()},
       "Unable to decode CoreInitializeResponse: bad variant access"},
      {"response entry 0 an integer", 130,
       ValueList{7, CustomValue(Kasp()), EncodableValue(), ValueMap()},
       "Unable to decode CoreInitializeResponse: bad variant access"},
      {"response entry 2 a string", 130, ValueList{"n", CustomValue(Kasp()), "yes", ValueMap()},
       "Unable to decode CoreInitializeResponse: bad variant access"},
      {"response of 3 entries", 130, short_response,
       "Unable to decode CoreInitializeResponse: invalid vector subscript"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = Encode(EncodableValue(c.list));
    bytes.insert(bytes.begin(), c.tag);
    // Also nested one level down, so that the failure is seen from inside a list.
    std::vector<uint8_t> nested = {0x0C, 0x02, 0x00};
    nested.insert(nested.end(), bytes.begin(), bytes.end());
    for (const std::vector<uint8_t>* message : {&bytes, &nested}) {
      testing::internal::CaptureStderr();
      std::unique_ptr<EncodableValue> decoded = Decode(*message);
      const std::string errors = testing::internal::GetCapturedStderr();
      EXPECT_FALSE(decoded);
      EXPECT_EQ(errors, std::string(c.line) + "\n");
    }
  }
}

TEST(PigeonCodecTest, RecordTagsOnAnythingButAListFail) {
  for (const char* hex : {"81 00", "81 07 01 61", "82 0D 00", "81", "82 81 0C 00"}) {
    SCOPED_TRACE(hex);
    testing::internal::CaptureStderr();
    std::unique_ptr<EncodableValue> decoded = Decode(Hex(hex));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(decoded);
    EXPECT_THAT(errors, HasSubstr("Unable to decode Core"));
  }
}

TEST(PigeonCodecTest, ResponseChecksItsOptionsBeforeItsName) {
  const ValueList list{7, CustomValue(std::string("not options")), EncodableValue(), ValueMap()};
  EXPECT_THROW(CoreInitializeResponse::FromValueList(list), std::bad_cast);
  const ValueList no_map{7, "options", EncodableValue(), ValueList()};
  EXPECT_THROW(CoreInitializeResponse::FromValueList(no_map), std::bad_variant_access);
}

TEST(PigeonCodecTest, OtherCustomValuesGoToTheStandardSerializer) {
  testing::internal::CaptureStderr();
  const std::vector<uint8_t> bytes = Encode(ValueList{CustomValue(3.5), "x"});
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(bytes, Hex("0C 02 00 07 01 78"));
  EXPECT_EQ(errors,
            "Unhandled custom type in StandardCodecSerializer::WriteValue. "
            "Custom types require codec extensions.\n");
}

TEST(PigeonCodecTest, RecordTagsDecodeWhereverTheyAreNested) {
  const CoreInitializeResponse first("first", Kasp(), ValueMap());
  CoreFirebaseOptions other = Kasp();
  other.setDatabaseUrl("https://db");
  const CoreInitializeResponse second("second", other, ValueMap());
  const EncodableValue message = ValueList{
      ValueList{CustomValue(first), CustomValue(second)},
      ValueMap{{EncodableValue("options"), EncodableValue(CustomValue(other))}},
      int64_t{5},
  };
  std::unique_ptr<EncodableValue> decoded = Decode(Encode(message));
  ASSERT_TRUE(decoded);
  const auto& top = std::get<ValueList>(*decoded);
  ASSERT_EQ(top.size(), 3u);
  const auto& responses = std::get<ValueList>(top[0]);
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(std::get<CustomValue>(responses[0]).Get<CoreInitializeResponse>().name(), "first");
  const auto& back = std::get<CustomValue>(responses[1]).Get<CoreInitializeResponse>();
  EXPECT_EQ(back.name(), "second");
  EXPECT_EQ(back.options(), other);
  const auto& map = std::get<ValueMap>(top[1]);
  EXPECT_EQ(std::get<CustomValue>(map.at(EncodableValue("options"))).Get<CoreFirebaseOptions>(),
            other);
  EXPECT_EQ(top[2], EncodableValue(int64_t{5}));
}

TEST(PigeonCodecTest, StandardValuesEncodeAsWithTheStandardCodec) {
  const auto& standard = flutter::StandardMessageCodec::GetInstance();
  const EncodableValue value = ValueList{
      EncodableValue(),
      true,
      7,
      int64_t{-1},
      1.5,
      "text",
      std::vector<uint8_t>{1, 2},
      ValueMap{{EncodableValue("k"), EncodableValue(std::vector<double>{2.0})}},
  };
  const std::vector<uint8_t> bytes = *standard.EncodeMessage(value);
  EXPECT_EQ(Encode(value), bytes);
  std::unique_ptr<EncodableValue> decoded = Decode(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, value);

  testing::internal::CaptureStderr();
  decoded = Decode(Hex("83"));  // a tag that neither serializer knows
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("ReadValueOfType: 131"));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->IsNull());
}

// Encodes the options example through the plugin codec while the process
// exits, once armed. Made during static initialisation, before any
// function-local static of the codec exists, so it is destroyed after all of
// them: a codec part destroyed at exit is gone by the time it encodes. A
// wrong encoding ends the process with exit code 3.
class ExitTimeEncoder {
 public:
  ~ExitTimeEncoder() {
    if (!armed_) return;
    if (Encode(CustomValue(Kasp())) == Hex(kKaspHex)) return;
    std::fputs("the plugin codec encoded the options wrongly during exit\n", stderr);
    std::_Exit(3);
  }
  void Arm() { armed_ = true; }

 private:
  bool armed_ = false;
};

ExitTimeEncoder g_exit_time_encoder;

// The codec table keeps the serializer's address for the whole process, so
// code that runs while the process exits (static destructors, threads not yet
// stopped) may still encode.
TEST(PigeonCodecTest, CodecStillEncodesWhileTheProcessExits) {
  EXPECT_EXIT(
      {
        Encode(CustomValue(Kasp()));
        g_exit_time_encoder.Arm();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

using flutter::codec_testing::VectorWriter;

// Generated values holding both records anywhere (lists, map values, a
// response's extras): their bytes are pinned (the codec has written exactly
// these since the records were first implemented here), they are the same
// through a stream of another kind, and they decode back to values that
// encode to the same bytes.
TEST(PigeonCodecTest, GeneratedRecordsKeepTheirBytes) {
  flutter::codec_testing::ValueGenerator generator(12, codec_testing::MakeRecord);
  EXPECT_EQ(flutter::codec_testing::EncodingDigest(PluginCodec(), generator, 2000, 3),
            0x9418b92956ff8002ull);

  flutter::codec_testing::ValueGenerator again(12, codec_testing::MakeRecord);
  for (int i = 0; i < 2000; ++i) {
    const EncodableValue value = again.Value(3);
    const std::vector<uint8_t> bytes = Encode(value);
    VectorWriter other;
    PigeonInternalCodecSerializer::GetInstance().WriteValue(value, &other);
    ASSERT_EQ(other.bytes, bytes) << "value " << i;
    std::unique_ptr<EncodableValue> decoded = Decode(bytes);
    ASSERT_TRUE(decoded) << "value " << i;
    ASSERT_EQ(Encode(*decoded), bytes) << "value " << i;
  }
}

TEST(PigeonCodecTest, OneProcessWideCodec) {
  EXPECT_EQ(&PluginCodec(), &PluginCodec());
  EXPECT_EQ(&PluginCodec(), &flutter::StandardMessageCodec::GetInstance(
                                &PigeonInternalCodecSerializer::GetInstance()));
  EXPECT_NE(&PluginCodec(), &flutter::StandardMessageCodec::GetInstance());
}

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

Bytes Repeat(const Bytes& unit, size_t times) {
  Bytes bytes;
  for (size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), unit.begin(), unit.end());
  return bytes;
}

// The size form of the standard codec, for counts of 65536 and more.
Bytes LargeSize(uint32_t size) {
  return {0xFF, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
          static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
}

// A response named "" with the example options and no flag, whose extras map
// is `extras` (the map's own bytes, tag included).
Bytes ResponseWithExtras(const Bytes& extras) {
  return Concat({Hex("82 0C 04 07 00"), Hex(kKaspHex), Hex("00"), extras});
}

// A map of 65536 distinct two-byte string keys to null: as many entries as
// can be had from so few bytes.
Bytes MapOfShortKeys() {
  Bytes bytes = Concat({Hex("0D"), LargeSize(65536)});
  for (uint32_t key = 0; key < 65536; ++key) {
    const Bytes entry{0x07, 0x02, static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), 0x00};
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

// Records are built beside the lists they are read from: the peak heap of a
// decode of n bytes, well-formed or not, stays within
// 2 x sizeof(EncodableValue) x n + 1 MiB with the plugin's tags too.
TEST(PigeonCodecTest, DecodingHeapIsBoundedByTheMessage) {
  const Bytes million = Hex("0C FF 40 42 0F 00");  // a list declaring 1,000,000 elements
  const Bytes nulls(1000000, 0);
  // Each response's extras map holds the next response; the last one's holds
  // a million nulls.
  Bytes nested_responses = Concat({Hex("0D 01 00"), million, nulls});
  for (int i = 0; i < 80; ++i) {
    nested_responses = ResponseWithExtras(Concat({Hex("0D 01 00"), nested_responses}));
  }
  Bytes maps_of_short_keys = Hex("0D 08");
  for (uint8_t i = 0; i < 8; ++i) {
    maps_of_short_keys = Concat({maps_of_short_keys, Hex("07 02"), Bytes{i, 0}, MapOfShortKeys()});
  }
  const Bytes map_response = ResponseWithExtras(maps_of_short_keys);
  // The list's count leaves one byte for each later element after what its
  // first element, the response, needs: the response's extras fill them.
  const Bytes list_then_map =
      Concat({Hex("0C"), LargeSize(static_cast<uint32_t>(map_response.size() - 23)), map_response});
  const struct {
    const char* what;
    Bytes bytes;
    bool decodes;
  } cases[] = {
      {"nested lists behind a record tag", Concat({Hex("81"), Repeat(million, 255), nulls}), false},
      {"a response whose extras hold a million nulls",
       ResponseWithExtras(Concat({Hex("0D 01 00"), million, nulls})), true},
      {"responses nested through their extras", nested_responses, true},
      {"a list whose first response's extras fill its later slots", list_then_map, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t bound = heap_test_support::DecodingHeapBound(c.bytes.size());
    std::unique_ptr<EncodableValue> decoded;
    bool out_of_memory = false;
    size_t peak = 0;
    testing::internal::CaptureStderr();
    {
      heap_test_support::HeapWatch watch(4 * bound);
      try {
        decoded = Decode(c.bytes);
      } catch (const std::bad_alloc&) {
        out_of_memory = true;
      }
      peak = watch.PeakBytes();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(out_of_memory);
    EXPECT_EQ(decoded != nullptr, c.decodes);
    EXPECT_LE(peak, bound);
    std::cout << c.what << ": " << c.bytes.size() << " bytes, peak heap " << peak
              << " bytes (bound " << bound << ")\n";
  }
}

}  // namespace
}  // namespace firebase_core_windows
