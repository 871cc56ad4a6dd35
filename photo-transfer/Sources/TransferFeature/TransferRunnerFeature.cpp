#include "TransferFeature/TransferRunnerFeature.h"

namespace pelora {

TransferRunnerFeature::State::State(TransferRunID runID, TransferSettings settings, TransferContext context,
                                    SourceSurvey survey)
    : runID(runID), settings(std::move(settings)), context(std::move(context)), survey(std::move(survey)) {}

Effect<TransferRunnerFeature::Action> TransferRunnerFeature::reduce(State& state, const Action& action) const {
  if (std::holds_alternative<doneButtonTapped>(action) && state.summary)
    return Effect<Action>::send(delegate{Delegate::didDismiss{}});
  return {};
}

PELORA_ACTION_DEFINITION(TransferRunnerFeature)
PELORA_STATE_DEFINITION(TransferRunnerFeature)

}  // namespace pelora
