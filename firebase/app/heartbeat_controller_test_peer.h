#ifndef FIREBASE_APP_HEARTBEAT_CONTROLLER_TEST_PEER_H_
#define FIREBASE_APP_HEARTBEAT_CONTROLLER_TEST_PEER_H_

// For the heartbeat controller's tests and benchmark only; product code never
// includes this header. Runs a controller's logging step on the calling
// thread, so that a test can drive the steps one by one and see their effect
// on the store at once.

#include "firebase/app/heartbeat_controller.h"

namespace firebase {
namespace heartbeat {

class HeartbeatControllerTestPeer {
 public:
  // One logging step, as the worker runs it. No step may run concurrently
  // with another, and LogHeartbeat's steps run on the controller's worker:
  // call this only on a controller that is not logging.
  static void LogHeartbeatStep(HeartbeatController& controller) { controller.LogHeartbeatStep(); }
};

}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_APP_HEARTBEAT_CONTROLLER_TEST_PEER_H_
