#include "EditorPanelsFeature/Editors/VignetteEditorFeature.h"

namespace pelora {

VignetteEditorFeature::State::State(Shared<Control<Vignette>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_) {}

Effect<VignetteEditorFeature::Action> VignetteEditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
