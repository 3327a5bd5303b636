#include "runner/flutter_window.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "firebase_core/firebase_core_plugin_c_api.h"
#include "flutter/engine_project.h"
#include "runner/imported_plugins.h"
#include "stand_in_engine/dart_side.h"

namespace {

using std::chrono::milliseconds;

// The window whose plugin registration is being watched.
HWND window_under_registration = nullptr;

// One registration call as it stood at that moment. The attachment has to be noted during the
// call, since OnCreate attaches the view right after registering and a later look would find it
// attached.
struct Registration {
  std::string plugin;
  FlutterDesktopPluginRegistrarRef registrar;
  bool view_attached;  // whether the window already had the engine's view as a child
};
// In call order, which the first test relies on when it checks entries by index.
std::vector<Registration> registrations;

// Without a watched window the flag is false whatever the view's state, so it means something only
// for a WatchedFlutterWindow.
void Record(const char* plugin, FlutterDesktopPluginRegistrarRef registrar) {
  bool attached = window_under_registration != nullptr &&
                  GetWindow(window_under_registration, GW_CHILD) != nullptr;
  registrations.push_back({plugin, registrar, attached});
}

// A window whose native handle the registration doubles below can inspect.
class WatchedFlutterWindow : public FlutterWindow {
 public:
  using FlutterWindow::FlutterWindow;

 protected:
  // The handle is stored before the base call because registration happens inside it; stored
  // afterwards, it would come too late for the recorders.
  bool OnCreate() override {
    window_under_registration = GetHandle();
    return FlutterWindow::OnCreate();
  }
};

class FlutterWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    stand_in::ResetDartSide();
    registrations.clear();
    // A handle left by an earlier test would have Record inspect a window that is gone.
    window_under_registration = nullptr;
  }
  void TearDown() override { stand_in::ResetDartSide(); }

  EngineProject project_{L"data"};
};

// A window without a native handle counts as not visible.
bool Visible(const Win32Window& window) {
  return window.GetHandle() != nullptr && IsWindowVisible(window.GetHandle());
}

TEST_F(FlutterWindowTest, StartsEngineRegistersPluginsThenShowsOnFirstFrame) {
  project_.set_dart_entrypoint_arguments({"one", "two words"});
  WatchedFlutterWindow window(project_);
  ASSERT_TRUE(window.Create(L"Corvane", {10, 10}, {826, 532}));

  auto properties = stand_in::LastEngineProperties();
  ASSERT_TRUE(properties);
  EXPECT_EQ(properties->assets_path, L"data\\flutter_assets");
  EXPECT_EQ(properties->icu_data_path, L"data\\icudtl.dat");
  EXPECT_EQ(properties->aot_library_path, L"data\\app.so");
  EXPECT_THAT(properties->dart_entrypoint_arguments, testing::ElementsAre("one", "two words"));

  ASSERT_EQ(registrations.size(), 3u);
  EXPECT_EQ(registrations[0].plugin, "FirebaseCorePluginCApi");
  EXPECT_EQ(registrations[1].plugin, "SharePlusWindowsPluginCApi");
  EXPECT_EQ(registrations[2].plugin, "UrlLauncherWindows");
  // Three different pointers show that each plugin was given a registrar of its own.
  std::set<FlutterDesktopPluginRegistrarRef> distinct;
  for (const Registration& registration : registrations) {
    EXPECT_NE(registration.registrar, nullptr) << registration.plugin;
    EXPECT_FALSE(registration.view_attached) << registration.plugin;
    distinct.insert(registration.registrar);
  }
  EXPECT_EQ(distinct.size(), 3u);

  // The view is the child content now, covering the client area.
  HWND view = GetWindow(window.GetHandle(), GW_CHILD);
  ASSERT_NE(view, nullptr);
  RECT client = window.ClientArea();
  RECT view_rect{};
  GetClientRect(view, &view_rect);
  // GetClientRect puts left and top at 0, so right and bottom are the view's width and height.
  EXPECT_EQ(view_rect.right, client.right - client.left);
  EXPECT_EQ(view_rect.bottom, client.bottom - client.top);

  // Hidden until the engine reports a frame; shown by the frame that the
  // forced redraw produces.
  EXPECT_FALSE(Visible(window));
  EXPECT_GE(stand_in::GetCounters().force_redraw_calls, 1);
  EXPECT_TRUE(stand_in::PumpRunLoopUntil([&] { return Visible(window); }, milliseconds(5000)));
  EXPECT_GE(stand_in::GetCounters().frames_drawn, 1);
}

