// Arbitrary bytes on the core plugin's six channels, delivered through the
// stand-in engine to the plugin as the engine would deliver them, while the
// handlers change: the input may remove or replace the handlers of any
// channel, the running one's included, in the middle of the delivery.
//
// Input: byte 0 picks the channel (byte 0 % 6, in the order of kChannels) and
// says how many handler changes follow (byte 0 / 6); then one byte per
// change; the rest is the message. A change byte: bit 0 replaces the
// channel's handler (1) or removes it (0); bits 1-3 name the channel (0 to 5;
// 6 and 7 the running one); bits 4-5 say when, around the plugin's handler on
// the running channel: 0 before it runs, 1 as it replies (before the reply
// goes out), 2 and 3 after it has returned.
//
// The plugin's handlers are installed wrapped in the registrar's messenger:
// each wrapper makes the input's changes at those moments and calls the
// plugin's handler it captured, as a handler of the program that removes or
// replaces handlers would. Replacing installs a fresh wrapper of the plugin's
// handler; every input starts with every channel's handler installed.
//
// Checks: the message gets exactly one reply, whatever the changes, and the
// reply is either empty (only for a message that the plugin's codec cannot
// decode) or an envelope that the Dart side decodes: [result] of the
// operation's kind, or [code, message, details]. After changes, the engine
// has a callback exactly on the channels that have a handler, and an empty
// message on each changed channel goes to the handler installed last and gets
// one reply; on a channel whose handler was removed the engine delivers
// nothing, which is its own business.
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
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/no_destructor.h"
#include "firebase/app/app.h"
#include "firebase_core/core_firebase_options.h"
#include "firebase_core/firebase_app_host_api.h"
#include "firebase_core/firebase_core_host_api.h"
#include "firebase_core/firebase_core_plugin.h"
#include "firebase_core/firebase_core_plugin_c_api.h"
#include "firebase_core/pigeon_codec.h"
#include "flutter/binary_messenger.h"
#include "flutter/encodable_value.h"
#include "flutter/flutter_windows.h"
#include "flutter/registrar_manager.h"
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

// ---- Handlers that change while they run --------------------------------

// When a change is made, around the plugin's handler on the running channel.
enum class Moment { kBeforeHandler, kWhileReplying, kAfterHandler };

struct HandlerChange {
  bool replace;    // or remove
  size_t channel;  // index into kChannels; kChannelCount for the running one
  Moment moment;
};

HandlerChange ReadChange(uint8_t byte) {
  const size_t channel = (byte >> 1) & 7;
  const int moment = (byte >> 4) & 3;
  return {(byte & 1) != 0, channel < kChannelCount ? channel : kChannelCount,
          moment == 0   ? Moment::kBeforeHandler
          : moment == 1 ? Moment::kWhileReplying
                        : Moment::kAfterHandler};
}

// Keeps the byte handlers that the plugin's channel setup installs, so that
// the target can install them wrapped.
class HandlerCollector : public flutter::BinaryMessenger {
 public:
  void Send(const std::string&, const uint8_t*, size_t, flutter::ByteReply) const override {
    FUZZ_CHECK(false, "the plugin sends nothing");
  }
  void SetHandler(const std::string& channel, flutter::ByteHandler handler) override {
    handlers[channel] = std::move(handler);
  }

  std::map<std::string, flutter::ByteHandler> handlers;
};

struct ChannelState {
  flutter::ByteHandler plugin_handler;  // as the plugin's setup made it
  bool installed = false;
  uint64_t generation = 0;  // of the wrapper installed last
  uint64_t ran = 0;         // of the wrapper that handled the last message
};

// The messenger the plugin's handlers live in: the registrar's.
flutter::BinaryMessenger* registrar_messenger = nullptr;
ChannelState channels[kChannelCount];
// The changes of the delivery under way; none outside it.
std::vector<HandlerChange> pending_changes;

void Install(size_t channel);

void Remove(size_t channel) {
  registrar_messenger->SetHandler(kChannels[channel].name, nullptr);
  channels[channel].installed = false;
}

void MakeChanges(Moment moment, size_t running) {
  for (const HandlerChange& change : pending_changes) {
    if (change.moment != moment) continue;
    const size_t channel = change.channel == kChannelCount ? running : change.channel;
    if (change.replace) {
      Install(channel);
    } else {
      Remove(channel);
    }
  }
}

// The plugin's handler of `channel` inside one that makes the pending changes
// around it. The wrapper goes on using what it captured after the changes,
// also when they removed or replaced it.
flutter::ByteHandler Wrapped(size_t channel) {
  ChannelState& state = channels[channel];
  return [channel, generation = ++state.generation, plugin_handler = state.plugin_handler](
             const uint8_t* message, size_t message_size, flutter::ByteReply reply) {
    channels[channel].ran = generation;
    MakeChanges(Moment::kBeforeHandler, channel);
    plugin_handler(message, message_size,
                   [channel, reply = std::move(reply)](const uint8_t* bytes, size_t size) {
                     MakeChanges(Moment::kWhileReplying, channel);
                     reply(bytes, size);
                   });
    MakeChanges(Moment::kAfterHandler, channel);
  };
}

