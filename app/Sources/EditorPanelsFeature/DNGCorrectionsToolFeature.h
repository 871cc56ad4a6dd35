// The DNG source of the lens corrections group: one switch over the
// opcode-list stage of the shared DNG control. It only reads the control's
// own switch and adds nothing of its own.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Controls/ToggleControlFeature.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditsModel/Control.h"
#include "EditsModel/Tools/LensCorrections.h"
#include "FeatureStore/Action.h"
#include "SharedState/Shared.h"

namespace pelora {

struct DNGCorrectionsToolFeature {
  using Stage2Toggle = ToggleControlFeature<Control<DNGCorrections::Stage2>>;

  struct State {
    Shared<Control<DNGCorrections>> control;
    // The parent's chain followed by the DNG control's switch.
    EnabledContext context;
    Stage2Toggle::State stage2;

    State(Shared<Control<DNGCorrections>> control, const EnabledContext& parent);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, stage2)
  };

  struct stage2 {
    Stage2Toggle::Action action;
    PELORA_CASE(stage2, "stage2", action)
  };
  struct Action : std::variant<stage2> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
