// When a file arrived on a volume: the instant as the volume's file system
// stamped it, and how far the volume's clock stood from local time then
// (seconds), so that arrival windows can be compared across cards written by
// cameras set to other time zones. A stamp is compared only with bounds
// taken on the same volume's clock.
#pragma once

#include "Coding/Coding.h"

namespace pelora {

// JSON: {"date": <date>, "offsetFromLocal": <number>}; the date takes the
// form of the coding options in use (the project column form inside a
// project's JSON columns). Equal when both fields are; ordered by `date`
// alone (the raw volume-clock instants), so two values with one date and
// other offsets are unequal, yet neither is less and `<=`, `>=` both hold.
struct ArrivalTime {
  // The tolerance the bounds of arrival windows add around a local instant.
  static constexpr double clockSlack = 2.0;

  Date date;
  // The volume's clock less the local clock: positive when its stamps run
  // ahead of local time.
  double offsetFromLocal = 0;

  // The arrival at local instant `localDate` on a clock `offsetFromLocal`
  // ahead: `date` = localDate + offset.
  static ArrivalTime fromLocalDate(Date localDate, double offsetFromLocal) {
    return {Date(localDate.secondsSinceReferenceDate + offsetFromLocal), offsetFromLocal};
  }
  // The same instant on the local clock: `date` − offset.
  Date localDate() const { return Date(date.secondsSinceReferenceDate - offsetFromLocal); }
  // On this value's clock, the local instant `after` plus `clockSlack`: how
  // an open window is closed at "now".
  ArrivalTime bound(Date after) const {
    return fromLocalDate(Date(after.secondsSinceReferenceDate + clockSlack), offsetFromLocal);
  }

  // Offset 0, at the platform's distant past and distant future (years 1
  // and 4001): before and after every ordinary value.
  static const ArrivalTime& distantPast() {
    static const ArrivalTime value{Date(-63114076800.0), 0};
    return value;
  }
  static const ArrivalTime& distantFuture() {
    static const ArrivalTime value{Date(63113904000.0), 0};
    return value;
  }

  PELORA_RECORD(ArrivalTime, date, offsetFromLocal)
  friend bool operator<(const ArrivalTime& a, const ArrivalTime& b) { return a.date < b.date; }
  friend bool operator>(const ArrivalTime& a, const ArrivalTime& b) { return b.date < a.date; }
  friend bool operator<=(const ArrivalTime& a, const ArrivalTime& b) { return !(b.date < a.date); }
  friend bool operator>=(const ArrivalTime& a, const ArrivalTime& b) { return !(a.date < b.date); }
};

}  // namespace pelora
