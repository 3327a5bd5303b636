// Test support: a stand-in engine with one plugin registrar, and delivery of
// real message bytes on a channel with the reply decoded by the plugin's
// codec. Platform (test) thread only.
#ifndef FIREBASE_CORE_CHANNEL_TEST_SUPPORT_H_
#define FIREBASE_CORE_CHANNEL_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firebase_core/pigeon_codec.h"
#include "flutter/encodable_value.h"
#include "flutter/flutter_windows.h"
#include "stand_in_engine/dart_side.h"

namespace firebase_core_windows {

// A running stand-in engine and its registrar for the core plugin. The
// destructor ends the engine, which destroys the registrar and its plugins.
class StandInEngine {
 public:
  StandInEngine() {
    FlutterDesktopEngineProperties properties = {};
    properties.assets_path = L"data\\flutter_assets";
    properties.icu_data_path = L"data\\icudtl.dat";
    properties.aot_library_path = L"data\\app.so";
    properties.dart_entrypoint = "";
    engine_ = FlutterDesktopEngineCreate(&properties);
    registrar_ = FlutterDesktopEngineGetPluginRegistrar(engine_, "FirebaseCorePluginCApi");
  }
  ~StandInEngine() { FlutterDesktopEngineDestroy(engine_); }
  StandInEngine(const StandInEngine&) = delete;
  StandInEngine& operator=(const StandInEngine&) = delete;

  FlutterDesktopPluginRegistrarRef registrar() const { return registrar_; }

 private:
  FlutterDesktopEngineRef engine_ = nullptr;
  FlutterDesktopPluginRegistrarRef registrar_ = nullptr;
};

inline std::vector<uint8_t> EncodeMessage(const flutter::EncodableValue& value) {
  return *PluginCodec().EncodeMessage(value);
}

// What came back for one delivered message.
struct ChannelReply {
  std::vector<uint8_t> bytes;                      // empty for an empty response
  std::unique_ptr<flutter::EncodableValue> value;  // null for an empty response
};

// Delivers `bytes` on `channel` and returns the reply, which the handlers of
// the plugin send before they return; nothing when no handler is installed.
inline std::optional<ChannelReply> Deliver(const std::string& channel,
                                           const std::vector<uint8_t>& bytes) {
  std::shared_ptr<const stand_in::Response> response = stand_in::DeliverMessage(channel, bytes);
  if (!response) return std::nullopt;
  EXPECT_TRUE(response->answered()) << "no reply on " << channel;
  ChannelReply reply;
  reply.bytes = response->bytes();
  if (!reply.bytes.empty()) {
    reply.value = PluginCodec().DecodeMessage(reply.bytes.data(), reply.bytes.size());
  }
  return reply;
}

inline std::optional<ChannelReply> Deliver(const std::string& channel,
                                           const flutter::EncodableValue& message) {
  return Deliver(channel, EncodeMessage(message));
}

// The one value of a success envelope [value].
inline const flutter::EncodableValue& SuccessValue(const ChannelReply& reply) {
  static const flutter::EncodableValue kNothing;
  if (!reply.value) {
    ADD_FAILURE() << "empty reply";
    return kNothing;
  }
  const auto* envelope = std::get_if<flutter::ValueList>(reply.value.get());
  if (envelope == nullptr || envelope->size() != 1) {
    ADD_FAILURE() << "not a success envelope";
    return kNothing;
  }
  return (*envelope)[0];
}

}  // namespace firebase_core_windows

#endif  // FIREBASE_CORE_CHANNEL_TEST_SUPPORT_H_
