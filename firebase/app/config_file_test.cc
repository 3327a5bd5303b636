#include "firebase/app/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firebase/app/app_options.h"
#include "testing/temp_working_directory.h"

namespace firebase {
namespace {

using corvane_testing::TempWorkingDirectory;

// A complete configuration as the cloud console writes it, with keys the
// schema does not name (oauth_client details, other_platform_oauth_client).
constexpr char kFullConfig[] = R"({
  "project_info": {
    "project_number": "1234567890",
    "firebase_url": "https://demo.example.test",
    "project_id": "demo-project",
    "storage_bucket": "demo-project.bucket.test"
  },
  "client": [{
    "client_info": {
      "mobilesdk_app_id": "1:1234567890:android:abcdef",
      "android_client_info": {"package_name": "com.example.demo"}
    },
    "oauth_client": [{"client_id": "cid", "client_type": 3}],
    "api_key": [{"current_key": "key-one"}],
    "services": {
      "analytics_service": {"status": 2, "analytics_property": {"tracking_id": "UA-1"}},
      "appinvite_service": {"status": 1, "other_platform_oauth_client": [{"client_id": "x"}]},
      "ads_service": {"status": 2}
    }
  }],
  "configuration_version": "1"
})";

// A configuration whose only field of interest is the app id, for tests of
// the default-file search.
std::string ConfigWithAppId(const std::string& app_id) {
  return R"({"project_info": {"project_id": "p", "firebase_url": "u", "storage_bucket": "b"},
    "client": [{"client_info": {
    "mobilesdk_app_id": ")" + app_id + R"(", "android_client_info": {"package_name": "pkg"}},
    "api_key": [{"current_key": "k"}]}]})";
}

struct LogCapture {
  LogCapture() { testing::internal::CaptureStdout(); }
  std::string Stop() { return testing::internal::GetCapturedStdout(); }
};

std::string Warnings(const std::vector<std::string>& labels) {
  std::string text;
  for (const std::string& label : labels) {
    text += "WARNING: " + label + " not set in the Firebase config.\n";
  }
  return text;
}

constexpr char kClientMissing[] =
    "ERROR: 'client' data (oauth client ID, API key etc.) not found in Firebase config.\n";

TEST(ParseJsonConfigTest, FullConfigSetsEveryField) {
  AppOptions options;
  LogCapture log;
  EXPECT_TRUE(ParseJsonConfig(kFullConfig, options));
  EXPECT_EQ(log.Stop(), "");
  EXPECT_EQ(options.package_name(), "com.example.demo");
  EXPECT_EQ(options.api_key(), "key-one");
  EXPECT_EQ(options.app_id(), "1:1234567890:android:abcdef");
  EXPECT_EQ(options.database_url(), "https://demo.example.test");
  EXPECT_EQ(options.tracking_id(), "UA-1");
  EXPECT_EQ(options.messaging_sender_id(), "1234567890");
  EXPECT_EQ(options.storage_bucket(), "demo-project.bucket.test");
  EXPECT_EQ(options.project_id(), "demo-project");
}

TEST(ParseJsonConfigTest, ChoosesFirstClientWithPackageAndReadsEverythingFromIt) {
  constexpr char kConfig[] = R"({
    "project_info": {"project_id": "p", "firebase_url": "u", "storage_bucket": "b"},
    "client": [
      {"client_info": {"mobilesdk_app_id": "wrong-app"},
       "api_key": [{"current_key": "wrong-key"}],
       "services": {"analytics_service": {"analytics_property": {"tracking_id": "wrong"}}}},
      {"client_info": {"mobilesdk_app_id": "right-app",
                       "android_client_info": {"package_name": ""}},
       "api_key": [{}, {"current_key": "second-key"}, {"current_key": "third-key"}],
       "services": {"analytics_service": {"analytics_property": {"tracking_id": "right"}}}}
    ]})";
  AppOptions options;
  LogCapture log;
  EXPECT_TRUE(ParseJsonConfig(kConfig, options));
  EXPECT_EQ(log.Stop(), "");
  EXPECT_EQ(options.package_name(), "");  // an empty package name still selects
  EXPECT_EQ(options.app_id(), "right-app");
  EXPECT_EQ(options.api_key(), "second-key");
  EXPECT_EQ(options.tracking_id(), "right");
}

