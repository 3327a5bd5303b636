// The shipped program end to end: Corvane.exe from the package folder with
// the stand-in engine and plugin libraries beside it, started as a shell
// starts it (output to a pipe) in a working directory of the test's own, and
// driven by a Dart-side session file named with --session=PATH.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane_version.h"
#include "runner/testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

constexpr DWORD kRunTimeoutMs = 60000;
constexpr char kCoreApi[] =
    "dev.flutter.pigeon.firebase_core_platform_interface.FirebaseCoreHostApi";

// The package folder beside the test's own folder in the build tree.
fs::path PackageFolder() { return fs::path(TestExecutableFolder()) / L".." / L"package"; }

std::wstring Quoted(const fs::path& path) { return L"\"" + path.wstring() + L"\""; }

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  ASSERT_TRUE(file.good()) << path.string();
}

// What one run of the program showed, from outside.
struct ProgramRun {
  ChildResult result;
  bool window_shown = false;  // a top-level window of the host class was visible
};

// Watches the program's top-level windows of the host window class.
BOOL CALLBACK NoteHostWindow(HWND window, LPARAM state) {
  auto* watch = reinterpret_cast<std::pair<DWORD, ProgramRun*>*>(state);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t class_name[64] = L"";
  GetClassNameW(window, class_name, 64);
  if (owner == watch->first && std::wcscmp(class_name, L"FLUTTER_RUNNER_WIN32_WINDOW") == 0 &&
      IsWindowVisible(window)) {
    watch->second->window_shown = true;
  }
  return TRUE;
}

class CorvaneProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    working_directory_ =
        fs::path(temp) / (L"corvane-program-test-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(working_directory_);
    ASSERT_TRUE(fs::create_directories(working_directory_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(working_directory_, ignored);
  }

  // Writes `steps` as the session file "session.txt" of the working directory.
  void WriteSession(const std::string& steps) {
    WriteFile(working_directory_ / L"session.txt", steps);
  }

  // Runs `program` with `arguments` (command-line text after the program
  // path) in the working directory.
  ProgramRun Run(const std::wstring& arguments,
                 const fs::path& program = PackageFolder() / L"Corvane.exe") {
    ProgramRun run;
    std::wstring command_line = Quoted(program);
    if (!arguments.empty()) command_line += L" " + arguments;
    run.result =
        RunAndCapture(command_line, working_directory_.wstring(), kRunTimeoutMs, [&](DWORD pid) {
          std::pair<DWORD, ProgramRun*> watch{pid, &run};
          EnumWindows(NoteHostWindow, reinterpret_cast<LPARAM>(&watch));
        });
    return run;
  }

  fs::path working_directory_;
};

// What follows the first `prefix` in the output, up to the end of its line, or
// "(no PREFIX line)". (Plain search: a regular expression over a 32 KiB line
// overflows the stack of libstdc++'s recursive matcher.)
std::string LineAfter(const std::string& output, const std::string& prefix) {
  size_t at = output.find(prefix);
  if (at == std::string::npos) return "(no " + prefix + "line)";
  at += prefix.size();
  return output.substr(at, output.find_first_of("\r\n", at) - at);
}

// The value the stand-in prints for the Dart entry point's arguments.
std::string DartArgsLine(const std::string& output) { return LineAfter(output, "dart args "); }

// The command line, terminating null included, holds at most 32767 UTF-16
// units (CreateProcessW refuses a longer one), so no argument reaching the
// program can exceed the 32767-unit cut; the cut itself is tested on the
// conversion. Here: the longest argument that fits arrives whole.
std::wstring LongestArgumentAfter(const std::wstring& command_line_before) {
  constexpr size_t kCommandLineUnits = 32767 - 1;  // without the null
  return std::wstring(kCommandLineUnits - command_line_before.size() - 1, L'x');
}

TEST_F(CorvaneProgramTest, ArgumentsReachTheDartSideInOrder) {
  WriteSession("close\n");
  const std::wstring session = L"--session=session.txt";
  const std::wstring longest =
      LongestArgumentAfter(Quoted(PackageFolder() / L"Corvane.exe") + L" " + session);
  struct Case {
    const char* name;
    std::wstring arguments;
    std::string dart_args;
  } cases[] = {
      // Without arguments the Dart side plays the session shipped in the
      // package, which closes the window itself.
      {"none", L"", "[]"},
      {"two, the second quoted with a blank", session + L" \"two words\"",
       "[\"--session=session.txt\", \"two words\"]"},
      {"the longest that fits the command line", session + L" " + longest,
       "[\"--session=session.txt\", \"" + std::string(longest.size(), 'x') + "\"]"},
      {"an unpaired surrogate, passed as empty", session + L" a\xD800z after",
       "[\"--session=session.txt\", \"\", \"after\"]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = Run(c.arguments);
    ASSERT_TRUE(run.result.started);
    EXPECT_TRUE(run.result.finished);
    EXPECT_EQ(run.result.exit_code, 0u) << run.result.output;
    EXPECT_EQ(DartArgsLine(run.result.output), c.dart_args);
  }
}

TEST_F(CorvaneProgramTest, RegistersPluginsBeforeAttachingViewShowsWindowAndExitsZeroOnClose) {
  // The wait keeps the shown window up long enough to be seen from outside.
  WriteSession("send " + std::string(kCoreApi) + ".initializeCore null\nwait 500\nclose\n");
  ProgramRun run = Run(L"--session=session.txt");
  ASSERT_TRUE(run.result.finished) << run.result.output;
  EXPECT_EQ(run.result.exit_code, 0u) << run.result.output;
  EXPECT_TRUE(run.window_shown);

  // Each outside plugin's entry point once, in order, while the view was still
  // in the engine's own window; then the core plugin answers the Dart side.
  const std::string& output = run.result.output;
  const std::string share =
      "share_plus_plugin (stand-in): SharePlusWindowsPluginCApiRegisterWithRegistrar(registrar, "
      "view in \"Corvane stand-in engine\")";
  const std::string url =
      "url_launcher_windows_plugin (stand-in): UrlLauncherWindowsRegisterWithRegistrar(registrar, "
      "view in \"Corvane stand-in engine\")";
  size_t share_at = output.find(share);
  size_t url_at = output.find(url);
  size_t reply_at = output.find("reply " + std::string(kCoreApi) + ".initializeCore");
  ASSERT_NE(share_at, std::string::npos) << output;
  ASSERT_NE(url_at, std::string::npos) << output;
  ASSERT_NE(reply_at, std::string::npos) << output;
  EXPECT_LT(output.find("dart args"), share_at);
  EXPECT_LT(share_at, url_at);
  EXPECT_LT(url_at, reply_at);
  EXPECT_EQ(output.find(share, share_at + 1), std::string::npos) << "called twice";
  EXPECT_EQ(output.find(url, url_at + 1), std::string::npos) << "called twice";
}

TEST_F(CorvaneProgramTest, ProcessStartedByTheProgramEndsWithIt) {
  const fs::path sleeper = fs::path(TestExecutableFolder()) / L"job_host.exe";
  WriteSession("spawn \"" + sleeper.u8string() + "\" sleep\nclose\n");
  ProgramRun run = Run(L"--session=session.txt");
  ASSERT_TRUE(run.result.finished) << run.result.output;
  EXPECT_EQ(run.result.exit_code, 0u) << run.result.output;

  unsigned long child = 0;
  ASSERT_EQ(std::sscanf(LineAfter(run.result.output, "spawned pid ").c_str(), "%lu", &child), 1)
      << run.result.output;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child));
  if (process != nullptr) {  // null: gone already
    EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0) << "pid " << child << " survived";
    CloseHandle(process);
  }
}

