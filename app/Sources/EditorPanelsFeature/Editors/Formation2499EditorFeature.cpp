#include "EditorPanelsFeature/Editors/Formation2499EditorFeature.h"

namespace pelora {

const Formation2499EditorFeature::Value& Formation2499EditorFeature::Value::defaultValue() {
  static const Value kDefault = Model::value(EditFormations::defaultValue());
  return kDefault;
}

Formation2499EditorFeature::State::State(Shared<EditFormations> formations, const EnabledContext& context_)
    : Editor::State(std::move(formations), context_) {}

Effect<Formation2499EditorFeature::Action> Formation2499EditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
