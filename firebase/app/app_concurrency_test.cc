// Apps created from several threads at once: every thread that asks for a
// name gets the one app registered under it, and the process survives.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "firebase/app/app.h"

namespace firebase {
namespace {

TEST(AppConcurrencyTest, ConcurrentCreationsOfTheSameNamesAgree) {
  constexpr int kThreads = 4;
  constexpr int kNames = 8;
  AppOptions options;
  options.set_app_id("app");
  options.set_api_key("key");
  options.set_project_id("project");

  std::vector<std::vector<App*>> results(kThreads, std::vector<App*>(kNames));
  testing::internal::CaptureStdout();  // the "already created" errors
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < kNames; ++n) {
        results[t][n] = App::Create(options, "race-" + std::to_string(n));
        App::GetUserAgent();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  testing::internal::GetCapturedStdout();

  for (int n = 0; n < kNames; ++n) {
    App* registered = App::FindByName("race-" + std::to_string(n));
    ASSERT_NE(registered, nullptr);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(results[t][n], registered);
  }
  EXPECT_EQ(App::ListApps().size(), static_cast<size_t>(kNames));
}

}  // namespace
}  // namespace firebase
