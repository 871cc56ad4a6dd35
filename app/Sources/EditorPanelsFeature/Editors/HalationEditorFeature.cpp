#include "EditorPanelsFeature/Editors/HalationEditorFeature.h"

namespace pelora {

HalationEditorFeature::State::State(Shared<Control<Halation>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_) {}

Effect<HalationEditorFeature::Action> HalationEditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
