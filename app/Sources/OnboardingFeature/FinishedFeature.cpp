/*
 * Leaves the state untouched and returns no effect for either button action.
 */
#include "OnboardingFeature/FinishedFeature.h"

namespace pelora {

Effect<FinishedFeature::Action> FinishedFeature::reduce(State&, const Action&) const { return {}; }

PELORA_ACTION_DEFINITION(FinishedFeature)
PELORA_STATE_DEFINITION(FinishedFeature)

}  // namespace pelora
