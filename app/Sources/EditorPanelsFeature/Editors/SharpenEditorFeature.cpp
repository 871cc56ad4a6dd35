#include "EditorPanelsFeature/Editors/SharpenEditorFeature.h"

namespace pelora {

SharpenEditorFeature::State::State(Shared<Control<Sharpen>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_) {}

Effect<SharpenEditorFeature::Action> SharpenEditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
