// The working directory of a test's own: the folder is the working directory
// while the object lives, is new and empty, and is gone afterwards with the
// previous working directory back.
#include "testing/temp_working_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace corvane_testing {
namespace {

namespace fs = std::filesystem;

TEST(TempWorkingDirectoryTest, IsTheWorkingDirectoryWhileItLives) {
  const fs::path before = fs::current_path();
  fs::path outer_path;
  fs::path inner_path;
  {
    TempWorkingDirectory outer;
    outer_path = outer.path();
    EXPECT_EQ(fs::current_path(), outer_path);
    EXPECT_TRUE(fs::is_empty(outer_path));
    {
      TempWorkingDirectory inner;
      inner_path = inner.path();
      EXPECT_NE(inner_path, outer_path);
      EXPECT_EQ(fs::current_path(), inner_path);
    }
    EXPECT_EQ(fs::current_path(), outer_path);
    EXPECT_FALSE(fs::exists(inner_path));
    TempWorkingDirectory::WriteFile("left behind", "x");
  }
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_FALSE(fs::exists(outer_path));
}

TEST(TempWorkingDirectoryTest, WritesFilesByteForByte) {
  TempWorkingDirectory directory;
  const std::string content("line\r\nnext\n\0end", 15);
  const std::string name = "caf\xC3\xA9.json";
  TempWorkingDirectory::WriteFile(name, "longer content that is replaced");
  TempWorkingDirectory::WriteFile(name, content);
  std::ifstream in(directory.path() / fs::u8path(name), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
}

}  // namespace
}  // namespace corvane_testing
