// The plugin end to end on its channels: real message bytes through a
// stand-in engine, the app core behind. Apps are process-wide and never
// destroyed, so every test uses names of its own.
#include "firebase_core/firebase_core_plugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "firebase/app/app.h"
#include "firebase_core/channel_test_support.h"
#include "firebase_core/firebase_core_plugin_c_api.h"
#include "firebase_core/plugin_test_support.h"
#include "testing/temp_working_directory.h"

namespace firebase_core_windows {
namespace {

using flutter::CustomValue;
using flutter::EncodableValue;
using flutter::ValueList;
using flutter::ValueMap;
using ::testing::HasSubstr;

// Requests are encoded and sent through Deliver, and the helpers unpack the replies so that the
// tests compare typed records. The app list may also hold apps made by earlier tests of the same
// process, so a test looks for its own names and does not compare the whole list.
class FirebaseCorePluginTest : public ::testing::Test {
 protected:
  // Runs before each test's first Deliver, because registration is what gives the engine's
  // messenger the plugin's handlers.
  void SetUp() override { FirebaseCorePluginCApiRegisterWithRegistrar(engine_.registrar()); }

  std::optional<ChannelReply> InitializeApp(const std::string& name,
                                            const CoreFirebaseOptions& options) {
    // The arguments are read by position, so the name has to be entry 0 and the options entry 1.
    return Deliver(FirebaseCoreHostApi::kInitializeAppChannel,
                   ValueList{name, CustomValue(options)});
  }

  // The response of an initializeApp reply.
  static CoreInitializeResponse ResponseOf(const std::optional<ChannelReply>& reply) {
    EXPECT_TRUE(reply);
    // Returned by value, so the response stays usable after the reply is gone. An entry of another
    // type makes std::get throw, which fails the test.
    return std::get<CustomValue>(SuccessValue(*reply)).Get<CoreInitializeResponse>();
  }

  // The responses that initializeCore lists, in order.
  std::vector<CoreInitializeResponse> ListedApps() {
    // The request has no arguments, so a null message will do. The single value of the success
    // envelope is itself a list, with one response record per entry.
    std::optional<ChannelReply> reply =
        Deliver(FirebaseCoreHostApi::kInitializeCoreChannel, EncodableValue());
    EXPECT_TRUE(reply);
    std::vector<CoreInitializeResponse> responses;
    for (const EncodableValue& entry : std::get<ValueList>(SuccessValue(*reply))) {
      responses.push_back(std::get<CustomValue>(entry).Get<CoreInitializeResponse>());
    }
    return responses;
  }

  // Asks the plugin again on each call, so the answer reflects the apps as they are now; nullopt
  // when the name is not listed.
  std::optional<CoreInitializeResponse> Listed(const std::string& name) {
    for (CoreInitializeResponse& response : ListedApps()) {
      if (response.name() == name) return response;
    }
    return std::nullopt;
  }

