// The maker-embedded source of the lens corrections group: distortion and
// vignette switches over the shared embedded control. It only reads the
// control's own switch and adds nothing of its own.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Controls/ToggleControlFeature.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditsModel/Control.h"
#include "EditsModel/Tools/LensCorrections.h"
#include "FeatureStore/Action.h"
#include "SharedState/Shared.h"

namespace pelora {

struct EmbeddedCorrectionsToolFeature {
  using DistortionToggle = ToggleControlFeature<Control<EmbeddedCorrections::Distortion>>;
  using VignetteToggle = ToggleControlFeature<Control<EmbeddedCorrections::Vignette>>;

  struct State {
    Shared<Control<EmbeddedCorrections>> control;
    // The parent's chain followed by the embedded control's switch.
    EnabledContext context;
    DistortionToggle::State distortion;
    VignetteToggle::State vignette;

    State(Shared<Control<EmbeddedCorrections>> control, const EnabledContext& parent);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, distortion, vignette)
  };

  struct distortion {
    DistortionToggle::Action action;
    PELORA_CASE(distortion, "distortion", action)
  };
  struct vignette {
    VignetteToggle::Action action;
    PELORA_CASE(vignette, "vignette", action)
  };
  struct Action : std::variant<distortion, vignette> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
