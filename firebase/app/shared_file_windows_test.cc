// The Win32 side of the shared file access: every open shares deleting, and
// each of the three ways of replacing a file either replaces it whole or
// changes nothing, whoever else holds it open. Which way this system carries
// out in which case is printed; the product's replacement (RenameReplacing)
// must succeed wherever the holders share deleting, and wait a little for
// holders that do not.

#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "firebase/app/platform_utils.h"
#include "firebase/app/shared_file.h"
#include "firebase/app/shared_file_windows_internal.h"
#include "gtest/gtest.h"

namespace firebase {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

std::string ReadFileAt(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  char buffer[64];
  DWORD got = 0;
  ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  return std::string(buffer, got);
}

std::string ReadThrough(HANDLE file) {
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char buffer[64];
  DWORD got = 0;
  ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  return std::string(buffer, got);
}

void WriteFileAt(const std::wstring& path, const char* text) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
  CloseHandle(file);
}

// A folder of its own under the system's temporary folder, with "old" at the
// target path and "new" at the source path.
class ReplaceTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("corvane-replace-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    ASSERT_TRUE(fs::create_directory(folder_));
    // The store's paths mix the known folder's backslashes with slashes.
    target_ = folder_.wstring() + L"/target";
    source_ = folder_.wstring() + L"/source";
    aside_ = folder_.wstring() + L"/aside";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  void Prepare(bool target_exists) {
    DeleteFileW(target_.c_str());
    if (target_exists) WriteFileAt(target_, "old");
    WriteFileAt(source_, "new");
  }

  // Names in the folder besides the target and the source: what a way of
  // replacing left behind.
  std::vector<std::string> Others() const {
    std::vector<std::string> others;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (name != "target" && name != "source") others.push_back(name);
    }
    return others;
  }

  fs::path folder_;
  std::wstring target_;
  std::wstring source_;
  std::wstring aside_;
};

enum class Target { kFree, kHeldSharingDelete, kHeldNotSharingDelete, kMissing, kFolder };

const char* NameOf(Target target) {
  switch (target) {
    case Target::kFree:
      return "target open nowhere";
    case Target::kHeldSharingDelete:
      return "target held, sharing deleting";
    case Target::kHeldNotSharingDelete:
      return "target held, not sharing deleting";
    case Target::kMissing:
      return "target missing";
    case Target::kFolder:
      return "target a folder";
  }
  return "";
}

