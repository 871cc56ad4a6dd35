#include "EditorPanelsFeature/Editors/DiffusionEditorFeature.h"

namespace pelora {

DiffusionEditorFeature::State::State(Shared<Control<Diffusion>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_) {}

Effect<DiffusionEditorFeature::Action> DiffusionEditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
