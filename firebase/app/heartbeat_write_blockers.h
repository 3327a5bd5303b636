#ifndef FIREBASE_APP_HEARTBEAT_WRITE_BLOCKERS_H_
#define FIREBASE_APP_HEARTBEAT_WRITE_BLOCKERS_H_

// For the heartbeat tests: ways of making a store refuse a write, the way a
// user's machine can (a folder that refuses new files, a full disk, a store
// another program holds). One implementation per platform. A test that uses
// a blocker of a folder needs a data folder of its own, since other tests
// may write beside it meanwhile. Called from the test's thread.

#include <functional>
#include <string>
#include <vector>

namespace firebase {
namespace heartbeat {
namespace testing_support {

// One way of making a store's folder (or, where folders cannot be made to
// refuse, the store itself) refuse a write of the store.
struct WriteBlocker {
  std::string name;
  // Blocks writes to the store at `store_path`. Returns false, changing
  // nothing, when this platform or this process cannot block them that way.
  std::function<bool(const std::string& store_path)> block;
  // Undoes `block`.
  std::function<void(const std::string& store_path)> unblock;
};

// The blockers this platform offers.
std::vector<WriteBlocker> WriteBlockers();

}  // namespace testing_support
}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_APP_HEARTBEAT_WRITE_BLOCKERS_H_
