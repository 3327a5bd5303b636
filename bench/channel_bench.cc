// One initializeCore request through the whole channel path, and its parts
// measured alone, with 1, 10 and 100 apps:
//   initializeCore/round_trip/N     message bytes delivered by the stand-in
//                                   engine to the plugin's registered channel:
//                                   decode, dispatch to the handler, the app
//                                   listing, the reply built and encoded, the
//                                   response back to the engine
//   initializeCore/decode_request   decoding the request (a null) with the
//                                   plugin's codec
//   initializeCore/build_reply/N    what the plugin builds: the app listing, a
//                                   response record per app, the envelope,
//                                   destroyed again
//   initializeCore/build_and_encode_reply/N  the same and encoding it
//   initializeCore/encode_reply/N   encoding a reply built beforehand
//   initializeCore/messenger/N      the messenger alone: the same delivery to
//                                   a byte handler that answers with a copy of
//                                   the reply's bytes, no codec and no plugin
// What the round trip spends beyond decode, build_and_encode_reply and
// messenger is the dispatch: the typed channel, the host API handler and the
// result function objects.
//
// What recording the session (flutter/session_recorder.h) costs, into a file
// on disk, with each iteration making one request with recording off and one
// with it on, each timed on its own, so that both see the same machine:
//   initializeCore/recording/1   a 1-app initializeCore round trip
//   initializeApp/recording      an initializeApp request creating a new app
// Counters: off_ns and on_ns per request, and on_over_off, their ratio.
//   initializeApp/recorder_only  what the recorder itself does for one such
//                                request and its reply (both entries written)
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
#include "flutter/binary_messenger_impl.h"
#include "flutter/flutter_windows.h"
#include "flutter/session_recorder.h"
#include "flutter/session_recorder_internal.h"
#include "stand_in_engine/dart_side.h"
#include "stand_in_engine/dart_side_serializer.h"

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
  const bool created = existing < count;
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
  // Let new apps' heartbeat file work finish before measuring.
  if (created) std::this_thread::sleep_for(std::chrono::milliseconds(200));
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

// The reply of initializeCore as the plugin and its channel build it.
flutter::EncodableValue BuildReply() {
  const std::vector<firebase::App*> apps = firebase::App::ListApps();
  flutter::ValueList responses;
  responses.reserve(apps.size());
  for (const firebase::App* app : apps) {
    responses.emplace_back(flutter::CustomValue(firebase_core_windows::MakeResponse(*app)));
  }
  return firebase_core_windows::SuccessEnvelope(std::move(responses));
}

void ReportReply(benchmark::State& state, size_t reply_bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply_bytes));
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
}

void DecodeRequest(benchmark::State& state) {
  const std::vector<uint8_t> request = {0x00};
  const auto& codec = firebase_core_windows::PluginCodec();
  for (auto _ : state) {
    std::unique_ptr<flutter::EncodableValue> decoded =
        codec.DecodeMessage(request.data(), request.size());
    benchmark::DoNotOptimize(decoded.get());
  }
}

void BuildReplyOnly(benchmark::State& state) {
  if (!EnsureApps(static_cast<size_t>(state.range(0)))) {
    state.SkipWithError("more apps than asked for: run the cases in increasing order");
    return;
  }
  for (auto _ : state) {
    flutter::EncodableValue reply = BuildReply();
    benchmark::DoNotOptimize(&reply);
  }
}

void BuildAndEncodeReply(benchmark::State& state) {
  if (!EnsureApps(static_cast<size_t>(state.range(0)))) {
    state.SkipWithError("more apps than asked for: run the cases in increasing order");
    return;
  }
  const auto& codec = firebase_core_windows::PluginCodec();
  size_t reply_bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<std::vector<uint8_t>> bytes = codec.EncodeMessage(BuildReply());
    reply_bytes = bytes->size();
    benchmark::DoNotOptimize(bytes->data());
  }
  ReportReply(state, reply_bytes);
}

void EncodeReply(benchmark::State& state) {
  if (!EnsureApps(static_cast<size_t>(state.range(0)))) {
    state.SkipWithError("more apps than asked for: run the cases in increasing order");
    return;
  }
  const flutter::EncodableValue reply = BuildReply();
  const auto& codec = firebase_core_windows::PluginCodec();
  size_t reply_bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<std::vector<uint8_t>> bytes = codec.EncodeMessage(reply);
    reply_bytes = bytes->size();
    benchmark::DoNotOptimize(bytes->data());
  }
  ReportReply(state, reply_bytes);
}

