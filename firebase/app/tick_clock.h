#ifndef FIREBASE_APP_TICK_CLOCK_H_
#define FIREBASE_APP_TICK_CLOCK_H_

// The app core's millisecond clock: milliseconds since an arbitrary fixed
// start (system start on Windows, GetTickCount64), never going backwards.
// All scheduler due times and delays are in these units. Any thread.

#include <cstdint>

namespace firebase {

uint64_t TickCountMs();

}  // namespace firebase

#endif  // FIREBASE_APP_TICK_CLOCK_H_
