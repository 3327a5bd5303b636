/*
 * Checks how configuration text and files become app options, comparing the returned result, the
 * exact log text and the fields that were set. The parser tests feed literal JSON straight to
 * ParseJsonConfig; the fixture tests write files first and go through ReadJsonConfigFile,
 * LoadDefaultOptions or PopulateMissingFromDefaults. The log is read by capturing standard output,
 * which is process-wide, as are the current directory and the FlatBuffers file hooks, so the tests
 * must not run concurrently in one process. A capture has to be stopped before the next one
 * starts.
 */
#include "firebase/app/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firebase/app/app_options.h"
#include "firebase/app/file_that_reads_short.h"
#include "firebase/app/shared_file.h"
#include "flatbuffers/util.h"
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
  // The id is pasted in unescaped, so it must not contain quotes or backslashes. The other values
  // fill the fields that ParseJsonConfig warns about when empty, which lets callers expect an
  // empty log after a successful load.
  return R"({"project_info": {"project_id": "p", "firebase_url": "u", "storage_bucket": "b"},
    "client": [{"client_info": {
    "mobilesdk_app_id": ")" +
         app_id + R"(", "android_client_info": {"package_name": "pkg"}},
    "api_key": [{"current_key": "k"}]}]})";
}

// Captures from construction until Stop(). GoogleTest allows one standard output capture at a time
// and there is no destructor to end it, so call Stop() exactly once, before another LogCapture is
// made. Create it after the setup and just before the call under test, so that only that call's
// output is compared.
struct LogCapture {
  LogCapture() { testing::internal::CaptureStdout(); }
  std::string Stop() { return testing::internal::GetCapturedStdout(); }
};

// The result is compared as exact text, so labels must be given in the order in which
// ParseJsonConfig checks its fields: Database URL, Storage bucket, Project ID, API key, App ID.
std::string Warnings(const std::vector<std::string>& labels) {
  std::string text;
  for (const std::string& label : labels) {
    text += "WARNING: " + label + " not set in the Firebase config.\n";
  }
  return text;
}

// Includes the level prefix and the newline, so it can be joined directly with Warnings() to form
// a complete expected log.
constexpr char kClientMissing[] =
    "ERROR: 'client' data (oauth client ID, API key etc.) not found in Firebase config.\n";

// The empty log also shows that keys unknown to the schema are skipped silently rather than
// reported.
TEST(ParseJsonConfigTest, FullConfigSetsEveryField) {
  AppOptions options;
  LogCapture log;
  EXPECT_TRUE(ParseJsonConfig(kFullConfig, &options));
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

// The first client has an app id and a key but no android_client_info, so it is passed over whole
// and none of its "wrong" values may appear. In the second, the empty api_key entry has no
// current_key and is skipped; reading stops at the next one, which gives "second-key" and not
// "third-key".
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
  EXPECT_TRUE(ParseJsonConfig(kConfig, &options));
  EXPECT_EQ(log.Stop(), "");
  EXPECT_EQ(options.package_name(), "");  // an empty package name still selects
  EXPECT_EQ(options.app_id(), "right-app");
  EXPECT_EQ(options.api_key(), "second-key");
  EXPECT_EQ(options.tracking_id(), "right");
}

// The text has no firebase_url, no services and an api_key entry without a current_key. The log
// stays empty because the warnings look at the final options, not at the text: the URL and key set
// beforehand count as present.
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
  EXPECT_TRUE(ParseJsonConfig(kConfig, &options));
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
    // Project fields are stored before a client is looked for, so this can be "p" even in a row
    // whose expected result is false.
    std::string expected_project_id;
  };
  // A missing URL only warns, while a missing project_info or usable client fails the call.
  // Without project_info the client is not read either, so that row expects all five warnings
  // although its client is complete. In the row without a package name, neither the empty
  // android_client_info nor the empty client qualifies, so the API key and app id stay unset even
  // though the text has both.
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
    EXPECT_EQ(ParseJsonConfig(c.json, &options), c.expected_result);
    EXPECT_EQ(log.Stop(), c.expected_log);
    EXPECT_EQ(options.project_id(), c.expected_project_id);
  }
}

// Wraps the expected position and kind in the fixed wording of the parse error. Comparing the
// whole line also proves that no field warnings follow, since a text that fails to parse returns
// before they are written.
std::string ParseErrorLine(const std::string& detail) {
  return "ERROR: Failed to parse Firebase config: " + detail +
         ". Check the config string passed to App::CreateFromJsonConfig()\n";
}

