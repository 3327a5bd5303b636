// Plugin registrars, alone and as the process-wide RegistrarManager keeps
// them, against the stand-in engine.
#include "flutter/registrar_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flutter/engine_project.h"
#include "flutter/flutter_view_controller.h"
#include "flutter/plugin_registrar_windows.h"
#include "stand_in_engine/dart_side.h"

namespace flutter {
namespace {

// A plugin that installs a handler and, on destruction, removes it through
// its registrar's messenger; it records that it went.
class ChannelPlugin : public Plugin {
 public:
  ChannelPlugin(PluginRegistrar* registrar, std::string channel, std::vector<std::string>* log)
      : registrar_(registrar), channel_(std::move(channel)), log_(log) {
    // The handler answers every message at once with an empty reply, which is enough for a test to
    // see that a message got through.
    registrar_->GetMessenger()->SetHandler(
        channel_, [](const uint8_t*, size_t, ByteReply reply) { reply(nullptr, 0); });
  }
  ~ChannelPlugin() override {
    // Reaches the messenger through the raw registrar_ pointer, so the registrar and its messenger
    // must still exist when a plugin is destroyed. Setting a null handler is what clears the
    // registration that the tests look up with CallbackOn.
    registrar_->GetMessenger()->SetHandler(channel_, nullptr);
    log_->push_back("destroyed " + channel_);
  }

 private:
  PluginRegistrar* registrar_;
  std::string channel_;
  std::vector<std::string>* log_;
};

class RegistrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stand_in::ResetDartSide();
    controller_ = std::make_unique<FlutterViewController>(800, 600, EngineProject(L"data"));
  }
  void TearDown() override {
    // Reset here and not left to the member destructors: log_ is declared after controller_ and so
    // would be destroyed first, while plugins that go with the engine still write to it.
    controller_.reset();
    stand_in::ResetDartSide();
  }

  FlutterDesktopPluginRegistrarRef Handle(const std::string& name) {
    return controller_->engine()->GetPluginRegistrar(name);
  }

  std::unique_ptr<FlutterViewController> controller_;
  std::vector<std::string> log_;
};

TEST_F(RegistrarTest, RegistrarDestroysItsPluginsWhileTheirMessengerExists) {
  auto registrar = std::make_unique<PluginRegistrarWindows>(Handle("Alone"));
  registrar->AddPlugin(std::make_unique<ChannelPlugin>(registrar.get(), "one", &log_));
  registrar->AddPlugin(std::make_unique<ChannelPlugin>(registrar.get(), "two", &log_));
  ASSERT_TRUE(stand_in::CallbackOn("one").registered);

  registrar.reset();  // a messenger gone first would be a use after free here

  // Only the count is checked, so the order in which a registrar destroys its plugins is left
  // open.
  EXPECT_EQ(log_.size(), 2u);
  EXPECT_FALSE(stand_in::CallbackOn("one").registered);
  EXPECT_FALSE(stand_in::CallbackOn("two").registered);
  EXPECT_EQ(stand_in::GetCounters().stale_handle_calls, 0);
}

TEST_F(RegistrarTest, RegistrarMessengerDeliversToPluginHandlers) {
  // A local registrar goes at the end of the test body, before TearDown resets the controller, so
  // its plugin removes its handler while the engine is still there.
  PluginRegistrarWindows registrar(Handle("Messaging"));
  EXPECT_NE(registrar.GetView(), nullptr);
  registrar.AddPlugin(std::make_unique<ChannelPlugin>(&registrar, "ping", &log_));

  auto response = stand_in::DeliverMessage("ping", {1});

  ASSERT_NE(response, nullptr);
  EXPECT_TRUE(response->answered());
}

TEST_F(RegistrarTest, ClearPluginsDestroysThemAtOnce) {
  PluginRegistrarWindows registrar(Handle("Clearing"));
  registrar.AddPlugin(std::make_unique<ChannelPlugin>(&registrar, "c", &log_));
  registrar.ClearPlugins();
  // Read while the registrar is still alive, so the entry can only come from ClearPlugins and not
  // from the registrar's destructor.
  EXPECT_EQ(log_, std::vector<std::string>{"destroyed c"});
}

TEST_F(RegistrarTest, SameHandleGivesTheSameRegistrar) {
  RegistrarManager* manager = RegistrarManager::GetInstance();
  FlutterDesktopPluginRegistrarRef handle = Handle("Twice");

  PluginRegistrarWindows* first = manager->GetWindowsRegistrar(handle);
  // This call builds a second registrar for the handle and drops it again; equal pointers show
  // that the first one stayed in the table.
  PluginRegistrarWindows* second = manager->GetWindowsRegistrar(handle);

  EXPECT_EQ(first, second);
  EXPECT_EQ(first->registrar(), handle);
  EXPECT_EQ(manager, RegistrarManager::GetInstance());
}

TEST_F(RegistrarTest, ForgottenHandleGetsAFreshRegistrar) {
  RegistrarManager* manager = RegistrarManager::GetInstance();
  FlutterDesktopPluginRegistrarRef handle = Handle("Forgotten");
  PluginRegistrarWindows* first = manager->GetWindowsRegistrar(handle);
  first->AddPlugin(std::make_unique<ChannelPlugin>(first, "old", &log_));

  // Called directly, as the engine would call it, but the engine keeps running, so the handle can
  // be used again below. From here on `first` dangles.
  RegistrarManager::ForgetRegistrar(handle);
  EXPECT_EQ(log_, std::vector<std::string>{"destroyed old"});

  PluginRegistrarWindows* fresh = manager->GetWindowsRegistrar(handle);
  fresh->AddPlugin(std::make_unique<ChannelPlugin>(fresh, "new", &log_));
  // The addresses of the old and the new registrar are not compared, since the allocator may hand
  // out the same memory again. A working registration is the evidence instead.
  EXPECT_TRUE(stand_in::CallbackOn("new").registered);
  RegistrarManager::ForgetRegistrar(handle);
  EXPECT_EQ(log_, (std::vector<std::string>{"destroyed old", "destroyed new"}));
}

TEST_F(RegistrarTest, ForgettingAnUnknownHandleDoesNothing) {
  FlutterDesktopPluginRegistrarRef handle = Handle("Unknown");
  // GetWindowsRegistrar was not called for this handle, so both calls find no entry and return
  // early.
  RegistrarManager::ForgetRegistrar(handle);
  RegistrarManager::ForgetRegistrar(handle);
  EXPECT_EQ(stand_in::GetCounters().stale_handle_calls, 0);
}

TEST_F(RegistrarTest, EngineShutdownDestroysTheKeptRegistrarsAndTheirPlugins) {
  PluginRegistrarWindows* registrar =
      RegistrarManager::GetInstance()->GetWindowsRegistrar(Handle("Shutdown"));
  registrar->AddPlugin(std::make_unique<ChannelPlugin>(registrar, "s", &log_));

  // Shutting the engine down runs the destruction handler that GetWindowsRegistrar set, which
  // destroys the kept registrar; `registrar` must not be used after this.
  controller_.reset();

  EXPECT_EQ(log_, std::vector<std::string>{"destroyed s"});
}

}  // namespace
}  // namespace flutter
