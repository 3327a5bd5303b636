// App::Create of a new app as its caller sees it: the lookup, the copy and
// check of the options, the registry insertion, the heartbeat controller's
// construction and the scheduling of its first heartbeat. The heartbeat's
// read and rewrite of the store run on the controller's own thread, outside
// the measured time. ParseJsonConfig is measured beside it: it is what
// completing options from the default file costs per creation.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "firebase/app/app.h"
#include "firebase/app/config_file.h"

namespace firebase {
namespace {

// Heartbeat stores go to a fresh folder, never the user's own data folder.
void UseTemporaryDataFolder() {
  static const bool done = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "corvane-app-bench";
    std::filesystem::create_directories(folder);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return true;
  }();
  (void)done;
}

AppOptions CompleteOptions() {
  AppOptions options;
  options.set_app_id("1:1234567890:android:abcdef");
  options.set_api_key("bench-key");
  options.set_project_id("bench-project");
  options.set_database_url("https://bench.example.test");
  return options;
}

void BM_AppCreateNewApp(benchmark::State& state) {
  UseTemporaryDataFolder();
  static int next_app = 0;
  const AppOptions options = CompleteOptions();
  for (auto _ : state) {
    App* app = App::Create(options, "bench-app-" + std::to_string(next_app++));
    benchmark::DoNotOptimize(app);
  }
}
// Apps are never destroyed and each keeps a worker thread, so the run is
// bounded by a fixed count rather than by time.
BENCHMARK(BM_AppCreateNewApp)->Iterations(256)->Unit(benchmark::kMicrosecond);

constexpr char kConfig[] = R"({
  "project_info": {"project_number": "1234567890", "firebase_url": "https://bench.example.test",
                   "project_id": "bench-project", "storage_bucket": "bench.bucket.test"},
  "client": [{
    "client_info": {"mobilesdk_app_id": "1:1234567890:android:abcdef",
                    "android_client_info": {"package_name": "com.example.bench"}},
    "oauth_client": [{"client_id": "id.example.test", "client_type": 3}],
    "api_key": [{"current_key": "bench-key"}],
    "services": {"appinvite_service": {"other_platform_oauth_client": []}}
  }],
  "configuration_version": "1"
})";

void BM_ParseJsonConfig(benchmark::State& state) {
  for (auto _ : state) {
    AppOptions options;
    benchmark::DoNotOptimize(ParseJsonConfig(kConfig, &options));
  }
}
BENCHMARK(BM_ParseJsonConfig)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace firebase
