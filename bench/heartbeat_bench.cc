// The heartbeat logging step as the scheduler worker runs it. Once today is
// stored and cached, a step is one date lookup and one string comparison; a
// step on a new day reads the store, appends the date and replaces the file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "benchmark/benchmark.h"
#include "firebase/app/date_provider.h"
#include "firebase/app/heartbeat_controller.h"
#include "firebase/app/heartbeat_controller_test_peer.h"
#include "firebase/app/heartbeat_storage.h"

namespace firebase {
namespace heartbeat {
namespace {

std::string BenchAppKey(const char* tag) {
  return std::string("com.example.bench.") + tag + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

void RemoveStore(const std::string& app_key) {
  const std::string path = HeartbeatStorage(app_key, nullptr).path();
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::u8path(path), ignored);
}

// Today is already stored: the step must not touch the file.
void BM_CachedStep(benchmark::State& state) {
  const std::string key = BenchAppKey("cached");
  const DateProviderImpl today;
  {
    HeartbeatController controller(key, nullptr, today);
    HeartbeatControllerTestPeer::LogHeartbeatStep(controller);  // stores and caches today
    for (auto _ : state) HeartbeatControllerTestPeer::LogHeartbeatStep(controller);
  }
  RemoveStore(key);
}
BENCHMARK(BM_CachedStep);

// A later day on every step; the list of the user agent is full (30 dates)
// after the first 30 iterations.
class NextDayEachCall final : public DateProvider {
 public:
  std::string GetDate() const override { return UtcDateFromSeconds(86400 * ++day_); }

 private:
  mutable std::int64_t day_ = 19000;  // 2022-01-08
};

void BM_NewDayStep(benchmark::State& state) {
  const std::string key = BenchAppKey("newday");
  const NextDayEachCall days;
  {
    HeartbeatController controller(key, nullptr, days);
    for (auto _ : state) HeartbeatControllerTestPeer::LogHeartbeatStep(controller);
  }
  RemoveStore(key);
}
BENCHMARK(BM_NewDayStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