void Install(size_t channel) {
  registrar_messenger->SetHandler(kChannels[channel].name, Wrapped(channel));
  channels[channel].installed = true;
}

// After changes: the engine has a callback exactly where a handler is
// installed, and an empty message on each changed channel reaches the
// handler installed last and gets exactly one reply.
void CheckChangedChannels(const std::vector<HandlerChange>& changes, size_t running) {
  bool changed[kChannelCount] = {};
  for (const HandlerChange& change : changes) {
    changed[change.channel == kChannelCount ? running : change.channel] = true;
  }
  for (size_t channel = 0; channel < kChannelCount; ++channel) {
    const ChannelState& state = channels[channel];
    FUZZ_CHECK(stand_in::CallbackOn(kChannels[channel].name).registered == state.installed,
               "the engine has a callback exactly on the channels with a handler");
    if (!changed[channel]) continue;
    const stand_in::Counters before = stand_in::GetCounters();
    const std::shared_ptr<const stand_in::Response> response =
        stand_in::DeliverMessage(kChannels[channel].name, {});
    if (!state.installed) {
      FUZZ_CHECK(response == nullptr, "nothing is delivered on a channel without a handler");
      continue;
    }
    FUZZ_CHECK(response != nullptr && response->answered(),
               "a message on a changed channel gets a reply");
    FUZZ_CHECK(state.ran == state.generation, "the next message goes to the new handler");
    FUZZ_CHECK(stand_in::GetCounters().responses_sent == before.responses_sent + 1,
               "exactly one reply is sent on a changed channel");
  }
}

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
  FlutterDesktopPluginRegistrarRef registrar =
      FlutterDesktopEngineGetPluginRegistrar(engine, "FirebaseCorePluginCApi");
  FirebaseCorePluginCApiRegisterWithRegistrar(registrar);

  // The plugin's handlers once more, from a plugin object of the target's
  // own (the plugin holds no state), installed wrapped in place of the
  // registered plugin's in the registrar's messenger.
  registrar_messenger =
      flutter::RegistrarManager::GetInstance()->GetWindowsRegistrar(registrar)->GetMessenger();
  static base::NoDestructor<firebase_core_windows::FirebaseCorePlugin> plugin;
  HandlerCollector collector;
  FirebaseCoreHostApi::SetUpChannels(&collector, plugin.get());
  FirebaseAppHostApi::SetUpChannels(&collector, plugin.get());
  for (size_t channel = 0; channel < kChannelCount; ++channel) {
    channels[channel].plugin_handler = collector.handlers.at(kChannels[channel].name);
    Install(channel);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  const size_t running = data[0] % kChannelCount;
  const Channel& channel = kChannels[running];
  const size_t change_count = data[0] / kChannelCount;
  if (size < 1 + change_count) return -1;
  std::vector<HandlerChange> changes;
  for (size_t i = 0; i < change_count; ++i) changes.push_back(ReadChange(data[1 + i]));
  const std::vector<uint8_t> message(data + 1 + change_count, data + size);
  for (size_t index = 0; index < kChannelCount; ++index) {
    if (!channels[index].installed) Install(index);
  }

  // What the plugin's channel will make of the bytes; an empty message
  // arrives as no bytes at all.
  const std::unique_ptr<EncodableValue> decoded =
      firebase_core_windows::PluginCodec().DecodeMessage(message.empty() ? nullptr : message.data(),
                                                         message.size());
  if (channel.result == Result::kResponse && WouldGrowFullRegistry(decoded.get())) return -1;

  const stand_in::Counters before = stand_in::GetCounters();
  std::shared_ptr<const stand_in::Response> response;
  {
    const WorkingDirectory in_scratch(scratch_folder);
    pending_changes = changes;
    response = stand_in::DeliverMessage(channel.name, message);
    FUZZ_CHECK(response != nullptr, "every channel has the plugin's handler");
    // The plugin answers before its handler returns; allow a late reply
    // anyway, so that only a missing one is a finding.
    if (!response->answered()) {
      stand_in::PumpRunLoop();
      response->WaitFor(std::chrono::seconds(5));
    }
    pending_changes.clear();
    FUZZ_CHECK(response->answered(), "every message gets a reply");
    stand_in::PumpRunLoop();
    FUZZ_CHECK(stand_in::GetCounters().responses_sent == before.responses_sent + 1,
               "exactly one reply is sent");
    if (!changes.empty()) CheckChangedChannels(changes, running);
  }
  const stand_in::Counters after = stand_in::GetCounters();
  FUZZ_CHECK(after.duplicate_responses == before.duplicate_responses,
             "no message is answered twice");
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
  const std::unique_ptr<EncodableValue> envelope =
      dart_codec.DecodeMessage(reply.data(), reply.size());
  FUZZ_CHECK(envelope != nullptr, "the Dart side decodes the reply");
  FUZZ_CHECK(*dart_codec.EncodeMessage(*envelope) == reply,
             "the reply is exactly one well-formed value");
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
  FUZZ_CHECK(
      firebase_core_windows::PluginCodec().DecodeMessage(reply.data(), reply.size()) != nullptr,
      "the records in the reply are well-formed");
  return 0;
}
