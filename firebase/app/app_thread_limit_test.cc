// App creation when the app's heartbeat thread cannot be started (the
// process limit is reached): the creation fails as a whole and leaves no app
// behind, so a later creation of the name, once threads can be started
// again, makes a working app. A fresh process, because apps are process-wide.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "firebase/app/app.h"
#include "firebase/app/app_registry.h"
#include "firebase/app/date_provider.h"
#include "firebase/app/heartbeat_storage.h"
#include "firebase/app/heartbeat_test_support.h"
#include "firebase/app/thread_limit_test_support.h"

namespace firebase {
namespace {

using ::testing::AnyOf;
using ::testing::Eq;
using ::testing::HasSubstr;
using testing_support::RunWithThreadStartLimit;
using testing_support::ThreadStartLimit;

TEST(AppThreadLimitTest, CreationWithoutAThreadRegistersNothing) {
  RunWithThreadStartLimit([](ThreadStartLimit& threads) {
    AppOptions options;
    options.set_app_id("app");
    options.set_api_key("key");
    options.set_project_id("project");
    const std::string name = "no-thread";

    threads.Block();
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      App* app = nullptr;
      std::string thrown;
      testing::internal::CaptureStdout();
      try {
        app = App::Create(options, name);
      } catch (const std::exception& failure) {
        thrown = failure.what();
      }
      const std::string log = testing::internal::GetCapturedStdout();
      EXPECT_EQ(thrown, "") << "App::Create threw";
      EXPECT_EQ(app, nullptr);
      EXPECT_THAT(log, HasSubstr("ERROR: Unable to start the heartbeat thread of app no-thread: "
                                 "Resource temporarily unavailable"));
      EXPECT_EQ(App::FindByName(name), nullptr);
      EXPECT_EQ(internal::FindAppLogger(name), nullptr);
      EXPECT_TRUE(App::ListApps().empty());
    }

    threads.Allow();
    const std::string day_before = heartbeat::DateProviderImpl().GetDate();
    App* app = App::Create(options, name);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(App::FindByName(name), app);
    EXPECT_NE(internal::FindAppLogger(name), nullptr);
    ASSERT_EQ(App::ListApps().size(), 1u);
    EXPECT_EQ(App::ListApps().front(), app);

    // Its controller works: today's heartbeat reaches the store. The wait is
    // bounded only to turn a hang into a failure.
    heartbeat::testing_support::RecordingLogger logger;
    heartbeat::HeartbeatStorage storage("." + name, &logger);
    heartbeat::StoredHeartbeats stored;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (stored.last_logged_date.empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_TRUE(storage.ReadHeartbeats(&stored));
    }
    EXPECT_THAT(stored.last_logged_date,
                AnyOf(Eq(day_before), Eq(heartbeat::DateProviderImpl().GetDate())));
  });
}

}  // namespace
}  // namespace firebase
