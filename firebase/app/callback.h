#ifndef FIREBASE_APP_CALLBACK_H_
#define FIREBASE_APP_CALLBACK_H_

// A unit of work, as the scheduler runs it. Whoever holds a Callback last
// destroys it, after its last run or when it is discarded unrun.

#include <functional>

namespace firebase {
namespace callback {

class Callback {
 public:
  virtual ~Callback();
  virtual void Run() = 0;
};

// Runs a copy of a function object. Running an empty one throws
// std::bad_function_call.
class CallbackStdFunction : public Callback {
 public:
  explicit CallbackStdFunction(std::function<void()> function);

  void Run() override;

 private:
  std::function<void()> function_;
};

}  // namespace callback
}  // namespace firebase

#endif  // FIREBASE_APP_CALLBACK_H_
