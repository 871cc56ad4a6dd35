// Which files of a survey the photographer picked in its grid, and the
// survey a transfer then takes: the whole survey while nothing is picked,
// else the survey narrowed to the picked files.
#pragma once

#include <optional>
#include <set>

#include "TransferCore/SourceSurvey.h"
#include "URL/URL.h"

namespace pelora {

struct SurveySelection {
  // The latest result; none before the first, while a survey runs and after
  // one failed.
  std::optional<SourceSurvey> survey;
  // Derived from `survey` and `urls` after every change; never set directly.
  std::optional<SourceSurvey> current;
  // The picked files by their URLs.
  std::set<URL> urls;
  // Where a shift-click range is measured from.
  std::optional<URL> anchor;

  // A new result, or none while surveying.
  void setSurvey(std::optional<SourceSurvey> survey);

  friend bool operator==(const SurveySelection&, const SurveySelection&) = default;

 private:
  void derive();
};

}  // namespace pelora
