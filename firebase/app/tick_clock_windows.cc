/*
 * Forwards to the 64-bit tick count, avoiding a 32-bit counter's 49-day wraparound.
 */
#include <windows.h>

#include "firebase/app/tick_clock.h"

namespace firebase {

uint64_t TickCountMs() { return GetTickCount64(); }

}  // namespace firebase
