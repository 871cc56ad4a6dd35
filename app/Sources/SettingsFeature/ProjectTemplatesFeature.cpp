#include "SettingsFeature/ProjectTemplatesFeature.h"

namespace pelora {

Effect<ProjectTemplatesFeature::Action> ProjectTemplatesFeature::reduce(State&, const Action&) const {
  return Effect<Action>::none();
}

}  // namespace pelora
