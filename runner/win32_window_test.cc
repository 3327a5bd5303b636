/*
 * Drives real native windows through creation, messages and destruction and checks what the window
 * base class does at each step. The tests subclass it with call counters and use SendMessageW,
 * which returns only once the message has been handled, so results can be checked on the next
 * line. Focus, the theme attribute and a failing creation are checked through import hooks that
 * put a recording or refusing function in place of the system call. Recorded calls collect in
 * namespace-level variables, which a test must clear before the step it checks.
 */
#include "runner/win32_window.h"

#include <dwmapi.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flutter/flutter_windows.h"
#include "runner/testing/import_hook.h"
#include "runner/testing/win32_window_test_peer.h"

namespace {

// Counts the overridable calls a window gets.
class CountingWindow : public Win32Window {
 public:
  // Destroys here because virtual calls made once the base destructor runs no longer reach this
  // class, so the WM_DESTROY would not be counted in on_destroy_calls.
  ~CountingWindow() override { Destroy(); }

  int on_create_calls = 0;
  int on_destroy_calls = 0;
  bool on_create_result = true;

 protected:
  bool OnCreate() override {
    ++on_create_calls;
    return on_create_result;
  }
  void OnDestroy() override { ++on_destroy_calls; }
};

bool ClassIsRegistered() {
  WNDCLASSW info{};
  return GetClassInfoW(GetModuleHandleW(nullptr), Win32WindowTestPeer::ClassName(), &info) != 0;
}

RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

UINT CurrentDpi() {
  return FlutterDesktopGetDpiForMonitor(MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONEAREST));
}

// Expected outer rectangle in physical pixels at one DPI. At 120 DPI the factor is 1.25, so 10
// becomes 12.5 and is cut to 12, 826 becomes 1032.5 and is cut to 1032, and 532 becomes exactly
// 665.
struct Geometry {
  UINT dpi;
  LONG x, y, width, height;
};

// (10, 10) and 826 x 532 logical units, scaled and truncated.
constexpr Geometry kGeometries[] = {
    {96, 10, 10, 826, 532},
    {120, 12, 12, 1032, 665},
    {144, 15, 15, 1239, 798},
    {192, 20, 20, 1652, 1064},
};

// The DPI this run is for: CORVANE_EXPECTED_DPI, else the private prefix's
// default, 96. CTest runs this test once per DPI of kGeometries, each DPI but
// 96 in a Wine prefix set to it (corvane_dpi_test in runner/CMakeLists.txt).
UINT ExpectedDpi() {
  const char* expected = std::getenv("CORVANE_EXPECTED_DPI");
  // Text that is not a number gives 0, which matches no row of kGeometries, so the test fails at
  // the lookup instead of falling back to 96.
  return expected == nullptr ? 96 : static_cast<UINT>(std::strtoul(expected, nullptr, 10));
}

TEST(Win32WindowTest, CreatesHiddenWindowScaledByMonitorDpi) {
  const UINT dpi = ExpectedDpi();
  const Geometry* geometry = nullptr;
  for (const Geometry& candidate : kGeometries) {
    if (candidate.dpi == dpi) geometry = &candidate;
  }
  ASSERT_NE(geometry, nullptr) << "no expected geometry for " << dpi << " DPI";
  // A DPI setting that did not take effect fails here instead of testing
  // another DPI's case.
  ASSERT_EQ(CurrentDpi(), dpi) << "the monitor is not at the DPI this run is for";

  CountingWindow window;
  ASSERT_TRUE(window.Create(L"geometry", {10, 10}, {826, 532}));
  RECT rect = WindowRect(window.GetHandle());
  EXPECT_EQ(rect.left, geometry->x);
  EXPECT_EQ(rect.top, geometry->y);
  EXPECT_EQ(rect.right - rect.left, geometry->width);
  EXPECT_EQ(rect.bottom - rect.top, geometry->height);
  EXPECT_FALSE(IsWindowVisible(window.GetHandle()));
  EXPECT_EQ(window.on_create_calls, 1);
}

TEST(Win32WindowTest, MinimumTrackingSizeIsUnscaledPixels) {
  CountingWindow window;
  ASSERT_TRUE(window.Create(L"minimum", {10, 10}, {826, 532}));
  MINMAXINFO info{};
  // Starts at 1 by 1 so that a handler leaving the structure untouched cannot pass. The expected
  // 700 by 476 has no DPI factor applied.
  info.ptMinTrackSize = {1, 1};
  EXPECT_EQ(SendMessageW(window.GetHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)),
            0);
  EXPECT_EQ(info.ptMinTrackSize.x, 700);
  EXPECT_EQ(info.ptMinTrackSize.y, 476);
}

