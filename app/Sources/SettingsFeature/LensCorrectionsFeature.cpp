#include "SettingsFeature/LensCorrectionsFeature.h"

namespace pelora {

Effect<LensCorrectionsFeature::Action> LensCorrectionsFeature::reduce(State&, const Action&) const {
  return Effect<Action>::none();
}

}  // namespace pelora
