// The editor of a look-graph node holding diffusion: the tool's switch, its
// reset and its audition in the header, on the tool-editor core. The rows
// of its settings come with the editor's own layout.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/Diffusion.h"

namespace pelora {

struct DiffusionEditorFeature {
  using Editor = ToolEditor<ToolControlModel<Diffusion>>;
  using Value = Diffusion;

  struct State : Editor::State {
    State(Shared<Control<Diffusion>> control, const EnabledContext& context);
  };

  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  using Action = std::variant<isEnabled, resetButtonTapped, setValue>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
