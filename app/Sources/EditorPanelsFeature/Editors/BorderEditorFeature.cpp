#include "EditorPanelsFeature/Editors/BorderEditorFeature.h"

namespace pelora {

BorderEditorFeature::State::State(Shared<Control<Border>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_) {}

Effect<BorderEditorFeature::Action> BorderEditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
