#include "EditorPanelsFeature/Editors/GrainEditorFeature.h"

namespace pelora {

GrainEditorFeature::State::State(Shared<Control<Grain>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_) {}

Effect<GrainEditorFeature::Action> GrainEditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