// One request delivered to the plugin, answered before the delivery returns;
// its time in nanoseconds, or a negative number when it was not answered.
double TimedRequest(const char* channel, const std::vector<uint8_t>& request) {
  const auto start = std::chrono::steady_clock::now();
  std::shared_ptr<const stand_in::Response> response = stand_in::DeliverMessage(channel, request);
  const auto end = std::chrono::steady_clock::now();
  if (response == nullptr || !response->answered()) return -1;
  return std::chrono::duration<double, std::nano>(end - start).count();
}

// Runs `request(i)` on `channel` twice per iteration, with recording off and
// on (in turn first), and reports both times and their ratio. After each
// request it lets the work that the request left behind run for `settle`,
// outside the timed part.
template <typename Request>
void CompareRecording(benchmark::State& state, const char* channel, Request request,
                      std::chrono::milliseconds settle = std::chrono::milliseconds(0)) {
  const std::string file = std::string(g_folder) + "/bench.recording";
  auto recorder = std::make_shared<flutter::SessionRecorder>(file);
  double off_ns = 0;
  double on_ns = 0;
  int64_t i = 0;
  for (auto _ : state) {
    for (bool on : {i % 2 == 0, i % 2 != 0}) {
      const std::vector<uint8_t> bytes = request(2 * i + (on ? 1 : 0));
      flutter::internal::TEST_SetProcessSessionRecorder(on ? recorder : nullptr);
      const double ns = TimedRequest(channel, bytes);
      if (ns < 0) {
        flutter::internal::TEST_SetProcessSessionRecorder(nullptr);
        state.SkipWithError("a request was not answered");
        return;
      }
      (on ? on_ns : off_ns) += ns;
      if (settle.count() > 0) std::this_thread::sleep_for(settle);
    }
    ++i;
  }
  flutter::internal::TEST_SetProcessSessionRecorder(nullptr);
  if (recorder->messages_numbered() != static_cast<uint64_t>(i)) {
    state.SkipWithError("the recorder did not record every request");
  }
  state.counters["off_ns"] = off_ns / static_cast<double>(i);
  state.counters["on_ns"] = on_ns / static_cast<double>(i);
  state.counters["on_over_off"] = on_ns / off_ns;
}

void InitializeCoreRecording(benchmark::State& state) {
  if (!EnsureApps(1)) {
    state.SkipWithError("more apps than asked for: run the cases in increasing order");
    return;
  }
  const std::vector<uint8_t> request = {0x00};
  CompareRecording(state, FirebaseCoreHostApi::kInitializeCoreChannel,
                   [&request](int64_t) { return request; });
}

// An initializeApp request for a new app, with the options of a typical
// desktop app.
std::vector<uint8_t> InitializeAppRequest(const std::string& app_name) {
  flutter::ValueList options = {"AIzaSyD-1234567890abcdefghijklmnopqrstu",
                                "1:123456789012:desktop:recorded",
                                "123456789012",
                                "corvane-bench",
                                flutter::EncodableValue(),
                                "https://corvane-bench.example.invalid",
                                "corvane-bench.bucket"};
  options.resize(14);
  flutter::ValueList request = {app_name, flutter::CustomValue(stand_in::TaggedRecord{
                                              stand_in::kOptionsTag, std::move(options)})};
  return *stand_in::DartSideCodec().EncodeMessage(flutter::EncodableValue(std::move(request)));
}

// A request for a new app each time (apps are never destroyed, so the count
// of iterations is fixed). Each new app writes its heartbeat store on a
// thread of its own and flushes it to the disk; that work is let finish
// before the next request, or it would stand in either side's time at random.
void InitializeAppRecording(benchmark::State& state) {
  Engine();
  CompareRecording(
      state, FirebaseCoreHostApi::kInitializeAppChannel,
      [](int64_t n) { return InitializeAppRequest("recorded-app-" + std::to_string(n)); },
      std::chrono::milliseconds(10));
}

