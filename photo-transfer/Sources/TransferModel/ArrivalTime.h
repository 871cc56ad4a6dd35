// When a file arrived on a volume: the instant, and how far the volume's
// clock stood from local time then (seconds), so that arrival windows can be
// compared across cards written by cameras set to other time zones.
#pragma once

#include "Coding/Coding.h"

namespace pelora {

// JSON: {"date": <date>, "offsetFromLocal": <number>}; the date takes the
// form of the coding options in use (the project column form inside a
// project's JSON columns).
struct ArrivalTime {
  Date date;
  double offsetFromLocal = 0;
  PELORA_RECORD(ArrivalTime, date, offsetFromLocal)
};

}  // namespace pelora
