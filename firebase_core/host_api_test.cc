// The six channels of the host APIs, driven with real message bytes through
// a stand-in engine's registrar messenger, against a recording implementation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "firebase_core/channel_test_support.h"
#include "firebase_core/firebase_app_host_api.h"
#include "firebase_core/firebase_core_host_api.h"
#include "flutter/registrar_manager.h"

namespace firebase_core_windows {
namespace {

using flutter::CustomValue;
using flutter::EncodableValue;
using flutter::ValueList;
using flutter::ValueMap;

// Kept as std::string so that the case tables can refer to the names and the near-name test can
// cut and extend them.
const std::string kInitializeApp = FirebaseCoreHostApi::kInitializeAppChannel;
const std::string kInitializeCore = FirebaseCoreHostApi::kInitializeCoreChannel;
const std::string kOptionsFromResource = FirebaseCoreHostApi::kOptionsFromResourceChannel;
const std::string kSetDataCollection =
    FirebaseAppHostApi::kSetAutomaticDataCollectionEnabledChannel;
const std::string kSetResourceManagement =
    FirebaseAppHostApi::kSetAutomaticResourceManagementEnabledChannel;
const std::string kDelete = FirebaseAppHostApi::kDeleteChannel;

// A different letter for each required field, so that swapped fields change the encoded bytes.
CoreFirebaseOptions Kasp() { return CoreFirebaseOptions("k", "a", "s", "p"); }

// Records each call as text and answers as told: with a result, with a
// FlutterError, or by throwing.
class RecordingApi : public FirebaseCoreHostApi, public FirebaseAppHostApi {
 public:
  enum class Outcome { kSucceed, kFlutterError, kThrow };
  // Holds for every call until a test changes it. Each test has a new recorder and so starts with
  // success.
  Outcome outcome = Outcome::kSucceed;
  std::vector<std::string> calls;

  void InitializeApp(const std::string& app_name, const CoreFirebaseOptions& options,
                     std::function<void(ErrorOr<CoreInitializeResponse>)> result) override {
    // Recorded before answering, so the call is on the list even when the outcome is a throw. The
    // API key stands for the options in the text: Kasp() gives "InitializeApp(n, k)".
    calls.push_back("InitializeApp(" + app_name + ", " + options.apiKey() + ")");
    // Echoes the received name and options, so the reply bytes show whether both survived
    // decoding.
    Answer(result, CoreInitializeResponse(app_name, options, ValueMap()));
  }
  void InitializeCore(std::function<void(ErrorOr<ValueList>)> result) override {
    calls.push_back("InitializeCore()");
    // A plain string in place of a response record is enough, because the tests only compare the
    // list as it is passed on.
    Answer(result, ValueList{"listed"});
  }
  void OptionsFromResource(std::function<void(ErrorOr<CoreFirebaseOptions>)> result) override {
    calls.push_back("OptionsFromResource()");
    Answer(result, Kasp());
  }
  void SetAutomaticDataCollectionEnabled(const std::string& app_name, bool enabled,
                                         Result result) override {
    calls.push_back("SetAutomaticDataCollectionEnabled(" + app_name + ", " + Flag(enabled) + ")");
    AnswerNoValue(result);
  }
  void SetAutomaticResourceManagementEnabled(const std::string& app_name, bool enabled,
                                             Result result) override {
    calls.push_back("SetAutomaticResourceManagementEnabled(" + app_name + ", " + Flag(enabled) +
                    ")");
    AnswerNoValue(result);
  }
  void Delete(const std::string& app_name, Result result) override {
    calls.push_back("Delete(" + app_name + ")");
    AnswerNoValue(result);
  }

 private:
  static std::string Flag(bool enabled) { return enabled ? "true" : "false"; }
  // The details are deliberately not null, so an envelope that lost them would differ.
  static FlutterError Failure() { return FlutterError("some-code", "some message", 7); }

