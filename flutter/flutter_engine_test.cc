// The engine and view controller wrappers against the stand-in engine.
#include "flutter/flutter_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flutter/engine_project.h"
#include "flutter/flutter_view_controller.h"
#include "stand_in_engine/dart_side.h"

namespace flutter {
namespace {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { stand_in::ResetDartSide(); }
  void TearDown() override { stand_in::ResetDartSide(); }
};

TEST(EngineProjectTest, PathsAreTheFolderJoinedAsItStands) {
  struct Case {
    std::wstring folder;
    std::wstring assets;
  };
  // No separator is merged or dropped: a folder that already ends in a backslash yields two in a
  // row, and an empty folder yields a path that starts with one.
  for (const Case& c :
       {Case{L"data", L"data\\flutter_assets"}, Case{L"C:\\app\\", L"C:\\app\\\\flutter_assets"},
        Case{L"", L"\\flutter_assets"}, Case{L"..\\d\u00e4ta", L"..\\d\u00e4ta\\flutter_assets"}}) {
    EngineProject project(c.folder);
    EXPECT_EQ(project.assets_path(), c.assets);
    EXPECT_EQ(project.icu_data_path(), c.folder + L"\\icudtl.dat");
    EXPECT_EQ(project.aot_library_path(), c.folder + L"\\app.so");
    EXPECT_EQ(project.dart_entrypoint(), "");
    EXPECT_TRUE(project.dart_entrypoint_arguments().empty());
    EXPECT_EQ(project.project_settings(), (std::array<int32_t, 3>{0, 0, 0}));
  }
}

TEST_F(EngineTest, EngineIsCreatedFromTheProject) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  // The empty string in the middle has to survive as an argument of its own, so the second case
  // expects four entries, not three. The last one is UTF-8 with two-byte characters and has to
  // arrive byte for byte.
  for (const Case& c :
       {Case{"no arguments", {}},
        Case{"arguments in order", {"--first", "with blank", "", "\xc3\xa9t\xc3\xa9"}}}) {
    SCOPED_TRACE(c.name);
    EngineProject project(L"data");
    project.set_dart_entrypoint_arguments(c.arguments);
    { FlutterEngine engine(project); }

    // Read after the wrapper is gone: the recorded properties outlive the engine they were given
    // to.
    std::optional<stand_in::EngineProperties> properties = stand_in::LastEngineProperties();
    ASSERT_TRUE(properties.has_value());
    EXPECT_EQ(properties->assets_path, L"data\\flutter_assets");
    EXPECT_EQ(properties->icu_data_path, L"data\\icudtl.dat");
    EXPECT_EQ(properties->aot_library_path, L"data\\app.so");
    EXPECT_EQ(properties->dart_entrypoint, "");
    EXPECT_EQ(properties->dart_entrypoint_arguments, c.arguments);
    for (int32_t setting : properties->project_settings) EXPECT_EQ(setting, 0);
  }
}

TEST_F(EngineTest, OwningWrapperDestroysTheEngineOnce) {
  { FlutterEngine engine{EngineProject(L"data")}; }
  // The inner block has ended the wrapper by now, so its destructor is already counted.
  EXPECT_EQ(stand_in::GetCounters().engine_destroy_calls, 1);
}

TEST_F(EngineTest, RegistrarsComeFromTheRunningEngine) {
  FlutterEngine engine{EngineProject(L"data")};
  // The plugin name selects the registrar: two names on one engine must give two different
  // handles.
  FlutterDesktopPluginRegistrarRef first = engine.GetPluginRegistrar("First");
  FlutterDesktopPluginRegistrarRef second = engine.GetPluginRegistrar("Second");
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(first, second);
}

