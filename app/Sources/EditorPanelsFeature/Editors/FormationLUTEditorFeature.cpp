#include "EditorPanelsFeature/Editors/FormationLUTEditorFeature.h"

namespace pelora {

const FormationLUTEditorFeature::Value& FormationLUTEditorFeature::Value::defaultValue() {
  static const Value kDefault = Model::value(EditFormations::defaultValue());
  return kDefault;
}

FormationLUTEditorFeature::State::State(Shared<EditFormations> formations, const EnabledContext& context_)
    : Editor::State(std::move(formations), context_) {}

Effect<FormationLUTEditorFeature::Action> FormationLUTEditorFeature::reduce(State& state, const Action& action) const {
  // Delegate messages are for the parent; the editor does nothing with them.
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
