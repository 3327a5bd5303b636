#ifndef FIREBASE_APP_DATE_PROVIDER_H_
#define FIREBASE_APP_DATE_PROVIDER_H_

// Today's date for the heartbeat controller, as "YYYY-MM-DD" in UTC. Dates in
// this form order correctly as byte strings; the controller relies on that.

#include <cstdint>
#include <string>

namespace firebase {
namespace heartbeat {

// The UTC date "YYYY-MM-DD" of a time given in seconds since 1970-01-01
// 00:00:00 UTC (proleptic Gregorian calendar).
std::string UtcDateFromSeconds(std::int64_t seconds);

// Interface. Deleting through this type is not supported: the owner destroys
// the concrete object (the app owns its DateProviderImpl and lends it).
class DateProvider {
 public:
  // Today's date; called on the heartbeat controller's worker thread.
  virtual std::string GetDate() const = 0;

 protected:
  DateProvider() = default;
  DateProvider(const DateProvider&) = default;
  DateProvider& operator=(const DateProvider&) = default;
  ~DateProvider() = default;
};

// The system clock, converted to UTC. Stateless; any thread may call it.
class DateProviderImpl final : public DateProvider {
 public:
  std::string GetDate() const override;
};

}  // namespace heartbeat
}  // namespace firebase

#endif  // FIREBASE_APP_DATE_PROVIDER_H_
