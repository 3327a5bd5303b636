/*
 * Checks AppDataDir against the real file system and the two text conversions against fixed byte
 * strings. The folder tests share a fixture that asks the platform for the base folder and picks a
 * name, so expected paths can be built as base + "/" + name. The conversion tests touch no files.
 * Many checks preset the error string, or reuse an empty one, to show whether a call wrote to it.
 */
#include "firebase/app/platform_utils.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "firebase/app/platform_utils_internal.h"
#include "gtest/gtest.h"

namespace firebase {
namespace {

namespace fs = std::filesystem;

// Folders made by a test are named uniquely for the run, inside the real
// local application-data folder (natively the build's XDG_DATA_HOME; under
// Wine the prefix's AppData\Local), and removed afterwards.
class AppDataDirTest : public testing::Test {
 protected:
  // Takes the base from the same internal function that AppDataDir uses, so a path mismatch in a
  // test points to the joining of components. The unique name is only chosen here; no folder of
  // that name is created yet.
  void SetUp() override {
    std::wstring base;
    std::string error;
    ASSERT_TRUE(internal::FindLocalAppDataFolder(&base, &error)) << error;
    ASSERT_FALSE(base.empty());
    base_ = NativeToUtf8(base);
    unique_ = "corvane-utils-test-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(fs::u8path(base_ + "/" + unique_), ignored);
  }

  static bool IsDirectory(const std::string& utf8) { return fs::is_directory(fs::u8path(utf8)); }