// The app's heartbeat store, named after the app key "." + name with the dot
// removed. The native test corvane_heartbeat_store_test reads the file this
// test leaves with flatc.
fs::path HeartbeatStore(const std::wstring& app_name) {
  PWSTR local = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) folder = local;
  CoTaskMemFree(local);
  return folder / L"firebase-heartbeat" / (L"heartbeats-" + app_name);
}

TEST_F(CorvaneProgramTest, AppCreatedBySessionIsCompletedFromConfigFileAndLeavesHeartbeatStore) {
  WriteFile(working_directory_ / L"virore-services-desktop.json", R"({
  "project_info": {"project_number": "555000111", "project_id": "config-project"},
  "client": [{"client_info": {"mobilesdk_app_id": "1:555000111:windows:config",
                              "android_client_info": {"package_name": "app.corvane.test"}},
              "api_key": [{"current_key": "config-api-key"}]}]
})");
  // api_key, app_id and project_id left empty: the file completes them.
  WriteSession("send " + std::string(kCoreApi) +
               ".initializeApp [\"corvane-program-test\", options[\"\", \"\", \"555000111\", \"\", "
               "null, null, null, null, null, null, null, null, null, null]]\n"
               "wait 1000\nclose\n");
  const fs::path store = HeartbeatStore(L"corvane-program-test");
  std::error_code ignored;
  fs::remove(store, ignored);

  ProgramRun run = Run(L"--session=session.txt");
  ASSERT_TRUE(run.result.finished) << run.result.output;
  EXPECT_EQ(run.result.exit_code, 0u) << run.result.output;
  EXPECT_THAT(run.result.output,
              HasSubstr("= [response[\"corvane-program-test\", options[\"config-api-key\", "
                        "\"1:555000111:windows:config\", \"555000111\", \"config-project\""))
      << run.result.output;
  EXPECT_GT(fs::file_size(store, ignored), 0u) << store.u8string();
  EXPECT_FALSE(ignored) << store.u8string() << ": " << ignored.message();
}

