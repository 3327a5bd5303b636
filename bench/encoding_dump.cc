// encoding_dump OUTPUT CORPUS_DIR: writes the encodings of a fixed set of
// values to OUTPUT, one line each ("<what> <hex>"), so that two versions of
// the encoders can be compared byte for byte: scripts/compare-encoders builds
// this file against an older tree and against this one, runs both and
// compares the two outputs. It therefore uses only interfaces that both have.
//
// The values: the fuzz corpus (each input decoded with the standard codec,
// and with the plugin's codec, the host API inputs without their channel
// byte), the wire-format examples, generated values of every kind, generated
// values holding the plugin's records, and the replies of the plugin's six
// channels to the host API corpus and to generated requests. Each value is
// written three ways: by the codec (EncodeMessage); by the serializer into
// the codec's buffer writer over a vector that already holds 1 to 7 bytes,
// so that padding counts from another start; and by the serializer into a
// writer of another kind. Not part of the product.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "firebase_core/core_firebase_options.h"
#include "firebase_core/core_initialize_response.h"
#include "firebase_core/firebase_app_host_api.h"
#include "firebase_core/firebase_core_host_api.h"
#include "firebase_core/firebase_core_plugin_c_api.h"
#include "firebase_core/pigeon_codec.h"
#include "firebase_core/testing/generated_records.h"
#include "flutter/encodable_value.h"
#include "flutter/flutter_windows.h"
#include "flutter/standard_codec_serializer.h"
#include "flutter/standard_message_codec.h"
#include "flutter/testing/generated_values.h"
#include "flutter/testing/vector_writer.h"
#include "stand_in_engine/dart_side.h"

namespace {

using firebase_core_windows::CoreFirebaseOptions;
using firebase_core_windows::CoreInitializeResponse;
using firebase_core_windows::codec_testing::MakeRecord;
using flutter::CustomValue;
using flutter::EncodableValue;
using flutter::ValueList;
using flutter::ValueMap;
using flutter::codec_testing::ValueGenerator;
using flutter::codec_testing::VectorWriter;
using Bytes = std::vector<uint8_t>;

// Appends the bytes of `object` in hex.
template <typename T>
void AppendHex(const T& object, std::string* text) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const uint8_t*>(&object);
  for (size_t i = 0; i < sizeof(T); ++i) {
    *text += kDigits[bytes[i] >> 4];
    *text += kDigits[bytes[i] & 15];
  }
}

// A notation of `value` that depends on no encoder: its alternative's index,
// then its content (numbers as their bits, strings and arrays element by
// element, lists and maps recursively). Records show only that they are one.
void Describe(const EncodableValue& value, std::string* text) {
  *text += std::to_string(value.index());
  std::visit(
      [text](const auto& content) {
        using T = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<T, ValueList>) {
          *text += '[';
          for (const EncodableValue& item : content) {
            Describe(item, text);
            *text += ',';
          }
          *text += ']';
        } else if constexpr (std::is_same_v<T, ValueMap>) {
          *text += '{';
          for (const auto& [key, item] : content) {
            Describe(key, text);
            *text += '=';
            Describe(item, text);
            *text += ',';
          }
          *text += '}';
        } else if constexpr (std::is_same_v<T, std::string>) {
          *text += ':';
          for (char c : content) AppendHex(c, text);
        } else if constexpr (std::is_arithmetic_v<T>) {
          *text += ':';
          AppendHex(content, text);
        } else if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, CustomValue>) {
        } else {  // the typed arrays
          *text += ':';
          for (const auto& element : content) AppendHex(element, text);
        }
      },
      static_cast<const flutter::internal::EncodableVariant&>(value));
}

class Dump {
 public:
  explicit Dump(const char* path) : out_(path, std::ios::binary) {}
  bool ok() const { return out_.good(); }
  size_t lines() const { return lines_; }

  void Line(const std::string& what, const Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 15];
    }
    out_ << what << ' ' << (hex.empty() ? "-" : hex) << '\n';
    ++lines_;
  }

  // What a decoder made of an input, written without the encoder: inputs
  // that two trees decode differently are left out of the comparison of
  // their encodings.
  void Decoded(const std::string& what, const EncodableValue& value) {
    std::string text;
    Describe(value, &text);
    out_ << what << "/decoded " << text << '\n';
    ++lines_;
  }

  // The three ways of writing `value` with `serializer` (and its codec).
  void Value(const std::string& what, const EncodableValue& value,
             const flutter::StandardCodecSerializer& serializer) {
    const auto& codec = flutter::StandardMessageCodec::GetInstance(&serializer);
    Line(what + "/codec", *codec.EncodeMessage(value));
    for (size_t prefix = 1; prefix < 8; ++prefix) {
      Bytes bytes(prefix, 0xEE);
      flutter::ByteBufferStreamWriter writer(&bytes);
      serializer.WriteValue(value, &writer);
      Line(what + "/buffer+" + std::to_string(prefix), bytes);
    }
    VectorWriter other;
    serializer.WriteValue(value, &other);
    Line(what + "/other", other.bytes);
  }

 private:
  std::ofstream out_;
  size_t lines_ = 0;
};

