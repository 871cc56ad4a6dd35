#include "EditorPanelsFeature/Editors/ColorControlsEditorFeature.h"

namespace pelora {

ColorControlsEditorFeature::State::State(HueVsStyle style_, Shared<Control<ColorControls>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_), style(style_) {}

Effect<ColorControlsEditorFeature::Action> ColorControlsEditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
