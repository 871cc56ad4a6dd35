#include "EditorPanelsFeature/Editors/FilmResponseEditorFeature.h"

namespace pelora {

FilmResponseEditorFeature::State::State(Shared<Control<FilmResponse>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_) {}

Effect<FilmResponseEditorFeature::Action> FilmResponseEditorFeature::reduce(State& state, const Action& action) const {
  return Editor::reduceHeader(state, action);
}

}  // namespace pelora
