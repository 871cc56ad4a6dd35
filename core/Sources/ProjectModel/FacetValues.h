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

#include "BaseModel/ContentType.h"
#include "Coding/Coding.h"
#include "ImageMetadata/CaptureDateTime.h"

namespace pelora {

// JSON: {"make": ..., "model": ...}, "model" left out when absent. The order
// (make, then model, absent first) only keeps sets of cameras canonical.
struct ImportItemFactsCamera {
  std::string make;
  std::optional<std::string> model;

  // The camera's label: the make without a model; the model alone when it
  // contains the make's first word (compared without letter case in the
  // user's locale); else make, a space and model.
  std::string displayName() const;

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

  // The day at 12:00 written by `style` as a wall clock (the same calendar
  // day in every time zone); "%04d-%02d-%02d" when no date can be formed: a
  // month outside 1 to 12 or a day outside its month (nothing rolls over).
  std::string formatted(const CaptureDateTime::DateStyle& style) const;

  PELORA_RECORD(ImportItemFactsCaptureDay, year, month, day)
  friend auto operator<=>(const ImportItemFactsCaptureDay&, const ImportItemFactsCaptureDay&) = default;
};

// The label of a file type: the preferred filename extension of a declared
// type in upper case, else the identifier itself (the type table has no
// localized descriptions).
std::string importItemFactsFileTypeDisplayName(const ContentType& contentType);

}  // namespace pelora
