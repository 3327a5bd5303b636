// Win32 side of the recorder's platform part. The setting is read from the
// process's environment block and removed from it and from the C runtime's
// copy; the file is made with CREATE_NEW and a protected access list that
// grants the current user alone, so that a recording made outside the
// user's profile (whose folders already carry the user's access list) is
// not readable by others either.
#include <windows.h>
// After windows.h, which they need.
#include <sddl.h>
#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "flutter/recording_platform.h"

namespace flutter {
namespace internal {
namespace {

std::wstring ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                  static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), units);
  return wide;
}

std::string ToUtf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                  0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes,
                      nullptr, nullptr);
  return text;
}

std::string SystemMessage(DWORD code) { return "Windows error " + std::to_string(code); }

// "D:P(A;;FA;;;<the user's SID>)": full access for the current user, nothing
// inherited from the folder, nobody else.
std::wstring UserOnlyAccessList() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::wstring access_list;
  if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(user->User.Sid, &sid)) {
      access_list = std::wstring(L"D:P(A;;FA;;;") + sid + L")";
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return access_list;
}

class WindowsRecordingFile : public RecordingFile {
 public:
  explicit WindowsRecordingFile(HANDLE file) : file_(file) {}
  ~WindowsRecordingFile() override { CloseHandle(file_); }

  WindowsRecordingFile(const WindowsRecordingFile&) = delete;
  WindowsRecordingFile& operator=(const WindowsRecordingFile&) = delete;

  bool Append(std::string_view data, std::string* error) override {
    size_t written = 0;
    while (written < data.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - written, 1u << 30));
      DWORD done = 0;
      if (!WriteFile(file_, data.data() + written, chunk, &done, nullptr) || done == 0) {
        *error = SystemMessage(GetLastError());
        // A partial entry would make the file's last lines no step at all.
        LARGE_INTEGER length;
        length.QuadPart = length_;
        if (written > 0 && SetFilePointerEx(file_, length, nullptr, FILE_BEGIN)) {
          SetEndOfFile(file_);
        }
        return false;
      }
      written += done;
    }
    length_ += static_cast<LONGLONG>(written);
    return true;
  }

 private:
  HANDLE file_;
  LONGLONG length_ = 0;  // the file's length after the last whole write
};

}  // namespace

bool TakeEnvironmentVariable(const char* name, std::string* value) {
  const std::wstring wide_name = ToWide(name);
  DWORD units = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (units == 0) return false;  // not set (an empty value cannot be set on Windows)
  std::wstring wide(units, L'\0');
  units = GetEnvironmentVariableW(wide_name.c_str(), wide.data(), units);
  wide.resize(units);
  *value = ToUtf8(wide);
  // An empty value removes the variable from the C runtime's copy (and, in
  // the runtime, from the process's block); the second call makes sure of
  // the block, which child processes inherit.
  _wputenv_s(wide_name.c_str(), L"");
  SetEnvironmentVariableW(wide_name.c_str(), nullptr);
  return true;
}

std::unique_ptr<RecordingFile> RecordingFile::CreateNew(const std::string& path,
                                                        std::string* error) {
  const std::wstring wide_path = ToWide(path);
  if (wide_path.empty()) {
    *error = "the path is not valid UTF-8";
    return nullptr;
  }
  const std::wstring access_list = UserOnlyAccessList();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (access_list.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                 access_list.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    *error =
        "cannot make an access list for the current user (" + SystemMessage(GetLastError()) + ")";
    return nullptr;
  }
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof(attributes);
  attributes.lpSecurityDescriptor = descriptor;
  attributes.bInheritHandle = FALSE;
  HANDLE file = CreateFileW(wide_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD failure = GetLastError();
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) {
    *error = SystemMessage(failure);
    return nullptr;
  }
  return std::make_unique<WindowsRecordingFile>(file);
}

bool TEST_SetEnvironmentVariable(const char* name, const std::string& value) {
  return _wputenv_s(ToWide(name).c_str(), ToWide(value).c_str()) == 0 &&
         SetEnvironmentVariableW(ToWide(name).c_str(), ToWide(value).c_str());
}

std::string UtcTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[32] = "";
  if (gmtime_s(&utc, &now) == 0) std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace internal
}  // namespace flutter
