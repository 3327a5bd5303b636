// Arbitrary bytes on the core plugin's six channels, delivered through the
// stand-in engine to the plugin as the engine would deliver them. The first
// input byte picks the channel, the rest is the message. Every message must
// get exactly one reply, and the reply is either empty (only for a message
// that the plugin's codec cannot decode) or an envelope that the Dart side
// decodes: [result] of the operation's kind, or [code, message, details].
//
// The plugin creates real apps, which live until the process ends, each with
// a heartbeat worker writing under the scratch data folder. So that the app
// registry stays bounded over millions of inputs, an initializeApp that would
// create an app beyond kMaxApps is skipped; every other message, and every
// message for an app that exists, is delivered.
//
// The configuration file is looked for in the working directory, so each
// delivery runs in the scratch folder, which holds one; the target changes
// back afterwards so that libFuzzer's relative paths keep their meaning. A
// crash during a delivery therefore writes its input into the scratch folder
// unless -artifact_prefix is an absolute path (scripts/fuzz passes one).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "firebase/app/app.h"
#include "firebase_core/core_firebase_options.h"
#include "firebase_core/firebase_app_host_api.h"
#include "firebase_core/firebase_core_host_api.h"
#include "firebase_core/firebase_core_plugin_c_api.h"
#include "firebase_core/pigeon_codec.h"
#include "flutter/encodable_value.h"
#include "flutter/flutter_windows.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_folder.h"
#include "stand_in_engine/dart_side.h"
#include "stand_in_engine/dart_side_serializer.h"

namespace {

using firebase_core_windows::FirebaseAppHostApi;
using firebase_core_windows::FirebaseCoreHostApi;
using flutter::CustomValue;
using flutter::EncodableValue;
using flutter::ValueList;

constexpr size_t kMaxApps = 32;

std::filesystem::path scratch_folder;

// Runs the scope in `folder` as the working directory.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// What a success envelope carries on each channel.
enum class Result { kResponse, kListOfResponses, kOptions, kNull };

struct Channel {
  const char* name;
  Result result;
};

const Channel kChannels[] = {
    {FirebaseCoreHostApi::kInitializeAppChannel, Result::kResponse},
    {FirebaseCoreHostApi::kInitializeCoreChannel, Result::kListOfResponses},
    {FirebaseCoreHostApi::kOptionsFromResourceChannel, Result::kOptions},
    {FirebaseAppHostApi::kSetAutomaticDataCollectionEnabledChannel, Result::kNull},
    {FirebaseAppHostApi::kSetAutomaticResourceManagementEnabledChannel, Result::kNull},
    {FirebaseAppHostApi::kDeleteChannel, Result::kNull},
};
constexpr size_t kChannelCount = sizeof(kChannels) / sizeof(kChannels[0]);

// The configuration file the tests use, so that optionsFromResource succeeds
// and initializeApp completes missing options from it.
const char kConfigurationJson[] = R"({
  "project_info": {"project_number": "424242", "firebase_url": "https://file-project.example",
                   "project_id": "file-project", "storage_bucket": "file-project.bucket"},
  "client": [{"client_info": {"mobilesdk_app_id": "1:424242:desktop:0f",
                              "android_client_info": {"package_name": "com.example.corvane"}},
              "api_key": [{"current_key": "file-api-key"}],
              "services": {"analytics_service": {"analytics_property": {"tracking_id": "UA-42"}}}}]
})";

bool IsRecord(const EncodableValue& value, uint8_t tag) {
  const auto* custom = std::get_if<CustomValue>(&value);
  return custom != nullptr && custom->Holds<stand_in::TaggedRecord>() &&
         custom->Get<stand_in::TaggedRecord>().tag == tag;
}

bool IsSuccessResult(const EncodableValue& value, Result kind) {
  switch (kind) {
    case Result::kResponse:
      return IsRecord(value, stand_in::kResponseTag);
    case Result::kListOfResponses: {
      const auto* list = std::get_if<ValueList>(&value);
      if (list == nullptr) return false;
      for (const EncodableValue& entry : *list) {
        if (!IsRecord(entry, stand_in::kResponseTag)) return false;
      }
      return true;
    }
    case Result::kOptions:
      return IsRecord(value, stand_in::kOptionsTag);
    case Result::kNull:
      return value.IsNull();
  }
  return false;
}

