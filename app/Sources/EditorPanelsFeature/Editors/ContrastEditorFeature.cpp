#include "EditorPanelsFeature/Editors/ContrastEditorFeature.h"

namespace pelora {

ContrastEditorFeature::State::State(Shared<Control<Contrast>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_) {}

Effect<ContrastEditorFeature::Action> ContrastEditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