const flutter::StandardCodecSerializer& Standard() {
  return flutter::StandardCodecSerializer::GetInstance();
}
const flutter::StandardCodecSerializer& Plugin() {
  return firebase_core_windows::PigeonInternalCodecSerializer::GetInstance();
}

std::vector<std::filesystem::path> Files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

Bytes ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Hex(const std::string& text) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Decodes `message` with the serializer's codec and dumps what it makes.
void DecodedValue(Dump& dump, const std::string& what, const Bytes& message,
                  const flutter::StandardCodecSerializer& serializer) {
  static const uint8_t kNoBytes[1] = {};
  const auto& codec = flutter::StandardMessageCodec::GetInstance(&serializer);
  std::unique_ptr<EncodableValue> value =
      codec.DecodeMessage(message.empty() ? kNoBytes : message.data(), message.size());
  if (value == nullptr) {
    dump.Line(what + "/undecodable", {});
    return;
  }
  dump.Decoded(what, *value);
  dump.Value(what, *value, serializer);
}

// The wire format's examples, as messages.
const char* const kVectors[] = {
    "00",
    "01",
    "02",
    "0305000000",
    "04ffffffffffffffff",
    "0600000000000000000000000000f03f",
    "0c01060000000000000000000000f03f",
    "0703616263",
    "0700",
    "0c02010307000000",
    "0d0107016100",
    "0d020701610207016201",
    "08020102",
    "0901000001000000",
    "0a01000000000000ffffffffffffffff",
    "0b01000000000000000000000000f03f",
    "0e0100000000803f",
    "0c0201090100000002000000",
    "0800",
    "09000000",
    "0a00000000000000",
    "0b00000000000000",
    "0e000000",
    "0c020b0000000000000001",
    "05023432",
    "0d020701610107016102",
    "810c0e07016b07016107017307017000000000000000000000",
    "820c0407016e810c0e07016b07016107017307017000000000000000000000000d00",
};

void Corpus(Dump& dump, const std::filesystem::path& corpus) {
  for (const auto& file : Files(corpus / "standard_codec")) {
    DecodedValue(dump, "corpus/standard/" + file.filename().string(), ReadFile(file), Standard());
  }
  for (const auto& file : Files(corpus / "plugin_codec")) {
    DecodedValue(dump, "corpus/plugin/" + file.filename().string(), ReadFile(file), Plugin());
  }
  for (const auto& file : Files(corpus / "host_api_channels")) {
    Bytes message = ReadFile(file);
    if (!message.empty()) message.erase(message.begin());
    DecodedValue(dump, "corpus/host_api/" + file.filename().string(), message, Plugin());
  }
  for (const char* vector : kVectors) {
    DecodedValue(dump, std::string("vector/") + vector, Hex(vector), Standard());
    DecodedValue(dump, std::string("vector-plugin/") + vector, Hex(vector), Plugin());
  }
}

void Generated(Dump& dump, size_t count) {
  ValueGenerator standard(1);
  for (size_t i = 0; i < count; ++i) {
    dump.Value("generated/" + std::to_string(i), standard.Value(3), Standard());
  }
  ValueGenerator with_records(2, MakeRecord);
  for (size_t i = 0; i < count; ++i) {
    dump.Value("generated-records/" + std::to_string(i), with_records.Value(3), Plugin());
  }
}

// ---- Channel replies ----

const char kConfigurationJson[] = R"({
  "project_info": {"project_number": "424242", "firebase_url": "https://file-project.example",
                   "project_id": "file-project", "storage_bucket": "file-project.bucket"},
  "client": [{"client_info": {"mobilesdk_app_id": "1:424242:desktop:0f",
                              "android_client_info": {"package_name": "com.example.corvane"}},
              "api_key": [{"current_key": "file-api-key"}]}]
})";

const char* const kChannels[] = {
    firebase_core_windows::FirebaseCoreHostApi::kInitializeAppChannel,
    firebase_core_windows::FirebaseCoreHostApi::kInitializeCoreChannel,
    firebase_core_windows::FirebaseCoreHostApi::kOptionsFromResourceChannel,
    firebase_core_windows::FirebaseAppHostApi::kSetAutomaticDataCollectionEnabledChannel,
    firebase_core_windows::FirebaseAppHostApi::kSetAutomaticResourceManagementEnabledChannel,
    firebase_core_windows::FirebaseAppHostApi::kDeleteChannel,
};

