#include "EditorPanelsFeature/Editors/WhiteBalanceEditorFeature.h"

namespace pelora {

WhiteBalanceEditorFeature::State::State(Shared<Control<WhiteBalance>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_) {}

Effect<WhiteBalanceEditorFeature::Action> WhiteBalanceEditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