  // A working directory of the test's own, where the configuration file is
  // looked for; it outlives the engine and the plugin.
  corvane_testing::TempWorkingDirectory directory_;
  // Members are destroyed in reverse order of declaration, so this one has to stay below
  // directory_ for the engine to go first.
  StandInEngine engine_;
};

// Each required field gets a prefix of its own, so two fields swapped on the way show up in a
// comparison: Options("first") has apiKey "key-first" and projectId "project-first". The optional
// fields stay absent.
CoreFirebaseOptions Options(const std::string& tag) {
  return CoreFirebaseOptions("key-" + tag, "app-" + tag, "sender-" + tag, "project-" + tag);
}

// SetUp has already registered the plugin, so reading the user agent is enough. A substring is
// matched because other entries may stand beside this one.
TEST_F(FirebaseCorePluginTest, RegistrationEntersTheLibraryInTheUserAgent) {
  EXPECT_THAT(firebase::App::GetUserAgent(), HasSubstr("zurizez-orer-izer/3.15.2"));
}

// An app keeps the options it was created with. The second request sends "key-second", yet it
// succeeds and its reply still describes "key-first".
TEST_F(FirebaseCorePluginTest, SecondInitializeAppOfANameDescribesTheFirstApp) {
  const CoreInitializeResponse first = ResponseOf(InitializeApp("twice", Options("first")));
  EXPECT_EQ(first.name(), "twice");
  EXPECT_EQ(first.options(), Options("first"));
  // MakeResponse sets neither the flag nor any extras, whatever the app, so these two hold for
  // every described app.
  EXPECT_FALSE(first.automaticDataCollectionEnabled().has_value());
  EXPECT_TRUE(first.extras().empty());

  const CoreInitializeResponse second = ResponseOf(InitializeApp("twice", Options("second")));
  EXPECT_EQ(second.options(), Options("first"));
}

// In the app core's options an unset field and an empty one are the same empty string, so a field
// sent as "" comes back absent, while a non-empty value makes the round trip unchanged.
TEST_F(FirebaseCorePluginTest, EmptyDatabaseUrlAndStorageBucketComeBackAbsent) {
  CoreFirebaseOptions empty = Options("empty");
  empty.setDatabaseUrl(std::string());
  empty.setStorageBucket(std::string());
  const CoreInitializeResponse described = ResponseOf(InitializeApp("empty-fields", empty));
  EXPECT_FALSE(described.options().databaseUrl().has_value());
  EXPECT_FALSE(described.options().storageBucket().has_value());

  CoreFirebaseOptions set = Options("set");
  set.setDatabaseUrl("https://db.example");
  set.setStorageBucket("bucket");
  const CoreInitializeResponse both = ResponseOf(InitializeApp("set-fields", set));
  EXPECT_EQ(both.options().databaseUrl(), std::optional<std::string>("https://db.example"));
  EXPECT_EQ(both.options().storageBucket(), std::optional<std::string>("bucket"));
}

// The mapping is one-way for this field: MakeAppOptions copies it into the app and
// MakeCoreFirebaseOptions leaves it out.
TEST_F(FirebaseCorePluginTest, TrackingIdReachesTheAppButNotTheReply) {
  CoreFirebaseOptions options = Options("tracked");
  options.setTrackingId("UA-7");
  const CoreInitializeResponse described = ResponseOf(InitializeApp("tracked", options));
  EXPECT_FALSE(described.options().trackingId().has_value());
  // Looks into the app core directly, since no reply could show that the value arrived.
  const firebase::App* app = firebase::App::FindByName("tracked");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->options().tracking_id(), "UA-7");
  EXPECT_FALSE(Listed("tracked")->options().trackingId().has_value());
}

// MakeAppOptions drops these entries, so the app has nothing to give back. Comparing with a fresh
// Options("extras"), where none of them is set, checks them together with the required fields.
TEST_F(FirebaseCorePluginTest, ExtraOptionEntriesNeverComeBack) {
  CoreFirebaseOptions options = Options("extras");
  options.setExtraOption4("4");
  options.setExtraOption7("7");
  options.setExtraOption9("9");
  options.setExtraOption10("10");
  options.setExtraOption11("11");
  options.setExtraOption12("12");
  options.setExtraOption13("13");
  const CoreInitializeResponse described = ResponseOf(InitializeApp("extras", options));
  EXPECT_EQ(described.options(), Options("extras"));
  EXPECT_EQ(Listed("extras")->options(), Options("extras"));
}

// In byte order "alpha-order" comes after a name that starts with '_' (0x61 against 0x5F), so
// finding the default app behind it shows a rule of its own and not plain sorting.
TEST_F(FirebaseCorePluginTest, DefaultAppIsListedLast) {
  ResponseOf(InitializeApp(firebase::App::kDefaultAppName, Options("default")));
  ResponseOf(InitializeApp("alpha-order", Options("alpha")));
  ResponseOf(InitializeApp("Zed-order", Options("zed")));  // 'Z' sorts before '_'

  const std::vector<CoreInitializeResponse> listed = ListedApps();
  // Fatal, because back() and end() - 1 below need at least one entry.
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back().name(), firebase::App::kDefaultAppName);
  std::vector<std::string> names;
  for (const CoreInitializeResponse& response : listed) names.push_back(response.name());
  // Leaves out the last entry, the default app, which stands outside the sorted order. Only the
  // order is checked, as other tests may have added names.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end() - 1)) << ::testing::PrintToString(names);
  const auto zed = std::find(names.begin(), names.end(), "Zed-order");
  const auto alpha = std::find(names.begin(), names.end(), "alpha-order");
  // Both names have to be found before their positions mean anything. The order is case-sensitive:
  // 'Z' is 0x5A and 'a' is 0x61.
  ASSERT_NE(zed, names.end());
  ASSERT_NE(alpha, names.end());
  EXPECT_LT(zed, alpha);
}

// The same requests go to an app that exists and to a name that was never created; both get a
// plain success, and the list afterwards shows that nothing was removed, altered or added.
TEST_F(FirebaseCorePluginTest, SettersAndDeleteChangeNothingAndSucceed) {
  ResponseOf(InitializeApp("kept", Options("kept")));
  // A success without a value is the one-entry envelope [null]. Comparing encoded bytes also rules
  // out additional entries.
  const EncodableValue success = ValueList{EncodableValue()};
  for (const char* name : {"kept", "never-created"}) {
    SCOPED_TRACE(name);
    for (const char* channel :
         {FirebaseAppHostApi::kSetAutomaticDataCollectionEnabledChannel,
          FirebaseAppHostApi::kSetAutomaticResourceManagementEnabledChannel}) {
      std::optional<ChannelReply> reply = Deliver(channel, ValueList{name, false});
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->bytes, EncodeMessage(success));
    }
    std::optional<ChannelReply> reply =
        Deliver(FirebaseAppHostApi::kDeleteChannel, ValueList{name});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes, EncodeMessage(success));
  }
  // Fatal, because the next line dereferences the result of a new listing.
  ASSERT_TRUE(Listed("kept"));
  EXPECT_EQ(Listed("kept")->options(), Options("kept"));
  EXPECT_FALSE(Listed("never-created"));
}

