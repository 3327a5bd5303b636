// The recording's file on Windows: made with an access list of its own that
// grants the current user alone, inheriting nothing from its folder. (Wine
// keeps no access lists: it shows one made from the file's Unix mode, which
// adds the system account; it still drops the read access for everyone that
// a file made without an access list gets.)
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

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
  const fs::path folder =
      fs::temp_directory_path() / ("corvane-recorder-windows-test-" + std::to_string(random()));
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
  ASSERT_NE(access_list, nullptr) << "no access list: everyone may open the file";
  std::vector<unsigned char> user = CurrentUserSid();
  ASSERT_FALSE(user.empty());
  unsigned char system[SECURITY_MAX_SID_SIZE];
  DWORD system_size = sizeof(system);
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size));
  bool user_granted = false;
  for (DWORD i = 0; i < access_list->AceCount; ++i) {
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(access_list, i, &entry));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    wchar_t* text = nullptr;
    ConvertSidToStringSidW(sid, &text);
    const std::wstring name = text != nullptr ? text : L"?";
    LocalFree(text);
    if (EqualSid(sid, user.data())) {
      user_granted = true;
    } else {
      EXPECT_TRUE(EqualSid(sid, system)) << "also granted to " << fs::path(name).u8string();
    }
  }
  EXPECT_TRUE(user_granted);
  LocalFree(descriptor);

  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace flutter