TEST(Win32WindowTest, DpiChangeAppliesSuggestedRectangle) {
  CountingWindow window;
  ASSERT_TRUE(window.Create(L"dpi change", {10, 10}, {826, 532}));
  // A RECT holds edges, so right is 1279 and bottom 848. The monitor's own DPI does not change
  // here, so the new position and size must come from this rectangle.
  RECT suggested = {40, 50, 40 + 1239, 50 + 798};
  SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  RECT rect = WindowRect(window.GetHandle());
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.top, 50);
  EXPECT_EQ(rect.right, 40 + 1239);
  EXPECT_EQ(rect.bottom, 50 + 798);
}

// Where the window sends the keyboard focus. Watched at the call rather than
// read back with GetFocus, which depends on the display granting activation.
HWND focus_given_to = nullptr;
// Takes the place of SetFocus while hooked. The real function is not called, so keyboard focus
// does not move; null is what SetFocus returns when no window had focus before.
HWND WINAPI RecordSetFocus(HWND window) {
  focus_given_to = window;
  return nullptr;
}

TEST(Win32WindowTest, ChildContentFillsClientAreaAndTakesFocus) {
  ImportHook set_focus("user32.dll", "SetFocus", reinterpret_cast<void*>(&RecordSetFocus));
  focus_given_to = nullptr;
  CountingWindow window;
  ASSERT_TRUE(window.Create(L"content", {10, 10}, {826, 532}));
  // ShowWindow returns whether the window was visible before, so the first showing of a hidden
  // window can report false; the second operand accepts that.
  ASSERT_TRUE(window.Show() || IsWindowVisible(window.GetHandle()));
  // Starts as a parentless 10 by 10 pop-up, so its later parent and size can only come from
  // AttachContent.
  HWND child = CreateWindowExW(0, L"STATIC", L"child", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(child, nullptr);

  window.AttachContent(child);
  // GetParent names a pop-up's owner; the window it now sits in is the ancestor.
  EXPECT_EQ(GetAncestor(child, GA_PARENT), window.GetHandle());
  EXPECT_EQ(focus_given_to, child);

  auto expect_child_covers_client_area = [&]() {
    RECT client = window.ClientArea();
    RECT child_rect{};
    GetClientRect(child, &child_rect);
    EXPECT_EQ(child_rect.right - child_rect.left, client.right - client.left);
    EXPECT_EQ(child_rect.bottom - child_rect.top, client.bottom - client.top);
  };
  expect_child_covers_client_area();

  // SWP_NOMOVE makes the two zeros ignored. The 900 by 700 is the outer size, frame included, and
  // the size messages are handled before the call returns.
  SetWindowPos(window.GetHandle(), nullptr, 0, 0, 900, 700, SWP_NOZORDER | SWP_NOMOVE);
  expect_child_covers_client_area();

  focus_given_to = nullptr;
  SendMessageW(window.GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(focus_given_to, child);
}

// Looks only for WM_QUIT and removes it, so a quit posted in one round or test is not seen again
// in the next.
bool QuitMessagePosted() {
  MSG message;
  return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

TEST(Win32WindowTest, ClosingPostsQuitOnlyWhenAsked) {
  for (bool quit_on_close : {false, true}) {
    CountingWindow window;
    ASSERT_TRUE(window.Create(L"close", {10, 10}, {826, 532}));
    window.SetQuitOnClose(quit_on_close);
    SendMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(window.GetHandle(), nullptr);
    EXPECT_EQ(QuitMessagePosted(), quit_on_close) << "quit on close " << quit_on_close;
  }
}

TEST(Win32WindowTest, DestroyRunsOnDestroyTwiceAndClearsHandle) {
  CountingWindow window;
  ASSERT_TRUE(window.Create(L"destroy", {10, 10}, {826, 532}));
  HWND native = window.GetHandle();
  int before = window.on_destroy_calls;
  window.Destroy();
  // Once at the start of Destroy(), once from the WM_DESTROY it causes.
  EXPECT_EQ(window.on_destroy_calls - before, 2);
  EXPECT_EQ(window.GetHandle(), nullptr);
  EXPECT_FALSE(IsWindow(native));
}

TEST(Win32WindowTest, CreateReplacesAnEarlierNativeWindow) {
  CountingWindow window;
  ASSERT_TRUE(window.Create(L"first", {10, 10}, {826, 532}));
  HWND first = window.GetHandle();
  ASSERT_TRUE(window.Create(L"second", {10, 10}, {826, 532}));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(window.GetHandle()));
}

// One OnCreate call shows that creation got as far as the overridable, so the false result comes
// from its answer and not from a missing native window.
TEST(Win32WindowTest, OnCreateFailureFailsCreate) {
  CountingWindow window;
  window.on_create_result = false;
  EXPECT_FALSE(window.Create(L"refused", {10, 10}, {826, 532}));
  EXPECT_EQ(window.on_create_calls, 1);
}

// Must match CreateWindowExW in parameters and calling convention, because it is called through
// that function's import. Sets an error code as the real function does on failure, for callers
// that read GetLastError.
HWND WINAPI RefuseCreateWindow(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU,
                               HINSTANCE, LPVOID) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

TEST(Win32WindowTest, NativeWindowFailureFailsCreateWithoutOnCreate) {
  CountingWindow window;
  {
    ImportHook hook("user32.dll", "CreateWindowExW", reinterpret_cast<void*>(&RefuseCreateWindow));
    EXPECT_FALSE(window.Create(L"no window", {10, 10}, {826, 532}));
  }
  EXPECT_EQ(window.on_create_calls, 0);
  EXPECT_EQ(window.GetHandle(), nullptr);
}

TEST(Win32WindowTest, ClassRegisteredOnceAndUnregisteredWithLastWindow) {
  // Needs earlier tests in the same process to have destroyed all their window objects; one left
  // over would keep the class registered.
  ASSERT_FALSE(ClassIsRegistered());
  {
    CountingWindow first;
    ASSERT_TRUE(first.Create(L"one", {10, 10}, {826, 532}));
    EXPECT_TRUE(ClassIsRegistered());
    {
      CountingWindow second;
      ASSERT_TRUE(second.Create(L"two", {10, 10}, {826, 532}));
    }
    // One window object is left: the class stays.
    EXPECT_TRUE(ClassIsRegistered());
    EXPECT_TRUE(IsWindow(first.GetHandle()));
  }
  EXPECT_FALSE(ClassIsRegistered());

  CountingWindow later;
  ASSERT_TRUE(later.Create(L"later", {10, 10}, {826, 532}));
  EXPECT_TRUE(ClassIsRegistered());
}

// Theme: Wine keeps no immersive dark-mode attribute to read back, so the
// test watches the DwmSetWindowAttribute calls the window makes.
struct AttributeCall {
  HWND window;
  DWORD attribute;
  BOOL value;
};
std::vector<AttributeCall> attribute_calls;

HRESULT WINAPI RecordAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
  EXPECT_EQ(size, sizeof(BOOL));
  attribute_calls.push_back({window, attribute, *static_cast<const BOOL*>(value)});
  return S_OK;
}

constexpr wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kThemeValue[] = L"AppsUseLightTheme";

// Saves the current user's theme setting before each test and puts it back afterwards, since the
// tests write to that user's registry. An empty saved_ means the read found no value, so TearDown
// deletes it instead of writing a default.
class ThemeTest : public testing::Test {
 protected:
  void SetUp() override {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) == ERROR_SUCCESS) {
      saved_ = value;
    }
    attribute_calls.clear();
  }
  void TearDown() override {
    if (saved_) {
      SetLightTheme(*saved_);
    } else {
      RemoveThemeValue();
    }
  }
  static void SetLightTheme(DWORD value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, REG_DWORD, &value,
                              sizeof(value)),
              ERROR_SUCCESS);
  }
  static void RemoveThemeValue() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue); }

  ImportHook hook_{"dwmapi.dll", "DwmSetWindowAttribute",
                   reinterpret_cast<void*>(&RecordAttribute)};

 private:
  std::optional<DWORD> saved_;
};

