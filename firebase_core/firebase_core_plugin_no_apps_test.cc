// The plugin in a process where no app has been created yet.
#include <gtest/gtest.h>

#include <optional>

#include "firebase/app/app.h"
#include "firebase_core/channel_test_support.h"
#include "firebase_core/firebase_core_host_api.h"
#include "firebase_core/firebase_core_plugin_c_api.h"

namespace firebase_core_windows {
namespace {

TEST(FirebaseCorePluginNoAppsTest, InitializeCoreRepliesAListHoldingOneEmptyList) {
  StandInEngine engine;
  FirebaseCorePluginCApiRegisterWithRegistrar(engine.registrar());
  EXPECT_EQ(firebase::App::GetUserAgent(), "zurizez-orer-izer/3.15.2");

  std::optional<ChannelReply> reply =
      Deliver(FirebaseCoreHostApi::kInitializeCoreChannel, flutter::EncodableValue());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, (std::vector<uint8_t>{0x0C, 0x01, 0x0C, 0x00}));
  // Listing creates no app.
  EXPECT_TRUE(firebase::App::ListApps().empty());
}

}  // namespace
}  // namespace firebase_core_windows
