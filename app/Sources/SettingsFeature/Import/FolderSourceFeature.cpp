#include "SettingsFeature/Import/FolderSourceFeature.h"

namespace pelora {

Effect<FolderSourceFeature::Action> FolderSourceFeature::reduce(State&, const Action&) const {
  return Effect<Action>::none();
}

}  // namespace pelora
