/*
 * Derives whole milliseconds from the monotonic clock, which setting the system time does not
 * move.
 */
#include <time.h>

#include "firebase/app/tick_clock.h"

namespace firebase {

uint64_t TickCountMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace firebase
