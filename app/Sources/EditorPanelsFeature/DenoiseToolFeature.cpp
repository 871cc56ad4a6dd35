/*
 * Builds the three slider states of the denoise group over one shared control and routes each
 * action to the slider it belongs to. The constructor extends the parent's enabled chain once and
 * hands the result to every slider, so all three follow the same switches. The reducer holds no
 * logic beyond that routing.
 */
#include "EditorPanelsFeature/DenoiseToolFeature.h"

namespace pelora {

// Members are initialized in the order the header declares them: control, then context, then the
// sliders, which read both. Moving control below either would read it before it exists. control_
// is empty-handed after the move, so everything later uses the member.
DenoiseToolFeature::State::State(Shared<Control<Denoise>> control_, const EnabledContext& parent)
    : control(std::move(control_)),
      context(parent.appending(control)),
      blurRadius(control.field(&Control<Denoise>::value, &Denoise::blurRadius), context,
                 keyPath(&Denoise::BlurRadius::amount), true),
      lumContribution(control.field(&Control<Denoise>::value, &Denoise::lumContribution), context,
                      keyPath(&Denoise::LumContribution::amount), true),
      chromContribution(control.field(&Control<Denoise>::value, &Denoise::chromContribution), context,
                        keyPath(&Denoise::ChromContribution::amount), true) {}

Effect<DenoiseToolFeature::Action> DenoiseToolFeature::reduce(State& state, const Action& action) const {
  using F = DenoiseToolFeature;
  // Built on the first call and reused for every state, so nothing that belongs to one state may
  // be kept in it.
  static const auto body =
      combine(scope<F>(&State::blurRadius, &F::blurRadius::action, BlurRadiusSlider{}),
              scope<F>(&State::lumContribution, &F::lumContribution::action, LumContributionSlider{}),
              scope<F>(&State::chromContribution, &F::chromContribution::action, ChromContributionSlider{}));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(DenoiseToolFeature)
PELORA_STATE_DEFINITION(DenoiseToolFeature)
DenoiseToolFeature::State::State(const State&) = default;
DenoiseToolFeature::State::State(State&&) noexcept = default;
DenoiseToolFeature::State& DenoiseToolFeature::State::operator=(const State&) = default;
DenoiseToolFeature::State& DenoiseToolFeature::State::operator=(State&&) noexcept = default;
DenoiseToolFeature::State::~State() = default;

}  // namespace pelora