  // Either throws without calling `result` or calls it exactly once. After a throw, the only reply
  // is the one made from the exception.
  template <typename T>
  void Answer(const std::function<void(ErrorOr<T>)>& result, T value) {
    if (outcome == Outcome::kThrow) throw std::runtime_error("operation failed");
    if (outcome == Outcome::kFlutterError) return result(Failure());
    result(std::move(value));
  }
  // Operations without a value report through an optional error, in which nullopt means success.
  void AnswerNoValue(const Result& result) {
    if (outcome == Outcome::kThrow) throw std::runtime_error("operation failed");
    // The explicit optional gives both branches a common type; FlutterError and nullopt_t alone
    // have none.
    result(outcome == Outcome::kFlutterError ? std::optional<FlutterError>(Failure())
                                             : std::nullopt);
  }
};

// One recorder implements both APIs, so `calls` collects the calls of all six channels in the
// order they were made.
class HostApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Goes from the engine's registrar reference to the C++ registrar and its messenger, so that
    // the handlers sit where Deliver's messages arrive.
    flutter::BinaryMessenger* messenger = flutter::RegistrarManager::GetInstance()
                                              ->GetWindowsRegistrar(engine_.registrar())
                                              ->GetMessenger();
    // The same object is passed twice, converted to a different base each time.
    FirebaseCoreHostApi::SetUpChannels(messenger, &api_);
    FirebaseAppHostApi::SetUpChannels(messenger, &api_);
  }

  StandInEngine engine_;
  RecordingApi api_;
};

// The envelope of a failure that has no code of its own: its text takes the place of the code,
// "Error" that of the message, and the details are null.
EncodableValue TextError(const char* text) { return ValueList{text, "Error", EncodableValue()}; }

// A success envelope has one entry even when there is no value to return, so this is [null] and
// not an empty list.
const EncodableValue kSuccessNull = ValueList{EncodableValue()};