// A text the parser rejects: one line with the position where parsing
// stopped and the kind of error, in words of the app core's own.
TEST(ParseJsonConfigTest, TextThatDoesNotParseGivesItsPositionAndKind) {
  struct Case {
    const char* text;
    const char* detail;
  };
  // The column counts the bytes consumed on the line when parsing stopped, so it usually falls
  // just after the offending token: "not json" stops after the three letters of "not". It can also
  // lie further on. The value 1.5 ends at column 49 and is reported there, but the eleven-digit
  // number ends at column 57 and is reported at 59. Likewise a repeated key is reported at 57, the
  // closing brace of the whole object, not at the key.
  const Case cases[] = {
      {"", "line 1, column 0: the text is empty"},
      {"  // only a comment\n", "line 2, column 0: the text is empty"},
      {"not json", "line 1, column 3: expected '{'"},
      {R"([{"project_info": {}}])", "line 1, column 1: expected '{'"},
      {R"({"project_info": {"project_id": "p")", "line 1, column 35: the text ends early"},
      {R"({"project_info": {"project_number": 1234567890}})",
       "line 1, column 46: expected a string"},
      {"{\n  \"project_info\": {},\n  \"client\": {}\n}", "line 3, column 13: expected '['"},
      {R"({"project_info" {}})", "line 1, column 17: expected ':'"},
      {R"({1: {}})", "line 1, column 2: expected a key"},
      {R"({"project_info": {} "client": []})", "line 1, column 28: expected ','"},
      {R"({"project_info": {"project_id": "p"}, "project_info": {}})",
       "line 1, column 57: key given more than once"},
      {R"({"project_info": {}} trailing)", "line 1, column 29: text after the end of the object"},
      {R"({"project_info": {"project_id": "\q"}})", "line 1, column 34: invalid string"},
      {"{\"project_info\": {\"project_id\": \"a\x01\"}}", "line 1, column 34: invalid string"},
      {R"({"project_info": @})", "line 1, column 18: illegal character"},
      {"{} /* unterminated", "line 1, column 18: unterminated comment"},
      {R"({"client": [{"oauth_client": [{"client_type": 1.5}]}]})",
       "line 1, column 49: value of the wrong type"},
      {R"({"client": [{"oauth_client": [{"client_type": 99999999999}]}]})",
       "line 1, column 59: invalid number"},
      {"\xEF\xBB{}", "line 1, column 2: invalid byte order mark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AppOptions options;
    LogCapture log;
    EXPECT_FALSE(ParseJsonConfig(c.text, &options));
    EXPECT_EQ(log.Stop(), ParseErrorLine(c.detail));
  }
}

// The parser's own messages quote the text they stopped at; a configuration
// file holds secrets (an API key written without quotes, say), and none of
// its text may reach the log. One marker stands in every position where the
// parser would quote it.
TEST(ParseJsonConfigTest, ParseErrorsQuoteNothingFromTheText) {
  // Its digits stand for it where the parser wants a number.
  const std::string digits = "271828";
  // Contains the digits, so a single search for them detects a leak of either the full marker or
  // its numeric tail.
  const std::string secret = "AIzaMarker" + digits;
  // Leaves five brackets open, in the order object, list, object, list, object. Texts built on it
  // must supply a value and then close with "}]}]}", otherwise they would fail for a different
  // reason than the one intended.
  const std::string in_oauth_client = R"({"client": [{"oauth_client": [{"client_type": )";
  // Each entry is meant to stop the parser at a different kind of token. The too-large number is
  // four copies of the six digits, 24 in all, while the largest 64-bit integer has 20.
  const std::string texts[] = {
      // a string value without quotes (an API key)
      R"({"client": [{"api_key": [{"current_key": )" + secret + "}]}]}",
      // a string with an escape where a number belongs
      in_oauth_client + "\"" + secret + "\\n\"}]}]}",
      // a number: signed, in a string, too large
      in_oauth_client + "-" + secret + "}]}]}",
      in_oauth_client + "\"1 " + secret + ".x\"}]}]}",
      in_oauth_client + digits + digits + digits + digits + "}]}]}",
      // an enum name, and a conversion function
      in_oauth_client + "\"" + secret + ".Value\"}]}]}",
      in_oauth_client + secret + "(1)}]}]}",
      // a key (after a missing comma), a value in the place of a key
      R"({"project_info": {} )" + secret + ": 1}",
      R"({"project_info": {}, )" + secret + " " + secret + "}",
      // outside the object
      secret,
      "{} " + secret,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    AppOptions options;
    LogCapture log;
    EXPECT_FALSE(ParseJsonConfig(text.c_str(), &options));
    const std::string line = log.Stop();
    // Searching for the digits alone is enough, because a line and column position in these short
    // texts cannot contain that six-digit run.
    EXPECT_EQ(line.find(digits), std::string::npos) << line;
    // A reverse search limited to position 0 is a starts-with test. The trailing "line " matters:
    // it shows that the text was refused by the parser itself, as the null-text and
    // integrity-check errors carry no position.
    EXPECT_EQ(line.rfind("ERROR: Failed to parse Firebase config: line ", 0), 0u) << line;
  }
}

// Every file access of the FlatBuffers parser, recorded and refused while an
// instance lives.
class ParserFileAccess {
 public:
  // Both setters swap a process-wide hook and return the one it replaced, which the destructor
  // needs to restore. The class therefore affects every FlatBuffers parser in the process while an
  // instance lives.
  ParserFileAccess()
      : previous_load_(flatbuffers::SetLoadFileFunction(Load)),
        previous_exists_(flatbuffers::SetFileExistsFunction(Exists)) {
    // The record outlives the instances, so it is emptied here; otherwise a file access seen in
    // one table row would be blamed on the next.
    Seen().clear();
  }
  ~ParserFileAccess() {
    flatbuffers::SetLoadFileFunction(previous_load_);
    flatbuffers::SetFileExistsFunction(previous_exists_);
  }

  // Static because the hooks are plain function pointers and cannot carry an instance to record
  // into.
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
  }

 private:
  // Returning false tells the parser that the file could not be loaded, so nothing on disk is
  // touched even if a regression makes it ask.
  static bool Load(const char* path, bool, std::string*) {
    Seen().push_back(std::string("load ") + path);
    return false;
  }
  static bool Exists(const char* path) {
    Seen().push_back(std::string("exists ") + path);
    return false;
  }

  flatbuffers::LoadFileFunction previous_load_;
  flatbuffers::FileExistsFunction previous_exists_;
};