// The Dart side's failure reaches the exit code through the host's message
// loop (the engine ends it with a quit code of its own), and the message
// names the session file as resolved against the working directory.
TEST_F(CorvaneProgramTest, SessionThatCannotBeReadOrFailsExitsOneNamingTheResolvedFile) {
  struct Case {
    const char* name;
    std::string steps;     // written as "session.txt" when not empty
    std::wstring session;  // as given to --session=
    fs::path resolved;     // the file tried, in the working directory
    std::string error;     // what the message says after the file
  };
  const std::string no_value = "send " + std::string(kCoreApi) + ".initializeCore";
  const Case cases[] = {
      {"a file that is not there", "", L"absent\\..\\missing.session", L"missing.session",
       "cannot read the session file"},
      {"a folder named as the file", "", L".\\folder", L"folder", "cannot read the session file"},
      {"a step that does not parse", no_value + "\n", L"session.txt", L"session.txt",
       "line 1, column " + std::to_string(no_value.size() + 1) +
           ": expected a value after the channel name"},
      {"a send on a channel without a native handler",
       "send " + std::string(kCoreApi) + ".initializeCore null\nsend no.such.channel null\nclose\n",
       L"session.txt", L"session.txt", "line 2: no native handler on channel no.such.channel"},
      {"a spawn that cannot start", "spawn no-such-program.exe\nclose\n", L"session.txt",
       L"session.txt", "line 1: cannot start 'no-such-program.exe': CreateProcessW failed"},
  };
  fs::create_directories(working_directory_ / L"folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.steps.empty()) WriteSession(c.steps);
    ProgramRun run = Run(L"--session=" + c.session);
    ASSERT_TRUE(run.result.finished) << run.result.output;
    EXPECT_EQ(run.result.exit_code, 1u) << run.result.output;
    EXPECT_THAT(
        run.result.output,
        HasSubstr("dart session " + (working_directory_ / c.resolved).u8string() + ": " + c.error))
        << run.result.output;
  }
}

// Recording on: the program records the session's messages and replies, and
// a process it starts does not inherit the setting.
TEST_F(CorvaneProgramTest, RecordsTheSessionAndHidesTheSettingFromProcessesItStarts) {
  const fs::path helper = fs::path(TestExecutableFolder()) / L"job_host.exe";
  WriteSession("send " + std::string(kCoreApi) + ".initializeCore null\n" + "spawn \"" +
               helper.u8string() + "\" environment CORVANE_RECORD_SESSION child_environment.txt\n" +
               "wait 1500\nclose\n");
  ASSERT_TRUE(SetEnvironmentVariableW(L"CORVANE_RECORD_SESSION", L"run.recording"));
  ProgramRun run = Run(L"--session=session.txt");
  SetEnvironmentVariableW(L"CORVANE_RECORD_SESSION", nullptr);
  ASSERT_TRUE(run.result.finished) << run.result.output;
  EXPECT_EQ(run.result.exit_code, 0u) << run.result.output;
  EXPECT_THAT(run.result.output,
              HasSubstr("session recording: recording the messages that the application sends "
                        "and the native replies to "));

  std::ifstream file(working_directory_ / L"run.recording", std::ios::binary);
  const std::string recording((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
  EXPECT_EQ(recording.rfind("# corvane recording " CORVANE_VERSION_TEXT " ", 0), 0u) << recording;
  EXPECT_THAT(recording, HasSubstr("\n# message 1\nsend " + std::string(kCoreApi) +
                                   ".initializeCore hex:00\n# reply 1 hex:0c01"));
  EXPECT_EQ(recording.find("spawn"), std::string::npos) << "a spawn step is no message";

  std::ifstream seen(working_directory_ / L"child_environment.txt", std::ios::binary);
  const std::string child((std::istreambuf_iterator<char>(seen)), std::istreambuf_iterator<char>());
  EXPECT_EQ(child, "CORVANE_RECORD_SESSION is not set");
}

TEST_F(CorvaneProgramTest, ViewThatCannotBeCreatedLeavesWindowHiddenAndExitsOne) {
  // The program and its libraries without the data folder: the engine cannot
  // run, so no view controller.
  const fs::path copy = working_directory_ / L"without-data";
  fs::create_directories(copy);
  for (const wchar_t* file : {L"Corvane.exe", L"flutter_windows.dll", L"share_plus_plugin.dll",
                              L"url_launcher_windows_plugin.dll"}) {
    fs::copy_file(PackageFolder() / file, copy / file);
  }
  ProgramRun run = Run(L"", copy / L"Corvane.exe");
  ASSERT_TRUE(run.result.finished) << run.result.output;
  EXPECT_EQ(run.result.exit_code, 1u) << run.result.output;
  EXPECT_FALSE(run.window_shown);
  EXPECT_THAT(run.result.output,
              HasSubstr("stand-in engine: cannot run the application: no assets folder"));
  EXPECT_THAT(run.result.output, HasSubstr("Failed to create view controller."));
  EXPECT_THAT(run.result.output, Not(HasSubstr("RegisterWithRegistrar")));
}

}  // namespace