// Every row: one message in, one reply out, and the call the message made
// (none for a bad argument). Rows run in order on the same channels, so each
// also shows that a failure leaves the channel working.
TEST_F(HostApiTest, ArgumentChecksAndReplies) {
  // Equal to what the recorder answers for the name "n" with Kasp(), so successful rows can
  // compare whole replies.
  const CoreInitializeResponse response("n", Kasp(), ValueMap());
  // Arguments are checked from left to right and the first bad one decides the text. [null, "x"]
  // complains about the name although the options are bad too, and [7, null] gives "bad variant
  // access" without reaching the null options. A missing entry gives the text of
  // std::out_of_range, and a custom value holding the wrong record gives that of
  // std::bad_any_cast.
  const struct {
    const char* name;
    // A reference to one of the name constants above, which outlive the table.
    const std::string& channel;
    EncodableValue message;
    EncodableValue reply;
    const char* call;  // null: no call
  } cases[] = {
      // initializeApp
      {"options", kInitializeApp, ValueList{"n", CustomValue(Kasp())},
       ValueList{CustomValue(response)}, "InitializeApp(n, k)"},
      {"extra entries ignored", kInitializeApp, ValueList{"n", CustomValue(Kasp()), 5, "x"},
       ValueList{CustomValue(response)}, "InitializeApp(n, k)"},
      {"not a list", kInitializeApp, "n", TextError("bad variant access"), nullptr},
      {"null message", kInitializeApp, EncodableValue(), TextError("bad variant access"), nullptr},
      {"empty list", kInitializeApp, ValueList{}, TextError("invalid vector subscript"), nullptr},
      {"only a null", kInitializeApp, ValueList{EncodableValue()},
       TextError("app_name_arg unexpectedly null."), nullptr},
      {"null name before bad options", kInitializeApp, ValueList{EncodableValue(), "x"},
       TextError("app_name_arg unexpectedly null."), nullptr},
      {"only a name", kInitializeApp, ValueList{"n"}, TextError("invalid vector subscript"),
       nullptr},
      {"integer name", kInitializeApp, ValueList{7, EncodableValue()},
       TextError("bad variant access"), nullptr},
      {"null options", kInitializeApp, ValueList{"n", EncodableValue()},
       TextError("initialize_app_request_arg unexpectedly null."), nullptr},
      {"options a string", kInitializeApp, ValueList{"n", "options"},
       TextError("bad variant access"), nullptr},
      {"options a response record", kInitializeApp, ValueList{"n", CustomValue(response)},
       TextError("Bad any_cast"), nullptr},
      // initializeCore and optionsFromResource take any message. The reply
      // is a list holding one list, spelled with EncodableValue: clang reads
      // a braced list of one ValueList as a copy of it.
      {"core with null", kInitializeCore, EncodableValue(),
       ValueList{EncodableValue(ValueList{"listed"})}, "InitializeCore()"},
      {"core with a list", kInitializeCore, ValueList{1, "two"},
       ValueList{EncodableValue(ValueList{"listed"})}, "InitializeCore()"},
      {"core with a string", kInitializeCore, "x", ValueList{EncodableValue(ValueList{"listed"})},
       "InitializeCore()"},
      {"options from resource", kOptionsFromResource, EncodableValue(),
       ValueList{CustomValue(Kasp())}, "OptionsFromResource()"},
      {"options from resource with a map", kOptionsFromResource, ValueMap{},
       ValueList{CustomValue(Kasp())}, "OptionsFromResource()"},
      // the setters
      {"data collection", kSetDataCollection, ValueList{"n", true}, kSuccessNull,
       "SetAutomaticDataCollectionEnabled(n, true)"},
      {"resource management", kSetResourceManagement, ValueList{"m", false}, kSuccessNull,
       "SetAutomaticResourceManagementEnabled(m, false)"},
      {"setter flag a string", kSetDataCollection, ValueList{"n", "yes"},
       TextError("bad variant access"), nullptr},
      {"setter flag null", kSetResourceManagement, ValueList{"n", EncodableValue()},
       TextError("enabled_arg unexpectedly null."), nullptr},
      {"setter without flag", kSetDataCollection, ValueList{"n"},
       TextError("invalid vector subscript"), nullptr},
      {"setter null name", kSetResourceManagement, ValueList{EncodableValue(), true},
       TextError("app_name_arg unexpectedly null."), nullptr},
      {"setter not a list", kSetDataCollection, 5, TextError("bad variant access"), nullptr},
      // delete
      {"delete with extra entry", kDelete, ValueList{"n", 3}, kSuccessNull, "Delete(n)"},
      {"delete empty list", kDelete, ValueList{}, TextError("invalid vector subscript"), nullptr},
      {"delete boolean name", kDelete, ValueList{true}, TextError("bad variant access"), nullptr},
      {"delete null name", kDelete, ValueList{EncodableValue()},
       TextError("app_name_arg unexpectedly null."), nullptr},
      {"delete a map", kDelete, ValueMap{}, TextError("bad variant access"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by all rows, so without this a row would also see the calls of the
    // rows before it.
    api_.calls.clear();
    std::optional<ChannelReply> reply = Deliver(c.channel, c.message);
    ASSERT_TRUE(reply);
    // Comparing bytes checks the encoding as well as the values, custom records included.
    EXPECT_EQ(reply->bytes, EncodeMessage(c.reply));
    if (c.call == nullptr) {
      // A bad argument has to be answered before the implementation is reached.
      EXPECT_THAT(api_.calls, ::testing::IsEmpty());
    } else {
      // Matches exactly one call, so a request that ran twice would fail as well.
      EXPECT_THAT(api_.calls, ::testing::ElementsAre(c.call));
    }
  }
}

// An operation's FlutterError becomes [code, message, details]; a failure the
// operation raises becomes [its text, "Error", null].
TEST_F(HostApiTest, OperationFailuresBecomeErrorEnvelopes) {
  // Every message here has valid arguments, so a failure can only come from the operation itself.
  const struct {
    const std::string& channel;
    EncodableValue message;
  } calls[] = {
      {kInitializeApp, ValueList{"n", CustomValue(Kasp())}},
      {kInitializeCore, EncodableValue()},
      {kOptionsFromResource, EncodableValue()},
      {kSetDataCollection, ValueList{"n", true}},
      {kSetResourceManagement, ValueList{"n", true}},
      {kDelete, ValueList{"n"}},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.channel);
    // Set again for each channel, because the previous turn of the loop ended with kThrow.
    api_.outcome = RecordingApi::Outcome::kFlutterError;
    std::optional<ChannelReply> reply = Deliver(call.channel, call.message);
    ASSERT_TRUE(reply);
    // Code, message and details arrive unchanged, and the integer 7 keeps its type.
    EXPECT_EQ(reply->bytes, EncodeMessage(ValueList{"some-code", "some message", 7}));

    api_.outcome = RecordingApi::Outcome::kThrow;
    // The recorder throws before it calls `result`, so this reply can only come from the handler
    // catching the exception.
    reply = Deliver(call.channel, call.message);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes, EncodeMessage(TextError("operation failed")));
  }
}

