#include "OnboardingFeature/FinishedFeature.h"

namespace pelora {

Effect<FinishedFeature::Action> FinishedFeature::reduce(State&, const Action&) const { return {}; }

}  // namespace pelora