// The recorder alone, writing the entries of one initializeApp request and
// the reply it had, as the messenger calls it.
void InitializeAppRecorderOnly(benchmark::State& state) {
  Engine();
  // Made once: the case runs several times, and the app only once.
  static const std::vector<uint8_t> request = InitializeAppRequest("recorder-only-app");
  static const std::shared_ptr<const stand_in::Response> response =
      stand_in::DeliverMessage(FirebaseCoreHostApi::kInitializeAppChannel, request);
  if (response == nullptr || !response->answered()) {
    state.SkipWithError("initializeApp was not answered");
    return;
  }
  const std::vector<uint8_t> reply = response->bytes();
  flutter::SessionRecorder recorder(std::string(g_folder) + "/recorder-only.recording");
  for (auto _ : state) {
    uint64_t number = recorder.RecordMessage(FirebaseCoreHostApi::kInitializeAppChannel,
                                             request.data(), request.size());
    recorder.RecordReply(number, number, reply.data(), reply.size());
  }
  if (recorder.messages_numbered() == 0) state.SkipWithError("nothing was recorded");
  state.counters["entry_bytes"] = static_cast<double>(request.size() + reply.size());
}

void MessengerOnly(benchmark::State& state) {
  if (!EnsureApps(static_cast<size_t>(state.range(0)))) {
    state.SkipWithError("more apps than asked for: run the cases in increasing order");
    return;
  }
  // A channel of the benchmark's own on the engine's messenger, answering
  // every message with the bytes of the current reply.
  static const char kChannel[] = "corvane.bench.messenger";
  static flutter::BinaryMessengerImpl messenger(FlutterDesktopEngineGetMessenger(Engine()));
  const std::vector<uint8_t> reply =
      *firebase_core_windows::PluginCodec().EncodeMessage(BuildReply());
  messenger.SetHandler(kChannel, [&reply](const uint8_t*, size_t, flutter::ByteReply answer) {
    answer(reply.data(), reply.size());
  });
  const std::vector<uint8_t> request = {0x00};
  for (auto _ : state) {
    std::shared_ptr<const stand_in::Response> response =
        stand_in::DeliverMessage(kChannel, request);
    if (response == nullptr || !response->answered()) {
      state.SkipWithError("the messenger's channel was not answered");
      break;
    }
    benchmark::DoNotOptimize(response->bytes().size());
  }
  messenger.SetHandler(kChannel, nullptr);
  ReportReply(state, reply.size());
}

// Per app count, each part beside the round trip, so each sees the same
// registry; the counts only grow (apps are never destroyed).
BENCHMARK(DecodeRequest)->Name("initializeCore/decode_request");
BENCHMARK(RoundTrip)->Name("initializeCore/round_trip")->Arg(1);
BENCHMARK(BuildReplyOnly)->Name("initializeCore/build_reply")->Arg(1);
BENCHMARK(BuildAndEncodeReply)->Name("initializeCore/build_and_encode_reply")->Arg(1);
BENCHMARK(EncodeReply)->Name("initializeCore/encode_reply")->Arg(1);
BENCHMARK(MessengerOnly)->Name("initializeCore/messenger")->Arg(1);
BENCHMARK(InitializeCoreRecording)->Name("initializeCore/recording")->Arg(1);
BENCHMARK(RoundTrip)->Name("initializeCore/round_trip")->Arg(10);
BENCHMARK(BuildReplyOnly)->Name("initializeCore/build_reply")->Arg(10);
BENCHMARK(BuildAndEncodeReply)->Name("initializeCore/build_and_encode_reply")->Arg(10);
BENCHMARK(EncodeReply)->Name("initializeCore/encode_reply")->Arg(10);
BENCHMARK(MessengerOnly)->Name("initializeCore/messenger")->Arg(10);
BENCHMARK(RoundTrip)->Name("initializeCore/round_trip")->Arg(100);
BENCHMARK(BuildReplyOnly)->Name("initializeCore/build_reply")->Arg(100);
BENCHMARK(BuildAndEncodeReply)->Name("initializeCore/build_and_encode_reply")->Arg(100);
BENCHMARK(EncodeReply)->Name("initializeCore/encode_reply")->Arg(100);
BENCHMARK(MessengerOnly)->Name("initializeCore/messenger")->Arg(100);
// Last: it adds apps.
BENCHMARK(InitializeAppRecording)->Name("initializeApp/recording")->Iterations(100);
BENCHMARK(InitializeAppRecorderOnly)->Name("initializeApp/recorder_only");

}  // namespace
