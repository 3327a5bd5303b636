// initializeApp when the new app's heartbeat thread cannot be started (the
// process limit is reached): an error reply, no app listed, and a later
// request of the name, once threads can be started again, creates the app.
// A fresh process, because apps are process-wide.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "firebase/app/thread_limit_test_support.h"
#include "firebase_core/channel_test_support.h"
#include "firebase_core/firebase_core_host_api.h"
#include "firebase_core/firebase_core_plugin.h"
#include "firebase_core/firebase_core_plugin_c_api.h"

namespace firebase_core_windows {
namespace {

using firebase::testing_support::RunWithThreadStartLimit;
using firebase::testing_support::ThreadStartLimit;
using flutter::CustomValue;
using flutter::EncodableValue;
using flutter::ValueList;
using ::testing::HasSubstr;

// All four required fields are filled, so the request cannot fail for missing options and the
// thread is the only obstacle left.
std::optional<ChannelReply> InitializeApp(const std::string& name) {
  const CoreFirebaseOptions options("key", "app", "sender", "project");
  return Deliver(FirebaseCoreHostApi::kInitializeAppChannel, ValueList{name, CustomValue(options)});
}

// Empty when no app is listed and also when no reply came.
std::vector<std::string> ListedNames() {
  std::optional<ChannelReply> reply =
      Deliver(FirebaseCoreHostApi::kInitializeCoreChannel, EncodableValue());
  std::vector<std::string> names;
  if (!reply) return names;
  for (const EncodableValue& entry : std::get<ValueList>(SuccessValue(*reply))) {
    names.push_back(std::get<CustomValue>(entry).Get<CoreInitializeResponse>().name());
  }
  return names;
}

TEST(FirebaseCorePluginThreadLimitTest, AppWithoutAThreadIsAnErrorAndIsNotListed) {
  // The engine and the plugin are set up before Block, so the limit applies only to what the
  // requests below do.
  RunWithThreadStartLimit([](ThreadStartLimit& threads) {
    StandInEngine engine;
    FirebaseCorePluginCApiRegisterWithRegistrar(engine.registrar());
    const std::string name = "no-thread";

    threads.Block();
    // The second attempt shows that the first left nothing behind: an app kept under the name
    // would be described as a success instead of giving the same error again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      testing::internal::CaptureStdout();  // the app core logs the failure
      std::optional<ChannelReply> reply = InitializeApp(name);
      // Ends the capture before any assertion can leave the function; googletest allows only one
      // stdout capture at a time, and the next attempt starts another.
      testing::internal::GetCapturedStdout();
      ASSERT_TRUE(reply && reply->value);
      const auto& envelope = std::get<ValueList>(*reply->value);
      ASSERT_EQ(envelope.size(), 3u);
      EXPECT_EQ(std::get<std::string>(envelope[0]), FirebaseCorePlugin::kNoThreadCode);
      EXPECT_THAT(std::get<std::string>(envelope[1]),
                  HasSubstr("Cannot create app \"no-thread\": its heartbeat thread could not be "
                            "started"));
      EXPECT_TRUE(envelope[2].IsNull());
      // In a fresh process the whole list can be checked, not just the one name.
      EXPECT_THAT(ListedNames(), ::testing::IsEmpty());
    }

    threads.Allow();
    // Same name and same options as the failed requests, so the only difference is that threads
    // can start again.
    std::optional<ChannelReply> reply = InitializeApp(name);
    ASSERT_TRUE(reply);
    EXPECT_EQ(std::get<CustomValue>(SuccessValue(*reply)).Get<CoreInitializeResponse>().name(),
              name);
    // Exactly one entry: the two failed attempts have not added the name a second time.
    EXPECT_THAT(ListedNames(), ::testing::ElementsAre(name));
  });
}

}  // namespace
}  // namespace firebase_core_windows
