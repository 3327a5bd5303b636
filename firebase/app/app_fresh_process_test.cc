// The registry as a fresh process sees it: before any app exists, and after a
// creation that failed. One test, because the state is process-wide.

#include <gtest/gtest.h>

#include "firebase/app/app.h"
#include "firebase/app/app_registry.h"
#include "testing/temp_working_directory.h"

namespace firebase {
namespace {

using corvane_testing::TempWorkingDirectory;

TEST(AppFreshProcessTest, NothingExistsUntilTheFirstSuccessfulCreation) {
  TempWorkingDirectory directory;  // holds no configuration file

  EXPECT_EQ(App::FindByName(App::kDefaultAppName), nullptr);
  EXPECT_TRUE(App::ListApps().empty());
  EXPECT_EQ(App::GetUserAgent(), "");

  App::RegisterLibrary("zurizez-orer-izer", "3.15.2");
  EXPECT_EQ(App::GetUserAgent(), "zurizez-orer-izer/3.15.2");

  AppOptions options;
  options.set_api_key("key");
  options.set_project_id("project");
  testing::internal::CaptureStdout();
  EXPECT_EQ(App::Create(options, App::kDefaultAppName), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(App::ListApps().empty());
  EXPECT_EQ(App::FindByName(App::kDefaultAppName), nullptr);
  EXPECT_EQ(internal::FindAppLogger(App::kDefaultAppName), nullptr);
  EXPECT_EQ(App::GetUserAgent(), "zurizez-orer-izer/3.15.2") << "no common libraries yet";

  options.set_app_id("app");
  App* app = App::Create(options, App::kDefaultAppName);
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(App::ListApps().size(), 1u);
  EXPECT_EQ(App::ListApps().front(), app);
  EXPECT_EQ(App::GetUserAgent(),
            "fire-cpp/12.7.0 fire-cpp-arch/x86_64 fire-cpp-buildsrc/github_action_built "
            "fire-cpp-os/windows fire-cpp-stl/MD zurizez-orer-izer/3.15.2");
}

}  // namespace
}  // namespace firebase
