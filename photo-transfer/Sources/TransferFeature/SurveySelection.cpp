#include "TransferFeature/SurveySelection.h"

namespace pelora {

void SurveySelection::setSurvey(std::optional<SourceSurvey> value) {
  survey = std::move(value);
  derive();
}

void SurveySelection::derive() {
  if (!survey) {
    current.reset();
  } else if (urls.empty()) {
    current = survey;
  } else {
    current = survey->selecting(urls);
  }
}

}  // namespace pelora