TEST_F(EngineTest, ViewControllerRunsTheEngineAndEndsItOnce) {
  {
    FlutterViewController controller(800, 600, EngineProject(L"data"));
    ASSERT_NE(controller.engine(), nullptr);
    ASSERT_NE(controller.view(), nullptr);
    EXPECT_NE(controller.view()->GetNativeWindow(), nullptr);
  }
  // Taken after the block so that the controller's destructor is included. The wrapper inside it
  // gave up ownership on construction, which is why its own destructor adds no engine destroy
  // call.
  stand_in::Counters counters = stand_in::GetCounters();
  EXPECT_EQ(counters.controller_destroy_calls, 1);
  EXPECT_EQ(counters.engine_destroy_calls, 0);  // the controller ended it
  EXPECT_EQ(counters.stale_handle_calls, 0);
}

TEST_F(EngineTest, FailedViewControllerHasNoViewAndMakesNoControllerCalls) {
  // Has to be set before the controller is constructed, since creation happens in the constructor.
  stand_in::SetFailViewControllerCreation(true);
  {
    ::testing::internal::CaptureStderr();
    FlutterViewController controller(800, 600, EngineProject(L"data"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Failed to create view controller.\n");
    EXPECT_EQ(controller.view(), nullptr);

    // The window that holds a failed controller still sees its messages.
    controller.ForceRedraw();
    EXPECT_EQ(controller.HandleTopLevelWindowProc(nullptr, 0x0010, 0, 0), std::nullopt);
  }
  stand_in::Counters counters = stand_in::GetCounters();
  EXPECT_EQ(counters.controller_destroy_calls, 0);
  // ForceRedraw was called once above, so a count of 0 shows that the null check stopped it before
  // the C interface.
  EXPECT_EQ(counters.force_redraw_calls, 0);
  EXPECT_EQ(counters.stale_handle_calls, 0);
}

TEST_F(EngineTest, TopLevelMessagesTheEngineConsumesYieldItsResult) {
  constexpr UINT kConsumed = 0x0214;
  stand_in::SetConsumedTopLevelMessage(kConsumed, 77);
  FlutterViewController controller(800, 600, EngineProject(L"data"));

  EXPECT_EQ(controller.HandleTopLevelWindowProc(nullptr, kConsumed, 1, 2),
            std::optional<LRESULT>(77));
  EXPECT_EQ(controller.HandleTopLevelWindowProc(nullptr, kConsumed + 1, 1, 2), std::nullopt);
}

TEST_F(EngineTest, NextFrameCallbackRunsAtMostOnce) {
  FlutterViewController controller(800, 600, EngineProject(L"data"));
  int first = 0;
  int second = 0;
  controller.engine()->SetNextFrameCallback([&] { ++first; });
  controller.engine()->SetNextFrameCallback([&] { ++second; });  // replaces the first

  // Three rounds give a callback that wrongly stayed registered the chance to run again; the
  // expected count for the second one remains 1.
  for (int frame = 0; frame < 3; ++frame) {
    controller.ForceRedraw();
    stand_in::PumpRunLoop();
  }

  // Only a lower bound: the test needs at least one drawn frame and does not fix how many the
  // rounds produce.
  EXPECT_GE(stand_in::GetCounters().frames_drawn, 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(EngineTest, NextFrameCallbackMayAskForTheFollowingFrame) {
  FlutterViewController controller(800, 600, EngineProject(L"data"));
  FlutterEngine* engine = controller.engine();
  int frames = 0;
  // OnNextFrame has emptied the stored callback before this lambda runs, so the one set inside is
  // kept for the next frame. The first run brings frames to 1, the inner callback to 2, and the
  // remaining rounds find nothing to run.
  engine->SetNextFrameCallback([&] {
    ++frames;
    engine->SetNextFrameCallback([&] { ++frames; });
  });

  for (int frame = 0; frame < 4; ++frame) {
    controller.ForceRedraw();
    stand_in::PumpRunLoop();
  }

  EXPECT_EQ(frames, 2);
}

TEST_F(EngineTest, ReloadingFontsReachesTheEngine) {
  FlutterViewController controller(800, 600, EngineProject(L"data"));
  // The wrapper no longer owns the engine here, yet its kept handle still has to reach it.
  controller.engine()->ReloadSystemFonts();
  EXPECT_EQ(stand_in::GetCounters().reload_system_fonts_calls, 1);
}

}  // namespace
}  // namespace flutter