TEST_F(FirebaseCorePluginTest, MissingOptionsReplyAnErrorAndMakeNoApp) {
  // Two required fields are empty and the test writes no configuration file, so nothing can
  // complete them.
  CoreFirebaseOptions options("", "", "sender", "project");
  std::optional<ChannelReply> reply = InitializeApp("incomplete", options);
  ASSERT_TRUE(reply && reply->value);
  const auto& envelope = std::get<ValueList>(*reply->value);
  // An error envelope has three entries, [code, message, details], where a success has one.
  ASSERT_EQ(envelope.size(), 3u);
  EXPECT_EQ(envelope[0], EncodableValue(FirebaseCorePlugin::kMissingOptionsCode));
  const std::string& message = std::get<std::string>(envelope[1]);
  EXPECT_THAT(message, HasSubstr("\"incomplete\""));
  // The message names just the empty fields, here apiKey and appId; projectId was given and must
  // not be mentioned.
  EXPECT_THAT(message, HasSubstr("apiKey, appId,"));
  EXPECT_THAT(message, ::testing::Not(HasSubstr("projectId")));
  EXPECT_THAT(message, HasSubstr("virore-services-desktop.json"));
  EXPECT_TRUE(envelope[2].IsNull());
  // Checked in the app core as well as through the channel, so an app that was created but not
  // listed would be noticed too.
  EXPECT_EQ(firebase::App::FindByName("incomplete"), nullptr);
  EXPECT_FALSE(Listed("incomplete"));
}

// The file supplies only the required fields that the request left empty. The request's own
// project and sender win over it, and databaseUrl, which is not required, stays absent.
TEST_F(FirebaseCorePluginTest, MissingOptionsAreCompletedFromTheConfigurationFile) {
  WriteConfigurationFile();
  CoreFirebaseOptions options("", "", "sender", "own-project");
  const CoreInitializeResponse described = ResponseOf(InitializeApp("completed", options));
  EXPECT_EQ(described.options().apiKey(), "file-api-key");
  EXPECT_EQ(described.options().appId(), "1:424242:desktop:0f");
  EXPECT_EQ(described.options().projectId(), "own-project");
  EXPECT_EQ(described.options().messagingSenderId(), "sender");
  EXPECT_FALSE(described.options().databaseUrl().has_value());
}

TEST_F(FirebaseCorePluginTest, OptionsFromResourceReadsTheConfigurationFile) {
  // This is not the file name that the missing-options message gives, so the lookup has to accept
  // this one as well.
  WriteConfigurationFile("virore-services.json");
  std::optional<ChannelReply> reply =
      Deliver(FirebaseCoreHostApi::kOptionsFromResourceChannel, EncodableValue());
  ASSERT_TRUE(reply);
  const auto& options = std::get<CustomValue>(SuccessValue(*reply)).Get<CoreFirebaseOptions>();
  // These options come straight from the file and not from an app, so trackingId is present here,
  // unlike in the description of an app.
  CoreFirebaseOptions expected("file-api-key", "1:424242:desktop:0f", "424242", "file-project");
  expected.setDatabaseUrl("https://file-project.example");
  expected.setStorageBucket("file-project.bucket");
  expected.setTrackingId("UA-42");
  EXPECT_EQ(options, expected);
}

TEST_F(FirebaseCorePluginTest, OptionsFromResourceWithoutConfigurationFileIsAnError) {
  // The file exists but is not valid JSON. That counts as having no usable file and gives the
  // plugin's own error code.
  corvane_testing::TempWorkingDirectory::WriteFile("virore-services-desktop.json", "{ not json");
  std::optional<ChannelReply> reply =
      Deliver(FirebaseCoreHostApi::kOptionsFromResourceChannel, EncodableValue());
  ASSERT_TRUE(reply && reply->value);
  const auto& envelope = std::get<ValueList>(*reply->value);
  ASSERT_EQ(envelope.size(), 3u);
  EXPECT_EQ(envelope[0], EncodableValue(FirebaseCorePlugin::kNoConfigurationFileCode));
  EXPECT_THAT(std::get<std::string>(envelope[1]), HasSubstr("No usable configuration file"));
  EXPECT_TRUE(envelope[2].IsNull());
}

}  // namespace
}  // namespace firebase_core_windows