TEST(ParseJsonConfigTest, AbsentFieldsKeepTheirValues) {
  AppOptions options;
  options.set_database_url("given-url");
  options.set_api_key("given-key");
  options.set_tracking_id("given-tracking");
  constexpr char kConfig[] = R"({"project_info": {"project_id": "p", "storage_bucket": "b"},
    "client": [{"client_info": {"mobilesdk_app_id": "a",
                                "android_client_info": {"package_name": "pkg"}},
                "api_key": [{}]}]})";
  LogCapture log;
  EXPECT_TRUE(ParseJsonConfig(kConfig, options));
  EXPECT_EQ(log.Stop(), "");
  EXPECT_EQ(options.database_url(), "given-url");
  EXPECT_EQ(options.api_key(), "given-key");
  EXPECT_EQ(options.tracking_id(), "given-tracking");
  EXPECT_EQ(options.project_id(), "p");
}

// Configurations that parse but miss parts: the result, the exact log (errors
// first, then the not-set warnings in their fixed order) and what was read.
TEST(ParseJsonConfigTest, MissingPartsAreReportedAndWarned) {
  struct Case {
    const char* name;
    const char* json;
    bool expected_result;
    std::string expected_log;
    std::string expected_project_id;
  };
  const Case cases[] = {
      {"no firebase_url",
       R"({"project_info": {"project_id": "p", "storage_bucket": "b"},
           "client": [{"client_info": {"mobilesdk_app_id": "a",
             "android_client_info": {"package_name": "pkg"}}, "api_key": [{"current_key": "k"}]}]})",
       true, Warnings({"Database URL"}), "p"},
      {"no project_info",
       R"({"client": [{"client_info": {"mobilesdk_app_id": "a",
             "android_client_info": {"package_name": "pkg"}}, "api_key": [{"current_key": "k"}]}]})",
       false,
       "ERROR: 'project_info' not found in Firebase config.\n" +
           Warnings({"Database URL", "Storage bucket", "Project ID", "API key", "App ID"}),
       ""},
      {"no client",
       R"({"project_info": {"project_id": "p", "firebase_url": "u", "storage_bucket": "b"}})",
       false, kClientMissing + Warnings({"API key", "App ID"}), "p"},
      {"empty client list",
       R"({"project_info": {"project_id": "p", "firebase_url": "u", "storage_bucket": "b"},
           "client": []})",
       false, kClientMissing + Warnings({"API key", "App ID"}), "p"},
      {"no client with a package name",
       R"({"project_info": {"project_id": "p", "firebase_url": "u", "storage_bucket": "b"},
           "client": [{"client_info": {"mobilesdk_app_id": "a", "android_client_info": {}},
                       "api_key": [{"current_key": "k"}]}, {}]})",
       false, kClientMissing + Warnings({"API key", "App ID"}), "p"},
      {"empty object", "{}", false,
       "ERROR: 'project_info' not found in Firebase config.\n" +
           Warnings({"Database URL", "Storage bucket", "Project ID", "API key", "App ID"}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppOptions options;
    LogCapture log;
    EXPECT_EQ(ParseJsonConfig(c.json, options), c.expected_result);
    EXPECT_EQ(log.Stop(), c.expected_log);
    EXPECT_EQ(options.project_id(), c.expected_project_id);
  }
}

TEST(ParseJsonConfigTest, TextThatDoesNotParseFailsWithTheParserMessage) {
  const char* const texts[] = {
      "",
      "not json",
      R"({"project_info": {"project_id": "p")",                   // cut short
      R"({"project_info": {"project_number": 1234567890}})",      // number for a string
      R"({"project_info": {"project_id": "p"}, "project_info": {}})",  // key twice
      R"({"project_info": {}} trailing)",
      R"([{"project_info": {}}])",
  };
  const std::string prefix = "ERROR: Failed to parse Firebase config: ";
  const std::string suffix =
      ". Check the config string passed to App::CreateFromJsonConfig()\n";
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    AppOptions options;
    LogCapture log;
    EXPECT_FALSE(ParseJsonConfig(text, options));
    const std::string line = log.Stop();
    ASSERT_GT(line.size(), prefix.size() + suffix.size());
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_EQ(line.substr(line.size() - suffix.size()), suffix);
    EXPECT_NE(line.find("error"), std::string::npos) << "the parser's own text is included";
  }
}

