/*
 * Drives app creation, lookup, listing and the user agent through the static functions of App, and
 * checks log output by capturing standard output. Options are built from a tag, apps are created
 * under fixed names, and the results are compared with what the registry hands back. Apps made by
 * one test stay in the table for those that follow, so list checks search for their own apps and
 * do not expect an exact size.
 */
#include "firebase/app/app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "firebase/app/app_registry.h"
#include "firebase/app/logger.h"
#include "testing/temp_working_directory.h"

// Apps are process-wide and never destroyed, so every test uses names of its
// own. What needs a fresh process lives in app_fresh_process_test.cc.

namespace firebase {
namespace {

using corvane_testing::TempWorkingDirectory;

// Puts the tag into each value it sets, so a mix-up between two option sets or two fields shows up
// in a comparison: tag "plain" gives app ID "app-plain" and project ID "project-plain". The
// package name is left empty.
AppOptions CompleteOptions(const std::string& tag) {
  AppOptions options;
  options.set_app_id("app-" + tag);
  options.set_api_key("secret-key-" + tag);
  options.set_project_id("project-" + tag);
  options.set_database_url("https://" + tag + ".test");
  options.set_messaging_sender_id("sender-" + tag);
  options.set_storage_bucket("bucket-" + tag);
  options.set_tracking_id("tracking-" + tag);
  return options;
}

// Compares getter by getter, so a field added to AppOptions goes unchecked until it gets a line
// here.
void ExpectSameOptions(const AppOptions& actual, const AppOptions& expected) {
  EXPECT_EQ(actual.package_name(), expected.package_name());
  EXPECT_EQ(actual.api_key(), expected.api_key());
  EXPECT_EQ(actual.app_id(), expected.app_id());
  EXPECT_EQ(actual.database_url(), expected.database_url());
  EXPECT_EQ(actual.tracking_id(), expected.tracking_id());
  EXPECT_EQ(actual.messaging_sender_id(), expected.messaging_sender_id());
  EXPECT_EQ(actual.storage_bucket(), expected.storage_bucket());
  EXPECT_EQ(actual.project_id(), expected.project_id());
}

// Captures standard output with the process-wide level lowered to Debug, so
// the registry's Debug lines are visible too.
class DebugLogCapture {
 public:
  // Each capture needs its Stop() before the next one starts, because googletest allows a single
  // stdout capture at a time and this class has no destructor to end it.
  DebugLogCapture() {
    GetSystemLogger().SetLogLevel(LogLevel::Debug);
    testing::internal::CaptureStdout();
  }
  // Sets the level to Info whatever it was before the capture, so the Debug lines do not leak into
  // later tests that compare the whole output.
  std::string Stop() {
    std::string text = testing::internal::GetCapturedStdout();
    GetSystemLogger().SetLogLevel(LogLevel::Info);
    return text;
  }
};

class AppTest : public testing::Test {
 protected:
  // No configuration file unless a test writes one.
  TempWorkingDirectory directory_;
};

TEST_F(AppTest, CreateRegistersACopyOfTheOptionsUnderTheName) {
  AppOptions options = CompleteOptions("plain");
  App* app = App::Create(options, "plain");
  ASSERT_NE(app, nullptr);
  // Altering the caller's object after the creation shows that the app does not share it.
  options.set_app_id("changed afterwards");
  EXPECT_EQ(app->name(), "plain");
  ExpectSameOptions(app->options(), CompleteOptions("plain"));
  EXPECT_EQ(App::FindByName("plain"), app);
  // A prefix of a registered name must not match; lookup needs the whole name.
  EXPECT_EQ(App::FindByName("plai"), nullptr);
  const std::vector<App*> apps = App::ListApps();
  EXPECT_NE(std::find(apps.begin(), apps.end(), app), apps.end());
}

TEST_F(AppTest, CreationLogsTheAppWithoutItsKey) {
  DebugLogCapture log;
  App* app = App::Create(CompleteOptions("logged"), "logged");
  // Stop() comes before the assertion, since a failing ASSERT leaves the test at once and the
  // capture would stay open.
  const std::string text = log.Stop();
  ASSERT_NE(app, nullptr);

  EXPECT_NE(text.find("DEBUG: Creating Firebase App logged for Firebase C++ 12.7.0\n"
                      "DEBUG: Validating semaphore creation.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("secret-key-logged"), std::string::npos) << text;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      text, match,
      std::regex("DEBUG: Added app name=logged: options, api_key=<redacted>, "
                 "app_id=app-logged, database_url=https://logged\\.test, "
                 "messaging_sender_id=sender-logged, storage_bucket=bucket-logged, "
                 "project_id=project-logged \\(0x([0-9a-f]{8})\\)\n")))
      << text;
  // The log line prints only the low 32 bits of the app's address, so the pointer is cut the same
  // way: an address of 0x7f1234567890 would appear as 0x34567890.
  const auto low_bits = static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(app));
  EXPECT_EQ(std::stoul(match[1].str(), nullptr, 16), low_bits);
}

TEST_F(AppTest, SecondCreateUnderTheSameNameReturnsTheFirstAppUnchanged) {
  App* first = App::Create(CompleteOptions("first"), "twice");
  ASSERT_NE(first, nullptr);
  Logger* first_logger = internal::FindAppLogger("twice");

  DebugLogCapture log;
  App* second = App::Create(CompleteOptions("second"), "twice");
  // Comparing the complete text at Debug level also rules out the "Creating Firebase App" line
  // that a real creation writes.
  EXPECT_EQ(log.Stop(), "ERROR: App twice already created, options will not be applied.\n")
      << "no new app, no Added app line";
  EXPECT_EQ(second, first);
  ExpectSameOptions(second->options(), CompleteOptions("first"));
  EXPECT_EQ(internal::FindAppLogger("twice"), first_logger);
}

TEST_F(AppTest, DefaultAppIsListedLast) {
  // The default app is created second, so listing in creation order would fail. The other names
  // mix upper and lower case because byte-wise order puts "AAA-listed" before "mmm-listed".
  const char* const names[] = {"zzz-listed", App::kDefaultAppName, "AAA-listed", "mmm-listed"};
  std::vector<App*> created;
  for (const char* name : names) {
    created.push_back(App::Create(CompleteOptions("listed"), name));
    ASSERT_NE(created.back(), nullptr) << name;
  }

  const std::vector<App*> apps = App::ListApps();
  ASSERT_FALSE(apps.empty());
  EXPECT_EQ(apps.back()->name(), App::kDefaultAppName);
  EXPECT_EQ(apps.back(), App::FindByName(App::kDefaultAppName));
  std::vector<std::string> others;
  // Leaves out the last entry, the default app, whose place does not follow from its name. Apps
  // left by earlier tests are included and must be in order too.
  for (size_t i = 0; i + 1 < apps.size(); ++i) others.push_back(apps[i]->name());
  EXPECT_TRUE(std::is_sorted(others.begin(), others.end())) << "ascending byte-wise order";
  // The default app must not appear a second time at its sorted position.
  EXPECT_EQ(std::count(others.begin(), others.end(), App::kDefaultAppName), 0);
  for (App* app : created) {
    EXPECT_NE(std::find(apps.begin(), apps.end(), app), apps.end()) << app->name();
  }
}

TEST_F(AppTest, NamesDifferingInCaseAreDifferentApps) {
  App* upper = App::Create(CompleteOptions("upper"), "CaseApp");
  App* lower = App::Create(CompleteOptions("lower"), "caseapp");
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(App::FindByName("CaseApp"), upper);
  EXPECT_EQ(App::FindByName("caseapp"), lower);
  EXPECT_EQ(App::FindByName("CASEAPP"), nullptr);
  EXPECT_NE(internal::FindAppLogger("CaseApp"), internal::FindAppLogger("caseapp"));
}

// The file offers a value for many fields, but only the empty app ID may be taken from it:
// "file-app" arrives, while the key stays "secret-key-completed" and the project ID
// "project-completed".
TEST_F(AppTest, MissingAppIdComesFromTheDefaultFile) {
  TempWorkingDirectory::WriteFile("virore-services.json", R"({
    "project_info": {"project_id": "file-project", "firebase_url": "https://file.test",
                     "storage_bucket": "file-bucket", "project_number": "file-sender"},
    "client": [{"client_info": {"mobilesdk_app_id": "file-app",
                                "android_client_info": {"package_name": "file.package"}},
                "api_key": [{"current_key": "file-key"}]}]})");
  AppOptions options = CompleteOptions("completed");
  options.set_app_id("");

