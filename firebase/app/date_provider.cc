/*
 * Turns a time in seconds into a UTC calendar date by integer arithmetic alone, without the C
 * library's time functions. GetDate feeds the system clock through the same conversion.
 */
#include "firebase/app/date_provider.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace firebase {
namespace heartbeat {
namespace {

// Proleptic Gregorian date of a count of days since 1970-01-01, by the
// era-based civil-calendar computation (400-year eras of 146097 days).
void CivilFromDays(std::int64_t days, std::int64_t* year, unsigned* month, unsigned* day) {
  days += 719468;  // days from 0000-03-01 to 1970-01-01
  // Division truncates toward zero, so negative days are shifted first: -1 gives era -1 and
  // day_of_era 146096, not a negative remainder.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Years start in March here, putting the leap day last. Day 306 gives 1532 / 153 = 10, which is
  // January.
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;  // March is 0
  *day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  *month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  *year = static_cast<std::int64_t>(year_of_era) + era * 400 + (*month <= 2 ? 1 : 0);
}

}  // namespace

std::string UtcDateFromSeconds(std::int64_t seconds) {
  // Rounds down before 1970 too: -1 becomes -86400 / 86400 = -1, the last day of 1969.
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, &year, &month, &day);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(year), month, day);
  return text;
}

std::string DateProviderImpl::GetDate() const {
  return UtcDateFromSeconds(std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count());
}

}  // namespace heartbeat
}  // namespace firebase
