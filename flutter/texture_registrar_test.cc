#include "flutter/texture_registrar.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "flutter/engine_project.h"
#include "flutter/flutter_engine.h"
#include "flutter/plugin_registrar.h"
#include "stand_in_engine/dart_side.h"

namespace flutter {
namespace {

class TextureRegistrarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stand_in::ResetDartSide();
    engine_ = std::make_unique<FlutterEngine>(EngineProject(L"data"));
    registrar_ = std::make_unique<PluginRegistrar>(engine_->GetPluginRegistrar("Textures"));
  }
  void TearDown() override {
    registrar_.reset();
    engine_.reset();
    stand_in::ResetDartSide();
  }

  TextureRegistrar& textures() { return *registrar_->GetTextureRegistrar(); }

  // The record as the engine received it, byte by byte.
  static std::array<uint8_t, sizeof(FlutterDesktopTextureInfo)> RecordBytes(
      const FlutterDesktopTextureInfo& info) {
    std::array<uint8_t, sizeof(FlutterDesktopTextureInfo)> bytes;
    // Copying the whole object exposes padding and unused union bytes, which no member access can
    // show.
    std::memcpy(bytes.data(), &info, sizeof(info));
    return bytes;
  }

  static bool AllZero(const uint8_t* begin, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (begin[i] != 0) return false;
    }
    return true;
  }

  std::unique_ptr<FlutterEngine> engine_;
  std::unique_ptr<PluginRegistrar> registrar_;
};

TEST_F(TextureRegistrarTest, PixelBufferSourceRecord) {
  FlutterDesktopPixelBuffer buffer{};
  size_t asked_width = 0;
  size_t asked_height = 0;
  TextureSource source = PixelBufferSource{[&](size_t width, size_t height) {
    asked_width = width;
    asked_height = height;
    return &buffer;
  }};

  int64_t id = textures().RegisterTexture(&source);
  std::optional<FlutterDesktopTextureInfo> info = stand_in::RegisteredTexture(id);

  ASSERT_TRUE(info.has_value());
  auto bytes = RecordBytes(*info);
  EXPECT_EQ(info->type, kFlutterDesktopPixelBufferTexture);
  // Padding between the 4-byte type and the configs, which start at offset 8 for their 8-byte
  // members.
  EXPECT_TRUE(AllZero(&bytes[4], 4));
  // The pixel buffer config fills bytes 8 to 23 with two pointers. The surface config sharing its
  // place is 32 bytes long, so bytes 24 to 39 are unused here and zero only because the whole
  // record was cleared.
  EXPECT_TRUE(AllZero(&bytes[24], 16));
  ASSERT_NE(info->pixel_buffer_config.callback, nullptr);
  EXPECT_EQ(info->pixel_buffer_config.callback(640, 480, info->pixel_buffer_config.user_data),
            &buffer);
  EXPECT_EQ(asked_width, 640u);
  EXPECT_EQ(asked_height, 480u);
}

TEST_F(TextureRegistrarTest, SurfaceSourceRecord) {
  FlutterDesktopGpuSurfaceDescriptor descriptor{};
  // A type other than the default 0, so that the check below shows it was copied from the source.
  TextureSource source = SurfaceSource{7, [&](size_t, size_t) { return &descriptor; }};

  int64_t id = textures().RegisterTexture(&source);
  std::optional<FlutterDesktopTextureInfo> info = stand_in::RegisteredTexture(id);

  ASSERT_TRUE(info.has_value());
  auto bytes = RecordBytes(*info);
  EXPECT_EQ(info->type, kFlutterDesktopGpuSurfaceTexture);
  EXPECT_TRUE(AllZero(&bytes[4], 4));
  // An 8-byte size, a 4-byte type, 4 bytes of padding and two 8-byte pointers: 8 + 4 + 4 + 8 + 8 =
  // 32.
  EXPECT_EQ(info->gpu_surface_config.struct_size, 32u);
  EXPECT_EQ(info->gpu_surface_config.type, 7);
  // The type occupies bytes 16 to 19 and the callback starts at 24, which leaves these four as
  // padding inside the config.
  EXPECT_TRUE(AllZero(&bytes[20], 4));
  ASSERT_NE(info->gpu_surface_config.callback, nullptr);
  EXPECT_EQ(info->gpu_surface_config.callback(1, 1, info->gpu_surface_config.user_data),
            &descriptor);
}

TEST_F(TextureRegistrarTest, SourceWithoutFunctionYieldsNoFrame) {
  // The variant holds its kind but an empty function, so registration succeeds and the missing
  // function shows only when a frame is requested.
  TextureSource source = PixelBufferSource{};
  int64_t id = textures().RegisterTexture(&source);
  std::optional<FlutterDesktopTextureInfo> info = stand_in::RegisteredTexture(id);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->pixel_buffer_config.callback(1, 1, info->pixel_buffer_config.user_data), nullptr);
}

// Converting to a PixelBufferSource throws, so emplacing it leaves the
// variant holding no alternative at all.
struct FailingConversion {
  operator PixelBufferSource() const { throw std::runtime_error("no source"); }
};

TEST_F(TextureRegistrarTest, UnknownSourceIsRefused) {
  TextureSource valueless;
  try {
    // The variant starts with an empty PixelBufferSource; emplace destroys it before the
    // conversion throws, so nothing is left to hold.
    valueless.emplace<PixelBufferSource>(FailingConversion{});
  } catch (const std::runtime_error&) {
  }
  // Without this state the loop below would register an ordinary source instead of testing the
  // refusal.
  ASSERT_TRUE(valueless.valueless_by_exception());

  // The cast gives both list elements the same pointer type, which the deduction of the braced
  // list needs.
  for (TextureSource* source : {static_cast<TextureSource*>(nullptr), &valueless}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(textures().RegisterTexture(source), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Attempting to register unknown texture variant.\n");
  }
}

TEST_F(TextureRegistrarTest, FrameAvailabilityAndUnregistration) {
  TextureSource source = PixelBufferSource{[](size_t, size_t) { return nullptr; }};
  int64_t id = textures().RegisterTexture(&source);
  EXPECT_TRUE(textures().MarkTextureFrameAvailable(id));

  int callbacks = 0;
  // The lambda captures a local by reference, so the run loop must be pumped before the test
  // returns.
  textures().UnregisterTexture(id, [&] { ++callbacks; });
  stand_in::PumpRunLoop();

  EXPECT_EQ(callbacks, 1);
  EXPECT_FALSE(stand_in::RegisteredTexture(id).has_value());
  EXPECT_FALSE(textures().MarkTextureFrameAvailable(id));
}

TEST_F(TextureRegistrarTest, UnregisterWithoutCallbackSucceeds) {
  TextureSource source = PixelBufferSource{[](size_t, size_t) { return nullptr; }};
  int64_t id = textures().RegisterTexture(&source);

  // UnregisterTexture returns true whatever the engine does, so the lookup after pumping is what
  // proves the removal.
  EXPECT_TRUE(textures().UnregisterTexture(id));
  stand_in::PumpRunLoop();

  EXPECT_FALSE(stand_in::RegisteredTexture(id).has_value());
}

}  // namespace
}  // namespace flutter
