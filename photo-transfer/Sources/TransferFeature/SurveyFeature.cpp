#include "TransferFeature/SurveyFeature.h"

#include "TransferFeature/TransferPreferenceKeys.h"

namespace pelora {

SurveyFeature::State::State(SourceRoot source, FileKindFilter kinds, std::vector<RootURL> destinations,
                            Shared<bool> isIncremental)
    : source(std::move(source)),
      kinds(std::move(kinds)),
      destinations(std::move(destinations)),
      isIncremental(std::move(isIncremental)),
      includesRAW(transferIncludesRAW()),
      includesSOOC(transferIncludesSOOC()) {}

Effect<SurveyFeature::Action> SurveyFeature::reduce(State& state, const Action& action) const {
  if (const auto* changed = std::get_if<destinationsChanged>(&action)) {
    state.destinations = changed->destinations;
  } else if (const auto* raw = std::get_if<isRAWToggled>(&action)) {
    state.includesRAW.set(raw->value);
  } else if (const auto* image = std::get_if<isImageToggled>(&action)) {
    state.includesSOOC.set(image->value);
  }
  return {};
}

PELORA_ACTION_DEFINITION(SurveyFeature)
PELORA_STATE_DEFINITION(SurveyFeature)

}  // namespace pelora
