// A capture position: decimal degrees (south and west negative) and an
// optional altitude in metres (negative below sea level).
#pragma once

#include <optional>
#include <string>

#include "Coding/Coding.h"

namespace pelora {

struct GPS {
  double latitude = 0;
  double longitude = 0;
  std::optional<double> altitude;

  // "%.6f, %.6f", then ", %.1fm" when there is an altitude.
  std::string description() const;

  // JSON: "latitude" and "longitude" required, "altitude" left out when
  // absent. Equality is exact on all three fields.
  PELORA_RECORD(GPS, latitude, longitude, altitude)
};

}  // namespace pelora
