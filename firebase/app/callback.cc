/*
 * Moves a function object into a callback once, then calls that stored object on each run.
 */
#include "firebase/app/callback.h"

#include <utility>

namespace firebase {
namespace callback {

Callback::~Callback() = default;

CallbackStdFunction::CallbackStdFunction(std::function<void()> function)
    : function_(std::move(function)) {}

void CallbackStdFunction::Run() { function_(); }

}  // namespace callback
}  // namespace firebase