  App* app = App::Create(options, "completed");
  ASSERT_NE(app, nullptr);
  AppOptions expected = CompleteOptions("completed");
  expected.set_app_id("file-app");
  ExpectSameOptions(app->options(), expected);
}

TEST_F(AppTest, OptionsThatCannotBeCompletedMakeNoApp) {
  AppOptions options = CompleteOptions("incomplete");
  options.set_api_key("");

  testing::internal::CaptureStdout();
  EXPECT_EQ(App::Create(options, "incomplete"), nullptr);
  // The first line comes from loading the defaults, the other two from
  // PopulateMissingFromDefaults, in that order.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: Unable to load Firebase app options ([virore-services-desktop.json, "
            "virore-services.json] are missing or malformed)\n"
            "ERROR: Failed to load default options when attempting to populate missing fields\n"
            "ERROR: App ID, API key, and Project ID must be specified in App options.\n");
  EXPECT_EQ(App::FindByName("incomplete"), nullptr);
  EXPECT_EQ(internal::FindAppLogger("incomplete"), nullptr);
  for (App* app : App::ListApps()) EXPECT_NE(app->name(), "incomplete");

  // The name stays free for a later, complete creation.
  EXPECT_NE(App::Create(CompleteOptions("incomplete"), "incomplete"), nullptr);
}

// Comparing the exact text requires that no other test in this process registers a library. Test
// order does not matter, as the five common entries are registered only once, by whichever
// creation comes first.
TEST_F(AppTest, UserAgentHoldsTheSixEntriesOnceAnAppExists) {
  // Registered ahead of this test's app yet expected last, because the text is ordered by name and
  // not by registration.
  App::RegisterLibrary("zurizez-orer-izer", "3.15.2");
  ASSERT_NE(App::Create(CompleteOptions("agent"), "agent"), nullptr);
  EXPECT_EQ(App::GetUserAgent(),
            "fire-cpp/12.7.0 fire-cpp-arch/x86_64 fire-cpp-buildsrc/github_action_built "
            "fire-cpp-os/windows fire-cpp-stl/MD zurizez-orer-izer/3.15.2");

  // Later creations and repeated registrations change nothing and log nothing.
  testing::internal::CaptureStdout();
  App::RegisterLibrary("zurizez-orer-izer", "3.15.2");
  ASSERT_NE(App::Create(CompleteOptions("agent-2"), "agent-2"), nullptr);
  // Creating "agent-2" does write Debug lines, but this capture leaves the level alone and they
  // are filtered out; empty output therefore means no warning or error.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(App::GetUserAgent(),
            "fire-cpp/12.7.0 fire-cpp-arch/x86_64 fire-cpp-buildsrc/github_action_built "
            "fire-cpp-os/windows fire-cpp-stl/MD zurizez-orer-izer/3.15.2");
}

}  // namespace
}  // namespace firebase
