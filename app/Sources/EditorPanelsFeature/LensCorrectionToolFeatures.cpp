#include "EditorPanelsFeature/DNGCorrectionsToolFeature.h"
#include "EditorPanelsFeature/EmbeddedCorrectionsToolFeature.h"

namespace pelora {

DNGCorrectionsToolFeature::State::State(Shared<Control<DNGCorrections>> control_, const EnabledContext& parent)
    : control(std::move(control_)),
      context(parent.appending(control)),
      stage2(control.field(&Control<DNGCorrections>::value, &DNGCorrections::stage2), context,
             keyPath(&DNGCorrections::Stage2::isOn)) {}

Effect<DNGCorrectionsToolFeature::Action> DNGCorrectionsToolFeature::reduce(State& state, const Action& action) const {
  using F = DNGCorrectionsToolFeature;
  static const auto body = scope<F>(&State::stage2, &F::stage2::action, Stage2Toggle{});
  return body.reduce(state, action);
}

EmbeddedCorrectionsToolFeature::State::State(Shared<Control<EmbeddedCorrections>> control_,
                                             const EnabledContext& parent)
    : control(std::move(control_)),
      context(parent.appending(control)),
      distortion(control.field(&Control<EmbeddedCorrections>::value, &EmbeddedCorrections::distortion), context,
                 keyPath(&EmbeddedCorrections::Distortion::isOn)),
      vignette(control.field(&Control<EmbeddedCorrections>::value, &EmbeddedCorrections::vignette), context,
               keyPath(&EmbeddedCorrections::Vignette::isOn)) {}

Effect<EmbeddedCorrectionsToolFeature::Action> EmbeddedCorrectionsToolFeature::reduce(State& state,
                                                                                      const Action& action) const {
  using F = EmbeddedCorrectionsToolFeature;
  static const auto body = combine(scope<F>(&State::distortion, &F::distortion::action, DistortionToggle{}),
                                   scope<F>(&State::vignette, &F::vignette::action, VignetteToggle{}));
  return body.reduce(state, action);
}

}  // namespace pelora