TEST_F(ThemeTest, DarkModeAttributeFollowsAppsUseLightTheme) {
  struct Case {
    std::optional<DWORD> apps_use_light_theme;
    std::optional<BOOL> dark_mode;  // none: the attribute is not touched
  };
  // The registry value says light and the attribute says dark, so 0 gives TRUE and 1 gives FALSE.
  // A missing value must lead to no call at all.
  const Case cases[] = {{0, TRUE}, {1, FALSE}, {std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    if (c.apps_use_light_theme) {
      SetLightTheme(*c.apps_use_light_theme);
    } else {
      RemoveThemeValue();
    }
    attribute_calls.clear();
    CountingWindow window;
    ASSERT_TRUE(window.Create(L"theme", {10, 10}, {826, 532}));
    if (c.dark_mode) {
      ASSERT_EQ(attribute_calls.size(), 1u);
      EXPECT_EQ(attribute_calls[0].window, window.GetHandle());
      EXPECT_EQ(attribute_calls[0].attribute, 20u);
      EXPECT_EQ(attribute_calls[0].value, *c.dark_mode);
    } else {
      EXPECT_TRUE(attribute_calls.empty());
    }
  }
}

TEST_F(ThemeTest, ColorizationChangeReadsThemeAgain) {
  // Starts light so that the TRUE expected at the end can only come from reading the registry
  // again after the message.
  SetLightTheme(1);
  CountingWindow window;
  ASSERT_TRUE(window.Create(L"theme change", {10, 10}, {826, 532}));
  SetLightTheme(0);
  attribute_calls.clear();
  SendMessageW(window.GetHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  ASSERT_EQ(attribute_calls.size(), 1u);
  EXPECT_EQ(attribute_calls[0].attribute, 20u);
  EXPECT_EQ(attribute_calls[0].value, TRUE);
}

}  // namespace
