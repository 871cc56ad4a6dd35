// The denoise group of the RAW input editors: three debounced sliders over
// the amounts of the input's shared denoise control. It only reads the
// control's own switch (its rows are disabled while it is off) and adds
// nothing of its own: every write comes from a slider.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Controls/SliderControlFeature.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditsModel/Control.h"
#include "EditsModel/Tools/Denoise.h"
#include "FeatureStore/Action.h"
#include "SharedState/Shared.h"

namespace pelora {

struct DenoiseToolFeature {
  using BlurRadiusSlider = SliderControlFeature<Control<Denoise::BlurRadius>>;
  using LumContributionSlider = SliderControlFeature<Control<Denoise::LumContribution>>;
  using ChromContributionSlider = SliderControlFeature<Control<Denoise::ChromContribution>>;

  struct State {
    Shared<Control<Denoise>> control;
    // The parent's chain followed by the denoise control's switch.
    EnabledContext context;
    BlurRadiusSlider::State blurRadius;
    LumContributionSlider::State lumContribution;
    ChromContributionSlider::State chromContribution;

    State(Shared<Control<Denoise>> control, const EnabledContext& parent);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, blurRadius, lumContribution, chromContribution)
  };

  struct blurRadius {
    BlurRadiusSlider::Action action;
    PELORA_CASE(blurRadius, "blurRadius", action)
  };
  struct lumContribution {
    LumContributionSlider::Action action;
    PELORA_CASE(lumContribution, "lumContribution", action)
  };
  struct chromContribution {
    ChromContributionSlider::Action action;
    PELORA_CASE(chromContribution, "chromContribution", action)
  };
  struct Action : std::variant<blurRadius, lumContribution, chromContribution> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
