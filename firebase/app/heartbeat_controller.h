#ifndef FIREBASE_APP_HEARTBEAT_CONTROLLER_H_
#define FIREBASE_APP_HEARTBEAT_CONTROLLER_H_

// Records, at most once per UTC day, that the app was used, filed under the
// process's user agent (App::GetUserAgent) in the app's heartbeat store. The
// work runs on the controller's own scheduler thread; callers never block and
// are never told the outcome. At most kMaxDatesPerUserAgent dates are kept
// per user agent, the oldest dropped first.

#include <cstddef>
#include <memory>
#include <string>

#include "firebase/app/heartbeat_storage.h"

namespace firebase {

class LoggerBase;

namespace scheduler {
class Scheduler;
}

namespace heartbeat {

class DateProvider;

class HeartbeatController {
 public:
  static constexpr std::size_t kMaxDatesPerUserAgent = 30;

  // Opens (creates) the app's store and sets up the scheduler; its worker
  // thread starts with StartWorker or the first LogHeartbeat. `logger` and
  // `date_provider` are not owned and must outlive the controller.
  HeartbeatController(const std::string& app_key, LoggerBase* logger,
                      const DateProvider& date_provider);
  // Ends the worker (a step already due still runs) before the store closes.
  ~HeartbeatController();

  HeartbeatController(const HeartbeatController&) = delete;
  HeartbeatController& operator=(const HeartbeatController&) = delete;

  // Starts the worker thread without giving it work, so that the owner can
  // find out that no thread can be started before it relies on the
  // controller. Throws std::system_error then. Any thread.
  void StartWorker();

  // Schedules one logging step and returns at once. Any thread. Throws
  // std::system_error when the worker was not started and cannot be.
  void LogHeartbeat();

 private:
  // Runs steps directly, for tests (heartbeat_controller_test_peer.h).
  friend class HeartbeatControllerTestPeer;

  // One logging step, as the worker runs it: records today unless today (or a
  // later date, after the clock was set back) is already stored. Steps run one
  // at a time, on the worker.
  void LogHeartbeatStep();

  HeartbeatStorage storage_;
  // Ended first of all members, by the destructor.
  std::unique_ptr<scheduler::Scheduler> scheduler_;
  const DateProvider& date_provider_;
  // Date of the last heartbeat known to be stored; touched only by steps.
  std::string last_logged_date_;
};

}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_APP_HEARTBEAT_CONTROLLER_H_
