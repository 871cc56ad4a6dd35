#include "SettingsFeature/Import/LightroomCatalogSourceFeature.h"

namespace pelora {

Effect<LightroomCatalogSourceFeature::Action> LightroomCatalogSourceFeature::reduce(State&, const Action&) const {
  return Effect<Action>::none();
}

}  // namespace pelora
