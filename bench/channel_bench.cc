// One initializeCore request through the whole channel path, beside the codec
// alone producing the same reply, with 1, 10 and 100 apps:
//   initializeCore/round_trip/N  message bytes delivered by the stand-in
//                                engine to the plugin's registered channel:
//                                decode, handler, app listing, reply encoding,
//                                response back to the engine
//   initializeCore/encode_reply/N  encoding the same reply value only
// The difference is what the channel layer and the plugin add to the codec.
//
// Native only: the app core writes each app's heartbeat file, so the
// benchmark points the data folder (XDG_DATA_HOME) and the working directory
// at a fresh temporary folder before it creates any app, and removes the
// folder at exit.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "firebase/app/app.h"
#include "firebase/app/app_options.h"
#include "firebase_core/core_initialize_response.h"
#include "firebase_core/firebase_core_host_api.h"
#include "firebase_core/firebase_core_plugin_c_api.h"
#include "firebase_core/option_mapping.h"
#include "firebase_core/pigeon_codec.h"
#include "firebase_core/reply_envelope.h"
#include "flutter/flutter_windows.h"
#include "stand_in_engine/dart_side.h"

namespace {

using firebase_core_windows::FirebaseCoreHostApi;

// The temporary folder of the run, removed at exit with the heartbeat files.
char g_folder[] = "/tmp/corvane-channel-bench-XXXXXX";

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

// The stand-in engine with the plugin registered, for the whole run.
FlutterDesktopEngineRef Engine() {
  static FlutterDesktopEngineRef engine = [] {
    if (mkdtemp(g_folder) == nullptr) {
      std::perror("channel_bench: temporary folder");
      std::exit(1);
    }
    std::atexit(RemoveFolder);
    if (setenv("XDG_DATA_HOME", g_folder, 1) != 0 || chdir(g_folder) != 0) {
      std::perror("channel_bench: temporary folder");
      std::exit(1);
    }
    FlutterDesktopEngineProperties properties = {};
    properties.assets_path = L"data/flutter_assets";
    properties.icu_data_path = L"data/icudtl.dat";
    properties.aot_library_path = L"data/app.so";
    properties.dart_entrypoint = "";
    FlutterDesktopEngineRef created = FlutterDesktopEngineCreate(&properties);
    FirebaseCorePluginCApiRegisterWithRegistrar(
        FlutterDesktopEngineGetPluginRegistrar(created, "FirebaseCorePluginCApi"));
    return created;
  }();
  return engine;
}

// Tops the registry up to `count` apps. Apps are never destroyed, so the
// cases must run with growing counts; false when there are more already.
bool EnsureApps(size_t count) {
  Engine();
  size_t existing = firebase::App::ListApps().size();
  if (existing > count) return false;
  for (; existing < count; ++existing) {
    firebase::AppOptions options;
    options.set_api_key("AIzaSyD-1234567890abcdefghijklmnopqrstu");
    options.set_app_id("1:123456789012:desktop:" + std::to_string(existing));
    options.set_messaging_sender_id("123456789012");
    options.set_project_id("corvane-bench");
    options.set_storage_bucket("corvane-bench.bucket");
    char name[32];
    std::snprintf(name, sizeof(name), "bench-app-%03zu", existing);
    firebase::App::Create(options, name);
  }
  // Let the new apps' heartbeat file work finish before measuring.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return true;
}

void RoundTrip(benchmark::State& state) {
  const size_t apps = static_cast<size_t>(state.range(0));
  if (!EnsureApps(apps)) {
    state.SkipWithError("more apps than asked for: run the cases in increasing order");
    return;
  }
  const std::vector<uint8_t> request = {0x00};  // null: initializeCore ignores its message
  size_t reply_bytes = 0;
  for (auto _ : state) {
    std::shared_ptr<const stand_in::Response> response =
        stand_in::DeliverMessage(FirebaseCoreHostApi::kInitializeCoreChannel, request);
    // The plugin answers before the delivery returns; anything else is a
    // broken channel, not a figure.
    if (response == nullptr || !response->answered()) {
      state.SkipWithError("initializeCore was not answered");
      return;
    }
    reply_bytes = response->bytes().size();
    benchmark::DoNotOptimize(reply_bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply_bytes));
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
}

void EncodeReply(benchmark::State& state) {
  const size_t apps = static_cast<size_t>(state.range(0));
  if (!EnsureApps(apps)) {
    state.SkipWithError("more apps than asked for: run the cases in increasing order");
    return;
  }
  flutter::ValueList responses;
  for (const firebase::App* app : firebase::App::ListApps()) {
    responses.emplace_back(flutter::CustomValue(firebase_core_windows::MakeResponse(*app)));
  }
  const flutter::EncodableValue reply = firebase_core_windows::SuccessEnvelope(responses);
  const auto& codec = firebase_core_windows::PluginCodec();
  size_t reply_bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<std::vector<uint8_t>> bytes = codec.EncodeMessage(reply);
    reply_bytes = bytes->size();
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply_bytes));
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
}

// Interleaved per app count, so each pair sees the same registry.
BENCHMARK(RoundTrip)->Name("initializeCore/round_trip")->Arg(1);
BENCHMARK(EncodeReply)->Name("initializeCore/encode_reply")->Arg(1);
BENCHMARK(RoundTrip)->Name("initializeCore/round_trip")->Arg(10);
BENCHMARK(EncodeReply)->Name("initializeCore/encode_reply")->Arg(10);
BENCHMARK(RoundTrip)->Name("initializeCore/round_trip")->Arg(100);
BENCHMARK(EncodeReply)->Name("initializeCore/encode_reply")->Arg(100);

}  // namespace