TEST_F(ReplaceTest, EachWayReplacesWholeOrChangesNothing) {
  using Method =
      DWORD (*)(const std::wstring& from, const std::wstring& to, const std::wstring& aside);
  const struct {
    const char* name;
    Method replace;
  } methods[] = {
      {"rename with POSIX semantics",
       [](const std::wstring& from, const std::wstring& to, const std::wstring&) {
         return internal::RenameWithPosixSemantics(from, to);
       }},
      {"MoveFileExW", [](const std::wstring& from, const std::wstring& to,
                         const std::wstring&) { return internal::MoveReplacing(from, to); }},
      {"ReplaceFileW", internal::ReplaceWithReplaceFile},
  };
  const Target targets[] = {Target::kFree, Target::kHeldSharingDelete,
                            Target::kHeldNotSharingDelete, Target::kMissing, Target::kFolder};
  for (const auto& method : methods) {
    for (Target target : targets) {
      SCOPED_TRACE(std::string(method.name) + ", " + NameOf(target));
      Prepare(target != Target::kMissing && target != Target::kFolder);
      if (target == Target::kFolder) {
        ASSERT_TRUE(fs::create_directories(fs::path(target_) / "inside"));
      }
      HANDLE holder = INVALID_HANDLE_VALUE;
      if (target == Target::kHeldSharingDelete || target == Target::kHeldNotSharingDelete) {
        holder = CreateFileW(target_.c_str(), GENERIC_READ,
                             target == Target::kHeldSharingDelete ? kShareAll : kShareReadWrite,
                             nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
      }

      const DWORD result = method.replace(source_, target_, aside_);
      const std::string outcome =
          result == ERROR_SUCCESS ? "replaced" : "refused, error " + std::to_string(result);
      std::cout << method.name << ", " << NameOf(target) << ": " << outcome << "\n";
      if (result == ERROR_SUCCESS) {
        EXPECT_EQ(ReadFileAt(target_), "new");
        EXPECT_FALSE(fs::exists(fs::path(source_)));
        // A holder goes on reading the file it opened.
        if (holder != INVALID_HANDLE_VALUE) {
          EXPECT_EQ(ReadThrough(holder), "old");
        }
      } else {
        EXPECT_EQ(ReadFileAt(source_), "new");
        if (target == Target::kFolder) {
          EXPECT_TRUE(fs::is_directory(fs::path(target_) / "inside"));
        } else if (target != Target::kMissing) {
          EXPECT_EQ(ReadFileAt(target_), "old");
        }
      }
      // What the documentation promises everywhere.
      const std::string name = method.name;
      const bool documented_success =
          (name == "MoveFileExW" && (target == Target::kFree || target == Target::kMissing)) ||
          (name == "ReplaceFileW" && target == Target::kFree);
      const bool documented_refusal =
          target == Target::kFolder || target == Target::kHeldNotSharingDelete ||
          (name == "ReplaceFileW" && target == Target::kMissing) ||
          (name == "MoveFileExW" && target == Target::kHeldSharingDelete);
      if (documented_success) {
        EXPECT_EQ(result, static_cast<DWORD>(ERROR_SUCCESS));
      }
      if (documented_refusal) {
        EXPECT_NE(result, static_cast<DWORD>(ERROR_SUCCESS));
      }

      // Nothing is left behind once the holder lets go (a file set aside and
      // deleted keeps its name while someone holds it).
      if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
      EXPECT_EQ(Others(), std::vector<std::string>{});
      std::error_code ignored;
      fs::remove_all(fs::path(target_), ignored);
      fs::remove(fs::path(source_), ignored);
    }
  }
}

// The product's replacement: done wherever the other handles share deleting
// (one way or another), refused without change where they do not.
TEST_F(ReplaceTest, RenameReplacingSucceedsWhereverHoldersShareDeleting) {
  const struct {
    Target target;
    bool replaced;
  } cases[] = {
      {Target::kFree, true},    {Target::kHeldSharingDelete, true},
      {Target::kMissing, true}, {Target::kHeldNotSharingDelete, false},
      {Target::kFolder, false},
  };
  const std::string from = NativeToUtf8(source_);
  const std::string to = NativeToUtf8(target_);
  for (const auto& c : cases) {
    SCOPED_TRACE(NameOf(c.target));
    Prepare(c.target != Target::kMissing && c.target != Target::kFolder);
    if (c.target == Target::kFolder) {
      ASSERT_TRUE(fs::create_directories(fs::path(target_) / "inside"));
    }
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.target == Target::kHeldSharingDelete || c.target == Target::kHeldNotSharingDelete) {
      holder = CreateFileW(target_.c_str(), GENERIC_READ,
                           c.target == Target::kHeldSharingDelete ? kShareAll : kShareReadWrite,
                           nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(RenameReplacing(from, to, NativeToUtf8(aside_)), c.replaced);
    EXPECT_EQ(ReadFileAt(c.replaced ? target_ : source_), "new");
    if (!c.replaced && c.target != Target::kFolder) {
      EXPECT_EQ(ReadFileAt(target_), "old");
    }
    if (holder != INVALID_HANDLE_VALUE) {
      EXPECT_EQ(ReadThrough(holder), "old");
      CloseHandle(holder);
    }
    EXPECT_EQ(Others(), std::vector<std::string>{});
    std::error_code ignored;
    fs::remove_all(fs::path(target_), ignored);
    fs::remove(fs::path(source_), ignored);
  }
}

// A holder that does not share deleting but lets go soon (as a reader does
// after a few milliseconds) is waited for.
TEST_F(ReplaceTest, RenameReplacingWaitsForAHolderThatLetsGoSoon) {
  Prepare(true);
  const HANDLE holder = CreateFileW(target_.c_str(), GENERIC_READ, kShareReadWrite, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::thread letting_go([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    CloseHandle(holder);
  });
  EXPECT_TRUE(RenameReplacing(NativeToUtf8(source_), NativeToUtf8(target_), NativeToUtf8(aside_)));
  letting_go.join();
  EXPECT_EQ(ReadFileAt(target_), "new");
}

// Whatever the mode, another handle may delete (and so replace) the file
// while the stream is open.
TEST_F(ReplaceTest, EveryOpenSharesDeleting) {
  const SharedFileMode modes[] = {SharedFileMode::kRead, SharedFileMode::kAppend,
                                  SharedFileMode::kCreateNew};
  for (SharedFileMode mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    DeleteFileW(target_.c_str());
    if (mode != SharedFileMode::kCreateNew) WriteFileAt(target_, "old");
    SharedFile stream = OpenSharedFile(NativeToUtf8(target_), mode);
    ASSERT_TRUE(stream);
    const HANDLE other =
        CreateFileW(target_.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(other, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
}

TEST_F(ReplaceTest, CreateNewRefusesATakenName) {
  WriteFileAt(target_, "old");
  EXPECT_FALSE(OpenSharedFile(NativeToUtf8(target_), SharedFileMode::kCreateNew));
  EXPECT_EQ(ReadFileAt(target_), "old");
}

}  // namespace
}  // namespace firebase
