#include "firebase/app/heartbeat_controller.h"

#include "firebase/app/app.h"
#include "firebase/app/date_provider.h"
#include "firebase/app/scheduler.h"

namespace firebase {
namespace heartbeat {

HeartbeatController::HeartbeatController(const std::string& app_key, LoggerBase* logger,
                                         const DateProvider& date_provider)
    : storage_(app_key, logger),
      scheduler_(std::make_unique<scheduler::Scheduler>()),
      date_provider_(date_provider) {}

HeartbeatController::~HeartbeatController() {
  // Join the worker before any member goes: a step that is already due still
  // runs during the join and uses the cache and the storage.
  scheduler_.reset();
}

void HeartbeatController::StartWorker() { scheduler_->StartWorker(); }

void HeartbeatController::LogHeartbeat() {
  // The scheduler is destroyed with the controller and joins its worker
  // first, so the step never outlives `this`.
  scheduler_->Schedule([this] { LogHeartbeatStep(); });
}

void HeartbeatController::LogHeartbeatStep() {
  const std::string today = date_provider_.GetDate();
  // Greater-or-equal rather than equal: after the clock is set back no
  // heartbeat is filed for an earlier day.
  if (!last_logged_date_.empty() && last_logged_date_ >= today) return;

  StoredHeartbeats stored;
  if (!storage_.ReadHeartbeats(&stored)) return;
  if (!stored.last_logged_date.empty() && stored.last_logged_date >= today) {
    last_logged_date_ = stored.last_logged_date;
    return;
  }

  // One date per day for the whole store: whichever user agent is current at
  // the first step of the day gets it.
  stored.last_logged_date = today;
  std::vector<std::string>& dates = stored.heartbeats[App::GetUserAgent()];
  dates.push_back(today);
  if (dates.size() > kMaxDatesPerUserAgent) dates.erase(dates.begin());

  // On failure the cache stays as it was, so the next step tries again.
  if (storage_.WriteHeartbeats(stored)) last_logged_date_ = today;
}

}  // namespace heartbeat
}  // namespace firebase
