// The editor of an image formation using the 2499 transform. Its value is the
// formation's settings together with the formations' switch, so the switch
// counts for the reset button and takes its default while the title is
// auditioned. The rows of its settings come with the editor's own layout.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Edits.h"
#include "EditsModel/FormationUsing2499.h"

namespace pelora {

struct Formation2499EditorFeature {
  struct Value {
    FormationUsing2499 using2499;
    bool isEnabled = true;

    PELORA_RECORD(Value, using2499, isEnabled)
    // The default formations' settings and switch.
    static const Value& defaultValue();
  };

  struct Model {
    using Root = EditFormations;
    using Value = Formation2499EditorFeature::Value;
    using Settings = FormationUsing2499;
    static Value value(const Root& root) { return {root.using2499, root.isEnabled}; }
    // The other formation's settings stay as they are.
    static void setValue(Root& root, const Value& value) {
      root.using2499 = value.using2499;
      root.isEnabled = value.isEnabled;
    }
    static const Value& defaultValue() { return Value::defaultValue(); }
    static void reset(Root& root) { setValue(root, defaultValue()); }
    static Shared<Settings> settings(const Shared<Root>& formations) { return formations.field(&Root::using2499); }
  };
  using Editor = ToolEditor<Model>;

  struct State : Editor::State {
    State(Shared<EditFormations> formations, const EnabledContext& context);
  };

  using isEnabled = Editor::isEnabled;
  using setValue = Editor::setValue;
  using resetButtonTapped = Editor::resetButtonTapped;
  using Action = std::variant<isEnabled, setValue, resetButtonTapped>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