TEST_F(HostApiTest, UndecodableMessageGetsAnEmptyReplyAndReachesNoHandler) {
  // initializeApp with options whose entry 0 is the integer 1.
  std::vector<uint8_t> bytes = {0x0C, 0x02, 0x07, 0x01, 'n', 0x81, 0x0C, 0x0E, 0x03, 1, 0, 0, 0};
  // Fills the rest of the record with null entries, so that decoding fails on the wrong type of
  // entry 0 and not on a message that ends too early.
  for (int i = 0; i < 13; ++i) bytes.push_back(0x00);
  // DecodeRecord reports to std::cerr, so the text has to be captured around the delivery.
  testing::internal::CaptureStderr();
  // Sent as raw bytes, because a CoreFirebaseOptions object holds a string in that entry and could
  // not be encoded this way.
  std::optional<ChannelReply> reply = Deliver(kInitializeApp, bytes);
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reply);
  // The codec marks the whole message undecodable, so the answer is an empty response and not an
  // error envelope: no handler ran that could have built one.
  EXPECT_TRUE(reply->bytes.empty());
  EXPECT_THAT(api_.calls, ::testing::IsEmpty());
  // Two reports are expected: this one from the codec, naming the record and the reason, and the
  // next one naming the channel.
  EXPECT_THAT(errors,
              ::testing::HasSubstr("Unable to decode CoreFirebaseOptions: bad variant access\n"));
  EXPECT_THAT(errors,
              ::testing::HasSubstr("Unable to decode message on channel " + kInitializeApp));

  // The channel still works.
  reply = Deliver(kInitializeApp, ValueList{"n", CustomValue(Kasp())});
  ASSERT_TRUE(reply);
  EXPECT_THAT(api_.calls, ::testing::ElementsAre("InitializeApp(n, k)"));
}

// A message must reach a handler only by its exact channel name, with no prefix matching and no
// trimming of spaces.
TEST_F(HostApiTest, OnlyTheExactChannelNamesHaveHandlers) {
  for (const std::string* name : {&kInitializeApp, &kInitializeCore, &kOptionsFromResource,
                                  &kSetDataCollection, &kSetResourceManagement, &kDelete}) {
    SCOPED_TRACE(*name);
    EXPECT_TRUE(stand_in::CallbackOn(*name).registered);
    // Four near misses for each name: a dot added, the last character cut off, a space in front
    // and a space behind.
    for (const std::string& near_name :
         {*name + ".", name->substr(0, name->size() - 1), " " + *name, *name + " "}) {
      EXPECT_FALSE(stand_in::CallbackOn(near_name).registered) << near_name;
      // No reply at all, which differs from the empty reply to an undecodable message on a channel
      // that has a handler.
      EXPECT_FALSE(Deliver(near_name, ValueList{"n", true}));
    }
  }
  EXPECT_THAT(api_.calls, ::testing::IsEmpty());
}

}  // namespace
}  // namespace firebase_core_windows
