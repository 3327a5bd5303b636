/*
 * Checks the date conversion against fixed instants, then the clock-backed provider against that
 * same conversion.
 */
#include "firebase/app/date_provider.h"

#include <chrono>
#include <cstdint>
#include <regex>

#include "gtest/gtest.h"

namespace firebase {
namespace heartbeat {
namespace {

TEST(UtcDateFromSecondsTest, CalendarBoundaries) {
  // Pairs such as 86399 and 86400 sit on either side of midnight, so an off-by-one in the rounding
  // shows. The negative entries cover the rounding before 1970.
  const struct {
    std::int64_t seconds;
    const char* date;
  } cases[] = {
      {0, "1970-01-01"},
      {86399, "1970-01-01"},
      {86400, "1970-01-02"},
      {-1, "1969-12-31"},
      {-31536000, "1969-01-01"},
      {951782400, "2000-02-29"},  // leap day of a year divisible by 400
      {951868799, "2000-02-29"},
      {1709251199, "2024-02-29"},
      {1709251200, "2024-03-01"},
      {4102444800, "2100-01-01"},  // 2100 is not a leap year
      {253402300799, "9999-12-31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UtcDateFromSeconds(c.seconds), c.date) << c.seconds;
  }
}

TEST(DateProviderImplTest, TodayInUtc) {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  using std::chrono::system_clock;
  const auto now = [] {
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  };
  // Reading the clock on both sides keeps the test valid when midnight passes between the calls;
  // the dates compare correctly as strings.
  const std::string before = UtcDateFromSeconds(now());
  const std::string today = DateProviderImpl().GetDate();
  const std::string after = UtcDateFromSeconds(now());
  EXPECT_TRUE(std::regex_match(today, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << today;
  EXPECT_LE(before, today);
  EXPECT_LE(today, after);
}

}  // namespace
}  // namespace heartbeat
}  // namespace firebase
