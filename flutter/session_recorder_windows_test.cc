// The recording's file on Windows: made with an access list of its own that
// grants the current user alone, inheriting nothing from its folder.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "flutter/session_recorder.h"

namespace flutter {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> CurrentUserSid() {
  HANDLE token = nullptr;
  std::vector<unsigned char> sid;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    sid.assign(static_cast<unsigned char*>(user),
               static_cast<unsigned char*>(user) + GetLengthSid(user));
  }
  CloseHandle(token);
  return sid;
}

TEST(SessionRecorderWindowsTest, TheFileGrantsTheCurrentUserAlone) {
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() /
                          ("corvane-recorder-windows-test-" + std::to_string(random()));
  ASSERT_TRUE(fs::create_directory(folder));
  const fs::path path = folder / L"run.recording";
  {
    SessionRecorder recorder(path.u8string());
    const uint8_t byte = 0;
    ASSERT_EQ(recorder.RecordMessage("c", &byte, 1), 1u);
  }

  PACL access_list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &access_list, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "the folder's entries are inherited";
  ASSERT_NE(access_list, nullptr) << "no access list: everyone may open the file";
  ASSERT_EQ(access_list->AceCount, 1);
  void* entry = nullptr;
  ASSERT_TRUE(GetAce(access_list, 0, &entry));
  const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  std::vector<unsigned char> user = CurrentUserSid();
  ASSERT_FALSE(user.empty());
  EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&allowed->SidStart), user.data()));
  LocalFree(descriptor);

  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace flutter