  std::string base_;
  std::string unique_;
};

// The second call meets a folder that is already there, which must count as success: same path
// returned, error string still empty.
TEST_F(AppDataDirTest, CreatesTheFolderAndAcceptsItOnTheSecondCall) {
  std::string error;
  const std::string folder = AppDataDir(unique_.c_str(), &error);
  EXPECT_EQ(folder, base_ + "/" + unique_);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(IsDirectory(folder));

  EXPECT_EQ(AppDataDir(unique_.c_str(), &error), folder);
  EXPECT_EQ(error, "");
}

// The name splits into "", unique_, "", "b" and a trailing end. Only the two non-empty pieces
// become folders, and the result has neither a doubled nor a trailing slash.
TEST_F(AppDataDirTest, EmptyComponentsAreSkipped) {
  const std::string name = "/" + unique_ + "//b/";
  std::string error;
  const std::string folder = AppDataDir(name.c_str(), &error);
  EXPECT_EQ(folder, base_ + "/" + unique_ + "/b") << error;
  EXPECT_TRUE(IsDirectory(base_ + "/" + unique_));
  EXPECT_TRUE(IsDirectory(folder));
}

TEST_F(AppDataDirTest, NonAsciiNames) {
  // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
  // the "e" of the name would be read as part of it. The name mixes two-, three- and four-byte
  // sequences, all of which must survive the trip to native text and back.
  const std::string name = unique_ +
                           "/Gr\xC3\xBC\xC3\x9F"
                           "e-\xE6\x97\xA5\xF0\x9F\x98\x80";
  std::string error;
  const std::string folder = AppDataDir(name.c_str(), &error);
  EXPECT_EQ(folder, base_ + "/" + name) << error;
  EXPECT_TRUE(IsDirectory(folder));
}

TEST_F(AppDataDirTest, RefusedNamesTouchNothing) {
  const std::string with_backslash = unique_ + "\\inner";
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {nullptr, "AppDataDir failed: no app_name provided"},
      {"", "AppDataDir failed: no app_name provided"},
      {with_backslash.c_str(), "AppDataDir failed: app_name should not contain backward slashes"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(AppDataDir(c.name, &error), "");
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(AppDataDir(c.name), "");  // no error string: still safe
  }
  // The backslash name is looked up as well because its meaning depends on the platform: on
  // Windows it is a folder inside unique_, on POSIX a single folder with a backslash in its name.
  EXPECT_FALSE(fs::exists(fs::u8path(base_ + "/" + unique_)));
  EXPECT_FALSE(fs::exists(fs::u8path(base_ + "/" + with_backslash)));
}

TEST_F(AppDataDirTest, FileInTheWay) {
  const std::string blocker = base_ + "/" + unique_;
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before AppDataDir runs into it.
  std::ofstream(fs::u8path(blocker)) << "not a folder";
  ASSERT_TRUE(fs::is_regular_file(fs::u8path(blocker)));

  std::string error;
  EXPECT_EQ(AppDataDir(unique_.c_str(), &error), "");
  EXPECT_EQ(error, "Could not create directory " + blocker + ": non-directory already exists");

  // The walk stops at the first component, which is the blocking file, so "inner" is never
  // attempted.
  const std::string nested = unique_ + "/inner";
  error.clear();
  EXPECT_EQ(AppDataDir(nested.c_str(), &error), "");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(error.rfind("Could not create directory ", 0), 0u) << error;
}

// The last text holds a NUL, so its length of 10 is given explicitly; it comes back whole only if
// both directions work by length rather than stopping at a terminator.
TEST(TextConversionTest, RoundTripsNonAscii) {
  const std::string texts[] = {
      "plain",
      "caf\xC3\xA9",               // two-byte sequence
      "\xE6\x97\xA5\xE6\x9C\xAC",  // three-byte sequences
      "\xF0\x9F\x98\x80 smile",    // outside the BMP: a surrogate pair on Windows
      std::string("nul\0inside", 10),
  };
  for (const std::string& text : texts) {
    const std::wstring native = Utf8ToNative(text);
    std::string error = "untouched";
    EXPECT_EQ(NativeToUtf8(native, &error), text);
    EXPECT_EQ(error, "untouched");
  }
  EXPECT_EQ(Utf8ToNative("caf\xC3\xA9"), L"caf\u00E9");
  EXPECT_EQ(Utf8ToNative("\xF0\x9F\x98\x80"), L"\U0001F600");
}

TEST(TextConversionTest, EmptyInput) {
  EXPECT_EQ(Utf8ToNative(""), L"");
  std::string error = "untouched";
  EXPECT_EQ(NativeToUtf8(L"abc", 0, &error), "");
  EXPECT_EQ(error, "untouched");
  // A null pointer is accepted with a count of 0 because the count is tested first; with any other
  // count it would be an error.
  EXPECT_EQ(NativeToUtf8(nullptr, 0, &error), "");
  EXPECT_EQ(error, "untouched");
}

// "a\xFF" and "b" are separate literals because "b" is a hex digit and would extend the escape. In
// the last case E6 97 is a valid start of a three-byte sequence, so both bytes together give one
// U+FFFD, and the "(" that cut it short is kept.
TEST(TextConversionTest, MalformedInputBecomesReplacementCharacters) {
  const struct {
    std::string utf8;
    std::wstring native;
  } cases[] = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},              // byte that never starts a sequence
      {"a\xC3", L"a\uFFFD"},      // sequence cut at the end
      {"\xC3(", L"\uFFFD("},      // sequence cut by an ASCII byte
      {"\xE6\x97(", L"\uFFFD("},  // one replacement for the valid prefix
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToNative(c.utf8), c.native) << testing::PrintToString(c.utf8);
  }
  // Unpaired surrogates: the same text from both sides (UTF-16 on Windows,
  // where a pair would be one character; UTF-32 elsewhere).
  const struct {
    std::wstring native;
    std::string utf8;
  } surrogates[] = {
      {{L'x', static_cast<wchar_t>(0xD800), L'y'}, "x\xEF\xBF\xBDy"},
      {{L'x', static_cast<wchar_t>(0xD800)}, "x\xEF\xBF\xBD"},
      {{static_cast<wchar_t>(0xDC00), L'y'}, "\xEF\xBF\xBDy"},
      {{static_cast<wchar_t>(0xDC00), static_cast<wchar_t>(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : surrogates) {
    std::string error = "untouched";
    EXPECT_EQ(NativeToUtf8(c.native, &error), c.utf8);
    EXPECT_EQ(error, "untouched");
  }
}

}  // namespace
}  // namespace firebase