void Reply(Dump& dump, const std::string& what, size_t channel, const Bytes& message) {
  std::shared_ptr<const stand_in::Response> response =
      stand_in::DeliverMessage(kChannels[channel % 6], message);
  if (response == nullptr || !response->answered()) {
    dump.Line(what + "/no-reply", {});
    return;
  }
  dump.Line(what, response->bytes());
}

// A request of the given channel: mostly well formed, sometimes not. (Each
// draw is its own statement: the order of argument evaluation is not fixed.)
EncodableValue MakeRequest(ValueGenerator& generator, size_t channel) {
  ValueList arguments;
  const std::string name = "app-" + std::to_string(generator.Below(12));
  if (!generator.OneIn(10)) {
    const bool null_name = generator.OneIn(10);
    arguments.emplace_back(null_name ? EncodableValue() : EncodableValue(name));
  }
  if (channel == 0) {
    const bool no_key = generator.OneIn(4);
    const bool no_app_id = generator.OneIn(4);
    const bool no_project = generator.OneIn(4);
    CoreFirebaseOptions options(no_key ? "" : "key", no_app_id ? "" : "1:1:desktop:1", "sender",
                                no_project ? "" : "project");
    if (generator.OneIn(2)) options.setDatabaseUrl(generator.Text());
    if (generator.OneIn(2)) options.setStorageBucket(generator.Text());
    if (generator.OneIn(2)) options.setTrackingId(generator.Text());
    if (!generator.OneIn(10)) arguments.emplace_back(CustomValue(options));
  } else if (channel == 3 || channel == 4) {
    if (!generator.OneIn(10)) {
      const bool null_flag = generator.OneIn(8);
      const bool flag = generator.OneIn(2);
      arguments.emplace_back(null_flag ? EncodableValue() : EncodableValue(flag));
    }
  }
  if (generator.OneIn(10)) return generator.Value(1);
  return EncodableValue(arguments);
}

void Channels(Dump& dump, const std::filesystem::path& corpus, size_t count) {
  char pattern[] = "/tmp/encoding-dump-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("encoding_dump: temporary folder");
    std::exit(1);
  }
  const std::filesystem::path folder = pattern;
  for (const char* sub : {"data", "with-file", "without-file"}) {
    std::filesystem::create_directories(folder / sub);
  }
  std::ofstream(folder / "with-file" / "virore-services-desktop.json") << kConfigurationJson;
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);

  FlutterDesktopEngineProperties properties = {};
  properties.assets_path = L"data\\flutter_assets";
  properties.icu_data_path = L"data\\icudtl.dat";
  properties.aot_library_path = L"data\\app.so";
  properties.dart_entrypoint = "";
  FlutterDesktopEngineRef engine = FlutterDesktopEngineCreate(&properties);
  FirebaseCorePluginCApiRegisterWithRegistrar(
      FlutterDesktopEngineGetPluginRegistrar(engine, "FirebaseCorePluginCApi"));

  // Half of the requests find a configuration file, half do not.
  std::filesystem::current_path(folder / "with-file");
  for (const auto& file : Files(corpus / "host_api_channels")) {
    const Bytes input = ReadFile(file);
    if (input.empty()) continue;
    Reply(dump, "reply/corpus/" + file.filename().string(), input[0],
          Bytes(input.begin() + 1, input.end()));
  }
  ValueGenerator generator(3, MakeRecord);
  for (size_t i = 0; i < count; ++i) {
    std::filesystem::current_path(folder / (i % 2 == 0 ? "with-file" : "without-file"));
    const size_t channel = generator.Below(6);
    const EncodableValue request = MakeRequest(generator, channel);
    Reply(dump, "reply/generated/" + std::to_string(i), channel,
          *firebase_core_windows::PluginCodec().EncodeMessage(request));
  }
  std::filesystem::current_path(folder);
  stand_in::PumpRunLoop();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: encoding_dump OUTPUT CORPUS_DIR\n");
    return 2;
  }
  Dump dump(argv[1]);
  const std::filesystem::path corpus = std::filesystem::absolute(argv[2]);
  Corpus(dump, corpus);
  Generated(dump, 1500);
  Channels(dump, corpus, 1500);
  if (!dump.ok()) {
    std::fprintf(stderr, "encoding_dump: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(stderr, "encoding_dump: %zu lines\n", dump.lines());
  // The apps' heartbeat workers live until the process ends; end it here.
  std::fflush(nullptr);
  _exit(0);
}