TEST(ParseJsonConfigTest, NullTextIsAnErrorNotACrash) {
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(ParseJsonConfig(nullptr, options));
  EXPECT_NE(log.Stop().find("ERROR: Failed to parse Firebase config: "), std::string::npos);
}

TEST(ParseJsonConfigTest, DeeplyNestedUnknownValuesAreRejectedNotOverflowed) {
  std::string deep = R"({"project_info": {"project_id": "p"}, "extra": )";
  deep += std::string(100000, '[') + std::string(100000, ']') + "}";
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(ParseJsonConfig(deep.c_str(), options));
  EXPECT_NE(log.Stop().find("ERROR: Failed to parse Firebase config: "), std::string::npos);
}

TEST(ParseJsonConfigTest, EveryTruncationOfAConfigIsRejectedCleanly) {
  const std::string full = kFullConfig;
  for (size_t length = 0; length < full.size(); ++length) {
    const std::string cut = full.substr(0, length);
    AppOptions options;
    testing::internal::CaptureStdout();
    const bool parsed = ParseJsonConfig(cut.c_str(), options);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(parsed) << cut;
    ASSERT_NE(log.find("ERROR: Failed to parse Firebase config: "), std::string::npos) << cut;
  }
}

class ConfigFileTest : public testing::Test {
 protected:
  TempWorkingDirectory directory_;
};

// A valid configuration padded with trailing spaces to exactly `size` bytes.
std::string PaddedConfig(size_t size) {
  std::string text = ConfigWithAppId("padded");
  text.resize(size, ' ');
  return text;
}