// Whether delivering `message` on initializeApp could add an app to a full
// registry: a new name with options that reach App::Create.
bool WouldGrowFullRegistry(const EncodableValue* message) {
  if (message == nullptr || firebase::App::ListApps().size() < kMaxApps) return false;
  const auto* list = std::get_if<ValueList>(message);
  if (list == nullptr || list->size() < 2) return false;
  const auto* name = std::get_if<std::string>(&(*list)[0]);
  const auto* options = std::get_if<CustomValue>(&(*list)[1]);
  return name != nullptr && options != nullptr &&
         options->Holds<firebase_core_windows::CoreFirebaseOptions>() &&
         firebase::App::FindByName(*name) == nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  scratch_folder = MakeScratchFolder("corvane-host-api-fuzz");
  std::ofstream(scratch_folder / "virore-services-desktop.json") << kConfigurationJson;
  const WorkingDirectory in_scratch(scratch_folder);

  FlutterDesktopEngineProperties properties = {};
  properties.assets_path = L"data\\flutter_assets";
  properties.icu_data_path = L"data\\icudtl.dat";
  properties.aot_library_path = L"data\\app.so";
  properties.dart_entrypoint = "";
  // The engine runs for the whole process, as in the program.
  FlutterDesktopEngineRef engine = FlutterDesktopEngineCreate(&properties);
  FUZZ_CHECK(engine != nullptr, "the stand-in engine starts");
  FirebaseCorePluginCApiRegisterWithRegistrar(
      FlutterDesktopEngineGetPluginRegistrar(engine, "FirebaseCorePluginCApi"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  const Channel& channel = kChannels[data[0] % kChannelCount];
  const std::vector<uint8_t> message(data + 1, data + size);

  // What the plugin's channel will make of the bytes; an empty message
  // arrives as no bytes at all.
  const std::unique_ptr<EncodableValue> decoded = firebase_core_windows::PluginCodec().DecodeMessage(
      message.empty() ? nullptr : message.data(), message.size());
  if (channel.result == Result::kResponse && WouldGrowFullRegistry(decoded.get())) return -1;

  const stand_in::Counters before = stand_in::GetCounters();
  std::shared_ptr<const stand_in::Response> response;
  {
    const WorkingDirectory in_scratch(scratch_folder);
    response = stand_in::DeliverMessage(channel.name, message);
    FUZZ_CHECK(response != nullptr, "every channel has the plugin's handler");
    // The plugin answers before its handler returns; allow a late reply
    // anyway, so that only a missing one is a finding.
    if (!response->answered()) {
      stand_in::PumpRunLoop();
      response->WaitFor(std::chrono::seconds(5));
    }
    FUZZ_CHECK(response->answered(), "every message gets a reply");
    stand_in::PumpRunLoop();
  }
  const stand_in::Counters after = stand_in::GetCounters();
  FUZZ_CHECK(after.responses_sent == before.responses_sent + 1, "exactly one reply is sent");
  FUZZ_CHECK(after.duplicate_responses == before.duplicate_responses, "no message is answered twice");
  FUZZ_CHECK(after.unknown_responses == before.unknown_responses, "replies go to live handles");

  const std::vector<uint8_t> reply = response->bytes();
  if (decoded == nullptr) {
    FUZZ_CHECK(reply.empty(), "an undecodable message gets an empty reply");
    return 0;
  }
  FUZZ_CHECK(!reply.empty(), "a decodable message gets an envelope");

  // The Dart side's view of the reply: the whole reply is one value that it
  // writes back byte for byte, so nothing is cut short or left over.
  const flutter::StandardMessageCodec& dart_codec = stand_in::DartSideCodec();
  const std::unique_ptr<EncodableValue> envelope = dart_codec.DecodeMessage(reply.data(), reply.size());
  FUZZ_CHECK(envelope != nullptr, "the Dart side decodes the reply");
  FUZZ_CHECK(*dart_codec.EncodeMessage(*envelope) == reply, "the reply is exactly one well-formed value");
  const auto* entries = std::get_if<ValueList>(envelope.get());
  FUZZ_CHECK(entries != nullptr, "the reply is an envelope list");
  if (entries->size() == 1) {
    FUZZ_CHECK(IsSuccessResult((*entries)[0], channel.result),
               "a success envelope carries the operation's kind of result");
  } else {
    FUZZ_CHECK(entries->size() == 3, "an envelope has one entry (success) or three (error)");
    FUZZ_CHECK(std::holds_alternative<std::string>((*entries)[0]) &&
                   std::holds_alternative<std::string>((*entries)[1]),
               "an error envelope starts with its code and message");
  }
  // The records in it are ones the plugin's own codec rebuilds.
  FUZZ_CHECK(firebase_core_windows::PluginCodec().DecodeMessage(reply.data(), reply.size()) != nullptr,
             "the records in the reply are well-formed");
  return 0;
}
