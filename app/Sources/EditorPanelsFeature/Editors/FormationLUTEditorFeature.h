// The editor of an image formation using a lookup table. Its value is the
// formation's settings together with the formations' switch, so the switch
// counts for the reset button and takes its default while the title is
// auditioned. The rows of its settings come with the editor's own layout.
#pragma once

#include <variant>

#include "ColorCubeClient/ColorCubeClient.h"
#include "ColorCubeSource/ColorCubeSource.h"
#include "Dependencies/Dependencies.h"
#include "PhotoRenderingClient/PipelineResourcesProviderClient.h"
#include "URL/URL.h"
#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Edits.h"
#include "EditsModel/FormationUsingLUT.h"

namespace pelora {

struct FormationLUTEditorFeature {
  struct Value {
    FormationUsingLUT usingLUT;
    bool isEnabled = true;

    PELORA_RECORD(Value, usingLUT, isEnabled)
    // The default formations' settings and switch.
    static const Value& defaultValue();
  };

  struct Model {
    using Root = EditFormations;
    using Value = FormationLUTEditorFeature::Value;
    using Settings = FormationUsingLUT;
    static Value value(const Root& root) { return {root.usingLUT, root.isEnabled}; }
    // The other formation's settings stay as they are.
    static void setValue(Root& root, const Value& value) {
      root.usingLUT = value.usingLUT;
      root.isEnabled = value.isEnabled;
    }
    static const Value& defaultValue() { return Value::defaultValue(); }
    static void reset(Root& root) { setValue(root, defaultValue()); }
    static Shared<Settings> settings(const Shared<Root>& formations) { return formations.field(&Root::usingLUT); }
  };
  using Editor = ToolEditor<Model>;

  struct State : Editor::State {
    State(Shared<EditFormations> formations, const EnabledContext& context);
  };

  // The two services the editor's table import uses, read from the
  // dependencies in effect where the host runs it.
  static ColorCubeClient colorCubeClient() { return dependency<ColorCubeClient>(); }
  static PipelineResourcesProviderClient pipelineResourcesProvider() {
    return dependency<PipelineResourcesProviderClient>();
  }

  // Messages to the editor's parent, passed on by the panel host unchanged.
  struct didAddColorCube {
    URL url;
    ParsedColorCube cube;
    PELORA_CASE(didAddColorCube, "didAddColorCube", url, cube)
  };
  struct didRemoveColorCube {
    URL url;
    PELORA_CASE(didRemoveColorCube, "didRemoveColorCube", url)
  };
  using Delegate = std::variant<didAddColorCube, didRemoveColorCube>;
  struct delegate {
    Delegate action;
    PELORA_CASE(delegate, "delegate", action)
  };

  using isEnabled = Editor::isEnabled;
  using setValue = Editor::setValue;
  using resetButtonTapped = Editor::resetButtonTapped;
  using Action = std::variant<delegate, isEnabled, setValue, resetButtonTapped>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