// The configuration text is JSON and nothing else: schema syntax in it is an
// error like any other, never an instruction. An "include" would otherwise
// make the program open any file it names, and a text of declarations alone
// would leave no buffer to read.
TEST(ParseJsonConfigTest, SchemaSyntaxInTheTextIsRejectedAndOpensNoFile) {
  // The text is an owned string here because two rows are built by joining a statement with the
  // full configuration.
  struct Case {
    std::string text;
    const char* detail;
  };
  const Case cases[] = {
      {R"(include "/etc/passwd";)", "line 1, column 7: expected '{'"},
      {R"(include "virore-services.json"; )" + std::string(kFullConfig),
       "line 1, column 7: expected '{'"},
      {R"(native_include "x.h";)", "line 1, column 14: expected '{'"},
      {"table Y {}", "line 1, column 5: expected '{'"},
      {"namespace x;", "line 1, column 9: expected '{'"},
      {R"(attribute "x";)", "line 1, column 9: expected '{'"},
      {"enum E:byte { A }", "line 1, column 4: expected '{'"},
      {"root_type ViroreServices;", "line 1, column 9: expected '{'"},
      {std::string(kFullConfig) + R"( include "/etc/passwd";)",
       "line 22, column 9: text after the end of the object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ParserFileAccess file_access;
    AppOptions options;
    LogCapture log;
    EXPECT_FALSE(ParseJsonConfig(c.text.c_str(), &options));
    EXPECT_EQ(log.Stop(), ParseErrorLine(c.detail));
    EXPECT_EQ(ParserFileAccess::Seen(), std::vector<std::string>{});
  }

  // The counterpart with a valid text: parsing runs to the end, so the record covers both the
  // built-in schema and a complete configuration.
  ParserFileAccess file_access;
  AppOptions options;
  EXPECT_TRUE(ParseJsonConfig(kFullConfig, &options));
  EXPECT_EQ(ParserFileAccess::Seen(), std::vector<std::string>{}) << "the schema opens none either";
}

// Only the common start of the message is compared, since a null text has its own wording without
// a position.
TEST(ParseJsonConfigTest, NullTextIsAnErrorNotACrash) {
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(ParseJsonConfig(nullptr, &options));
  EXPECT_NE(log.Stop().find("ERROR: Failed to parse Firebase config: "), std::string::npos);
}

// The text before the brackets is 47 bytes long, so column 111 means that parsing gave up at the
// 64th bracket out of 100000. The limit has to hold for skipped values too, because "extra" is not
// in the schema; unbounded recursion there could exhaust the stack.
TEST(ParseJsonConfigTest, DeeplyNestedUnknownValuesAreRejectedNotOverflowed) {
  std::string deep = R"({"project_info": {"project_id": "p"}, "extra": )";
  deep += std::string(100000, '[') + std::string(100000, ']') + "}";
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(ParseJsonConfig(deep.c_str(), &options));
  EXPECT_EQ(log.Stop(), ParseErrorLine("line 1, column 111: nested too deeply"));
}

// The configuration ends with its closing brace, so no shorter prefix is a complete object. Length
// 0 covers the empty text, and the loop stops one byte short of the full one, which would parse.
TEST(ParseJsonConfigTest, EveryTruncationOfAConfigIsRejectedCleanly) {
  const std::string full = kFullConfig;
  for (size_t length = 0; length < full.size(); ++length) {
    const std::string cut = full.substr(0, length);
    AppOptions options;
    testing::internal::CaptureStdout();
    const bool parsed = ParseJsonConfig(cut.c_str(), &options);
    // The capture is ended before the assertions because a failing ASSERT returns from the test at
    // once and would leave standard output captured for the tests that follow.
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(parsed) << cut;
    ASSERT_NE(log.find("ERROR: Failed to parse Firebase config: "), std::string::npos) << cut;
  }
}

// GoogleTest builds a new fixture for each test, so the directory member lasts for one test. The
// tests name their files relatively, and the default file names are also resolved against the
// current directory.
class ConfigFileTest : public testing::Test {
 protected:
  TempWorkingDirectory directory_;
};

// A valid configuration padded with trailing spaces to exactly `size` bytes.
std::string PaddedConfig(size_t size) {
  // Whitespace after the object is valid JSON, so padding changes only the size. The size must be
  // no smaller than the unpadded text, or resize() would cut the configuration instead of
  // extending it.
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
  // The two sizes sit directly on either side of the limit, so a comparison that is off by one
  // fails one of the rows.
  const Case cases[] = {
      {"exactly the limit", PaddedConfig(kMaxWholeFileSize), true},
      {"one byte over", PaddedConfig(kMaxWholeFileSize + 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkingDirectory::WriteFile("config.json", c.content);
    AppOptions options;
    LogCapture log;
    EXPECT_EQ(ReadJsonConfigFile("config.json", &options), c.expected);
    EXPECT_EQ(log.Stop(), "") << "the size check logs nothing itself";
    EXPECT_EQ(options.app_id(), c.expected ? "padded" : "");
  }
}

// ReadJsonConfigFile leaves reporting an unreadable file to its caller; LoadDefaultOptions names
// it only if no default file loads.
TEST_F(ConfigFileTest, MissingFileIsFalseWithoutMessage) {
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(ReadJsonConfigFile("absent.json", &options));
  EXPECT_EQ(log.Stop(), "");
}

// The file has to be refused on the read result alone. If the part that was read went to the
// parser, a cut-off text would normally leave a parse error in the log.
TEST_F(ConfigFileTest, FileThatReadsShortIsRefusedWithoutMessage) {
  const std::string path = FileThatReadsShort();
  if (path.empty()) GTEST_SKIP() << "no file here reads short";
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(ReadJsonConfigFile(path, &options));
  EXPECT_EQ(log.Stop(), "") << "refused before parsing, not parsed in part";
}

// Unlike a missing file, an empty one is read successfully and reaches the parser, which rejects
// the empty text and logs an error.
TEST_F(ConfigFileTest, EmptyFileIsAParseFailure) {
  TempWorkingDirectory::WriteFile("empty.json", "");
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(ReadJsonConfigFile("empty.json", &options));
  EXPECT_NE(log.Stop().find("ERROR: Failed to parse Firebase config: "), std::string::npos);
}

TEST_F(ConfigFileTest, OpensPathsGivenInUtf8) {
  // A hex escape in a C++ literal takes in as many hex digits as follow it. The "r" and the "."
  // end the escapes here; a letter from a to f in their place would be absorbed into the byte.
  const std::string name = "konfig\xC3\xBCr\xE2\x82\xAC.json";  // "konfigür€.json"
  TempWorkingDirectory::WriteFile(name, ConfigWithAppId("unicode"));
  AppOptions options;
  EXPECT_TRUE(ReadJsonConfigFile(name, &options));
  EXPECT_EQ(options.app_id(), "unicode");
}

// The names appear in search order, joined by a comma and a space, exactly as LoadDefaultOptions
// collects them from failed attempts.
constexpr char kBothMissing[] =
    "ERROR: Unable to load Firebase app options ([virore-services-desktop.json, "
    "virore-services.json] are missing or malformed)\n";

// Files that cannot be opened add no messages of their own, so the summary is the whole log.
TEST_F(ConfigFileTest, DefaultSearchNamesBothFilesWhenNeitherLoads) {
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(LoadDefaultOptions(&options));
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
  // The table below stores pointers into these three strings, so they must stay alive and
  // unmodified until the loop has finished.
  const std::string desktop = ConfigWithAppId("from-desktop");
  const std::string services = ConfigWithAppId("from-services");
  const std::string oversized = PaddedConfig(kMaxWholeFileSize + 1);
  // An oversized desktop file is refused before parsing, so the search moves on silently and the
  // log is empty when the services file then loads. A malformed file would also be passed over,
  // but its parse error would remain in the log.
  const Case cases[] = {
      {"desktop file first", desktop.c_str(), services.c_str(), true, "from-desktop"},
      {"only the services file", nullptr, services.c_str(), true, "from-services"},
      {"oversized desktop file", oversized.c_str(), services.c_str(), true, "from-services"},
      {"both oversized", oversized.c_str(), oversized.c_str(), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a directory of its own. The second row relies on the desktop file being
    // absent, and the one written by the first row would otherwise be found and win.
    TempWorkingDirectory directory;
    if (c.desktop_file)
      TempWorkingDirectory::WriteFile("virore-services-desktop.json", c.desktop_file);
    if (c.services_file) TempWorkingDirectory::WriteFile("virore-services.json", c.services_file);
    AppOptions options;
    LogCapture log;
    EXPECT_EQ(LoadDefaultOptions(&options), c.expected_result);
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
  // This configuration has no project_number, which is what makes the mix-up visible: nothing in
  // it would overwrite a sender id left over from the desktop file.
  TempWorkingDirectory::WriteFile("virore-services.json", ConfigWithAppId("fallback"));
  AppOptions options;
  LogCapture log;
  EXPECT_TRUE(LoadDefaultOptions(&options));
  const std::string text = log.Stop();
  // A search rather than an exact match, because the failed desktop file also logs warnings for
  // the URL, bucket, key and app id it lacks.
  EXPECT_NE(text.find(kClientMissing), std::string::npos);
  EXPECT_EQ(options.app_id(), "fallback");
  EXPECT_EQ(options.project_id(), "p");
  // The decisive check. The project id would be replaced by "p" even if the two files were mixed,
  // but the sender id would then still be "999".
  EXPECT_EQ(options.messaging_sender_id(), "") << "left over from the failed file";
}

// Sets just the three fields that PopulateMissingFromDefaults requires. The database URL and
// storage bucket stay empty, so tests can tell required fields from optional ones.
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
  // The optional fields are empty here, so the test also establishes that they alone do not cause
  // a default file to be read.
  AppOptions options = CompleteOptions();
  LogCapture log;
  EXPECT_TRUE(options.PopulateMissingFromDefaults());
  EXPECT_EQ(log.Stop(), "");
  EXPECT_EQ(options.app_id(), "given-app");
}

// Only the app id is blank, while the file offers a value for every field. The key, project id and
// URL in the file differ from the given ones, so an overwrite would show up in the comparisons.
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
    // This case must come first, since both blocks share the fixture's directory and the second
    // one writes a default file into it. The three errors are expected in the order search,
    // populate, required fields.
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
    // A client without mobilesdk_app_id still counts as usable, so the file loads with just a
    // warning. The log therefore has no load failure, and the call fails only because the app id
    // is still empty afterwards.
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
