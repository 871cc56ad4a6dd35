// The values that name one facet value of the browsing filters, built from
// the facts of import items: a camera (make and optional model) and a
// capture day. Both are stored in the project's set filters as JSON, and are
// reached as ImportItemFacts::Camera and ImportItemFacts::CaptureDay.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Coding/Coding.h"

namespace pelora {

// JSON: {"make": ..., "model": ...}, "model" left out when absent. The order
// (make, then model, absent first) only keeps sets of cameras canonical.
struct ImportItemFactsCamera {
  std::string make;
  std::optional<std::string> model;
  PELORA_RECORD(ImportItemFactsCamera, make, model)
  friend auto operator<=>(const ImportItemFactsCamera&, const ImportItemFactsCamera&) = default;
};

// JSON: {"year": ..., "month": ..., "day": ...}. Ordered by year, month,
// day; no range is checked.
struct ImportItemFactsCaptureDay {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;

  // Reads a capture day from text: split at every "-", empty pieces
  // dropped, the pieces that read as decimal integers kept; a day only when
  // exactly three remain (year, month, day).
  static std::optional<ImportItemFactsCaptureDay> fromCaptureDay(std::string_view text);

  PELORA_RECORD(ImportItemFactsCaptureDay, year, month, day)
  friend auto operator<=>(const ImportItemFactsCaptureDay&, const ImportItemFactsCaptureDay&) = default;
};

}  // namespace pelora