TEST_F(ConfigFileTest, ReadsFilesUpToTheSizeLimit) {
  struct Case {
    const char* name;
    std::string content;
    bool expected;
  };
  const Case cases[] = {
      {"exactly the limit", PaddedConfig(kMaxConfigFileSize), true},
      {"one byte over", PaddedConfig(kMaxConfigFileSize + 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkingDirectory::WriteFile("config.json", c.content);
    AppOptions options;
    LogCapture log;
    EXPECT_EQ(ReadJsonConfigFile("config.json", options), c.expected);
    EXPECT_EQ(log.Stop(), "") << "the size check logs nothing itself";
    EXPECT_EQ(options.app_id(), c.expected ? "padded" : "");
  }
}

TEST_F(ConfigFileTest, MissingFileIsFalseWithoutMessage) {
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(ReadJsonConfigFile("absent.json", options));
  EXPECT_EQ(log.Stop(), "");
}

TEST_F(ConfigFileTest, EmptyFileIsAParseFailure) {
  TempWorkingDirectory::WriteFile("empty.json", "");
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(ReadJsonConfigFile("empty.json", options));
  EXPECT_NE(log.Stop().find("ERROR: Failed to parse Firebase config: "), std::string::npos);
}

TEST_F(ConfigFileTest, OpensPathsGivenInUtf8) {
  const std::string name = "konfig\xC3\xBCr\xE2\x82\xAC.json";  // "konfigür€.json"
  TempWorkingDirectory::WriteFile(name, ConfigWithAppId("unicode"));
  AppOptions options;
  EXPECT_TRUE(ReadJsonConfigFile(name, options));
  EXPECT_EQ(options.app_id(), "unicode");
}

constexpr char kBothMissing[] =
    "ERROR: Unable to load Firebase app options ([virore-services-desktop.json, "
    "virore-services.json] are missing or malformed)\n";

TEST_F(ConfigFileTest, DefaultSearchNamesBothFilesWhenNeitherLoads) {
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(LoadDefaultOptions(options));
  EXPECT_EQ(log.Stop(), kBothMissing);
}

TEST_F(ConfigFileTest, DefaultSearchOrder) {
  struct Case {
    const char* name;
    const char* desktop_file;   // null: absent
    const char* services_file;  // null: absent
    bool expected_result;
    const char* expected_app_id;
  };
  const std::string desktop = ConfigWithAppId("from-desktop");
  const std::string services = ConfigWithAppId("from-services");
  const std::string oversized = PaddedConfig(kMaxConfigFileSize + 1);
  const Case cases[] = {
      {"desktop file first", desktop.c_str(), services.c_str(), true, "from-desktop"},
      {"only the services file", nullptr, services.c_str(), true, "from-services"},
      {"oversized desktop file", oversized.c_str(), services.c_str(), true, "from-services"},
      {"both oversized", oversized.c_str(), oversized.c_str(), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkingDirectory directory;
    if (c.desktop_file) TempWorkingDirectory::WriteFile("virore-services-desktop.json", c.desktop_file);
    if (c.services_file) TempWorkingDirectory::WriteFile("virore-services.json", c.services_file);
    AppOptions options;
    LogCapture log;
    EXPECT_EQ(LoadDefaultOptions(options), c.expected_result);
    EXPECT_EQ(log.Stop(), c.expected_result ? "" : kBothMissing);
    EXPECT_EQ(options.app_id(), c.expected_app_id);
  }
}

TEST_F(ConfigFileTest, FileThatFailsPartWayLeavesNoValuesForTheNextFile) {
  // The desktop file has project fields but no usable client; the fallback
  // file belongs to another project. The result must not mix the two.
  TempWorkingDirectory::WriteFile("virore-services-desktop.json",
                                  R"({"project_info": {"project_id": "other",
                                      "project_number": "999"}})");
  TempWorkingDirectory::WriteFile("virore-services.json", ConfigWithAppId("fallback"));
  AppOptions options;
  LogCapture log;
  EXPECT_TRUE(LoadDefaultOptions(options));
  const std::string text = log.Stop();
  EXPECT_NE(text.find(kClientMissing), std::string::npos);
  EXPECT_EQ(options.app_id(), "fallback");
  EXPECT_EQ(options.project_id(), "p");
  EXPECT_EQ(options.messaging_sender_id(), "") << "left over from the failed file";
}

AppOptions CompleteOptions() {
  AppOptions options;
  options.set_app_id("given-app");
  options.set_api_key("given-key");
  options.set_project_id("given-project");
  return options;
}

TEST_F(ConfigFileTest, PopulateWithAllRequiredFieldsReadsNoFile) {
  // A file that would log errors if it were read.
  TempWorkingDirectory::WriteFile("virore-services-desktop.json", "{}");
  AppOptions options = CompleteOptions();
  LogCapture log;
  EXPECT_TRUE(options.PopulateMissingFromDefaults());
  EXPECT_EQ(log.Stop(), "");
  EXPECT_EQ(options.app_id(), "given-app");
}

TEST_F(ConfigFileTest, PopulateFillsOnlyEmptyRequiredFields) {
  TempWorkingDirectory::WriteFile("virore-services.json", kFullConfig);
  AppOptions options = CompleteOptions();
  options.set_app_id("");
  options.set_database_url("given-url");
  LogCapture log;
  EXPECT_TRUE(options.PopulateMissingFromDefaults());
  EXPECT_EQ(log.Stop(), "");
  EXPECT_EQ(options.app_id(), "1:1234567890:android:abcdef");
  EXPECT_EQ(options.api_key(), "given-key");
  EXPECT_EQ(options.project_id(), "given-project");
  EXPECT_EQ(options.database_url(), "given-url");
  EXPECT_EQ(options.package_name(), "") << "fields other than the three are not copied";
  EXPECT_EQ(options.storage_bucket(), "");
}

TEST_F(ConfigFileTest, PopulateFailsWhenRequiredFieldsStayEmpty) {
  constexpr char kRequiredMissing[] =
      "ERROR: App ID, API key, and Project ID must be specified in App options.\n";
  {
    SCOPED_TRACE("no default file");
    AppOptions options = CompleteOptions();
    options.set_project_id("");
    LogCapture log;
    EXPECT_FALSE(options.PopulateMissingFromDefaults());
    EXPECT_EQ(log.Stop(), std::string(kBothMissing) +
                              "ERROR: Failed to load default options when attempting to "
                              "populate missing fields\n" +
                              kRequiredMissing);
  }
  {
    SCOPED_TRACE("default file without an app id");
    TempWorkingDirectory::WriteFile(
        "virore-services.json",
        R"({"project_info": {"project_id": "p", "firebase_url": "u", "storage_bucket": "b"},
            "client": [{"client_info": {"android_client_info": {"package_name": "pkg"}},
                        "api_key": [{"current_key": "k"}]}]})");
    AppOptions options;
    LogCapture log;
    EXPECT_FALSE(options.PopulateMissingFromDefaults());
    EXPECT_EQ(log.Stop(), Warnings({"App ID"}) + kRequiredMissing);
  }
}

}  // namespace
}  // namespace firebase
