// Reading a whole file with the size bound, on both platforms.

#include "firebase/app/shared_file.h"

#include <fstream>
#include <iterator>
#include <string>

#include "firebase/app/file_that_reads_short.h"
#include "gtest/gtest.h"
#include "testing/temp_working_directory.h"

namespace firebase {
namespace {

using corvane_testing::TempWorkingDirectory;

TEST(ReadWholeSharedFileTest, ReadsFilesUpToTheBoundAndSaysWhyNot) {
  struct Case {
    const char* name;
    const char* file;  // null: absent
    std::string content;
    WholeFileRead expected;
    std::string expected_contents;
  };
  // Line breaks and NULs come back as they are: the read is binary.
  constexpr char kBinary[] = "line\r\nnext\n\0\x01\xff end";
  // The explicit length keeps the embedded NUL, where a plain C string conversion would stop after
  // 11 bytes; the minus one drops the literal's own terminator.
  const std::string binary(kBinary, sizeof kBinary - 1);
  const std::string at_bound(kMaxWholeFileSize, 'b');
  const Case cases[] = {
      {"missing", nullptr, "", WholeFileRead::kCannotOpen, ""},
      {"empty", "empty.bin", "", WholeFileRead::kRead, ""},
      {"binary", "binary.bin", binary, WholeFileRead::kRead, binary},
      {"exactly the bound", "at-bound.bin", at_bound, WholeFileRead::kRead, at_bound},
      {"one byte over", "over.bin", at_bound + "b", WholeFileRead::kTooLarge, ""},
  };
  // One directory serves all cases, so their file names differ, and absent.bin is never written.
  TempWorkingDirectory directory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file) TempWorkingDirectory::WriteFile(c.file, c.content);
    // Starting with text shows that the old contents are dropped even when the read is refused, as
    // for the missing file and the one of 512001 bytes.
    std::string contents = "left from before";
    EXPECT_EQ(ReadWholeSharedFile(c.file ? c.file : "absent.bin", &contents), c.expected);
    EXPECT_EQ(contents, c.expected_contents);
  }
}

TEST(ReadWholeSharedFileTest, AFileThatReadsShortGivesWhatCouldBeRead) {
  const std::string path = FileThatReadsShort();
  if (path.empty()) GTEST_SKIP() << "no file here reads short";
  std::ifstream in(path, std::ios::binary);
  // Reads to the end of the stream without asking for a size, which gives a reference independent
  // of the sizing in ReadWholeSharedFile.
  const std::string readable{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string contents;
  EXPECT_EQ(ReadWholeSharedFile(path, &contents), WholeFileRead::kShortRead);
  // Equality also shows that the string was cut back to the bytes read, with no zero padding left
  // from the larger size first reserved.
  EXPECT_EQ(contents, readable);
}

}  // namespace
}  // namespace firebase
