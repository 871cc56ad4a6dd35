// Which files of a survey the photographer picked in its grid, and the
// survey a transfer then takes: the whole survey while nothing is picked,
// else the survey narrowed to the picked files. A click adds, a
// command-click toggles, a shift-click adds the range from the anchor; only
// a clear (or a new survey without the picked files) empties the picks.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "TransferCore/SourceSurvey.h"
#include "URL/URL.h"

namespace pelora {

struct SurveySelection {
  // The latest result; none before the first, while a survey runs and after
  // one failed.
  std::optional<SourceSurvey> survey;
  // `survey`, narrowed to the picked files while there are any; kept up to
  // date by every operation, never set directly.
  std::optional<SourceSurvey> current;
  // The picked files by their URLs. May hold a URL no included file has
  // (a click on it); such URLs go when the next survey is set.
  std::unordered_set<URL> urls;
  // Where a shift-click range is measured from.
  std::optional<URL> anchor;
  // Of `current`, kept with it: the bytes of its included files, and how
  // many of the picked files' earlier deliveries (every file's while none
  // is picked) cover all, some or none of the destinations. Views read
  // them after every action, so they are counted once per change.
  std::int64_t currentByteCount = 0;
  std::int64_t fullCoverageCount = 0;
  std::int64_t partialCoverageCount = 0;
  std::int64_t noCoverageCount = 0;

  // A new result, or none while surveying. A result keeps only the picks
  // (and the anchor) that are still included files; none keeps them all.
  void setSurvey(std::optional<SourceSurvey> survey);
  // Adds the file and makes it the anchor.
  void click(const URL& url);
  // Picks or unpicks the file; it becomes the anchor either way.
  void commandClick(const URL& url);
  // Adds every included file from the anchor to this one, both ends
  // included, in the survey's order; the anchor stays. Without an anchor
  // among the included files, or for a file not included, a click.
  void shiftClick(const URL& url);
  // No picks, no anchor: the whole survey.
  void clear();

  bool operator==(const SurveySelection&) const = default;

 private:
  void derive();
};

}  // namespace pelora