TEST_F(FlutterWindowTest, FailedViewControllerLeavesWindowHiddenAndFailsCreate) {
  // Has to be set before Create, which makes the view controller within its own call.
  stand_in::SetFailViewControllerCreation(true);
  WatchedFlutterWindow window(project_);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(window.Create(L"Corvane", {10, 10}, {826, 532}));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Failed to create view controller."));
  // OnCreate returns on the failed controller before it reaches plugin registration.
  EXPECT_TRUE(registrations.empty());

  // The condition never holds, so the loop runs for its full 300 ms and a late first frame would
  // have time to show the window.
  stand_in::PumpRunLoopUntil([] { return false; }, milliseconds(300));
  EXPECT_FALSE(Visible(window));

  // What still reaches the hidden window goes to the base handler alone: the
  // engine that the failed controller took is not touched again.
  int64_t reloads = stand_in::GetCounters().reload_system_fonts_calls;
  SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0);
  EXPECT_EQ(stand_in::GetCounters().reload_system_fonts_calls, reloads);
  EXPECT_EQ(stand_in::GetCounters().controller_destroy_calls, 0);
}

TEST_F(FlutterWindowTest, FontChangeReloadsEngineFonts) {
  FlutterWindow window(project_);
  ASSERT_TRUE(window.Create(L"Corvane", {10, 10}, {826, 532}));
  int64_t reloads = stand_in::GetCounters().reload_system_fonts_calls;
  // SendMessageW returns only after the window has handled the message, so the counter can be read
  // at once.
  SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0);
  EXPECT_EQ(stand_in::GetCounters().reload_system_fonts_calls, reloads + 1);
}

TEST_F(FlutterWindowTest, MessageConsumedByEngineNeverReachesBaseHandler) {
  FlutterWindow window(project_);
  ASSERT_TRUE(window.Create(L"Corvane", {10, 10}, {826, 532}));

  // The base handler answers WM_GETMINMAXINFO by setting the minimum size.
  MINMAXINFO info{};
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)),
            0);
  // Shows that the base handler does fill this field, which gives the 0 expected further down its
  // meaning.
  EXPECT_EQ(info.ptMinTrackSize.x, 700);

  stand_in::SetConsumedTopLevelMessage(WM_GETMINMAXINFO, 42);
  // Clears the 700 left by the first send, which would otherwise look like the base handler's
  // work.
  info = MINMAXINFO{};
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)),
            42);
  EXPECT_EQ(info.ptMinTrackSize.x, 0);
}

TEST_F(FlutterWindowTest, DestroyEndsControllerOnceThoughOnDestroyRunsTwice) {
  FlutterWindow window(project_);
  ASSERT_TRUE(window.Create(L"Corvane", {10, 10}, {826, 532}));
  window.Destroy();
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_EQ(stand_in::GetCounters().controller_destroy_calls, 1);
  // The controller pointer is already empty here, so resetting it again ends nothing and the count
  // stays at 1.
  window.Destroy();
  EXPECT_EQ(stand_in::GetCounters().controller_destroy_calls, 1);
}

TEST_F(FlutterWindowTest, ClosingWindowEndsEngineAndPostsQuit) {
  FlutterWindow window(project_);
  ASSERT_TRUE(window.Create(L"Corvane", {10, 10}, {826, 532}));
  window.SetQuitOnClose(true);
  SendMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_EQ(stand_in::GetCounters().controller_destroy_calls, 1);
  MSG message;
  // PM_REMOVE also takes the quit message off this thread's queue, where it could end the message
  // loop of a later test.
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace

// The three registration entry points, replaced here by recorders.
void FirebaseCorePluginCApiRegisterWithRegistrar(FlutterDesktopPluginRegistrarRef registrar) {
  Record("FirebaseCorePluginCApi", registrar);
}

// Defined outside the unnamed namespace and with C linkage, so that the registrant's call links to
// this recorder by name.
extern "C" void SharePlusWindowsPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  Record("SharePlusWindowsPluginCApi", registrar);
}

extern "C" void UrlLauncherWindowsRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  Record("UrlLauncherWindows", registrar);
}
