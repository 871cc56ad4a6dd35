#include "OnboardingFeature/SettingsSetupFeature.h"

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

using F = SettingsSetupFeature;
using Action = F::Action;

// Whether a project can be created is read when the step ends, so a folder
// that became usable during the download counts.
Effect<Action> finished(const F::State& state) {
  return Effect<Action>::send(F::delegate{F::Delegate{F::Delegate::didFinish{state.project.isReady()}}});
}

Effect<Action> reduceOwn(F::State& state, const Action& action) {
  if (std::holds_alternative<F::continueButtonTapped>(action)) {
    if (!state.canContinue()) return {};
    if (state.lensfun.needsInstall())
      return Effect<Action>::send(F::lensfun{LensfunSetupFeature::installButtonTapped{}});
    return finished(state);
  }
  if (const auto* child = std::get_if<F::lensfun>(&action);
      child && std::holds_alternative<LensfunSetupFeature::delegate>(child->action))
    return finished(state);
  return {};
}

}  // namespace

F::State::State() = default;
F::State::State(const State&) = default;
F::State::State(State&&) noexcept = default;
F::State& F::State::operator=(const State&) = default;
F::State& F::State::operator=(State&&) noexcept = default;
F::State::~State() = default;

Effect<Action> F::reduce(State& state, const Action& action) const {
  static const auto body = combine(scope<F>(&State::lensfun, &lensfun::action, LensfunSetupFeature{}),
                                   scope<F>(&State::project, &project::action, ProjectSetupFeature{}),
                                   reducer<F>(&reduceOwn));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(SettingsSetupFeature)
PELORA_STATE_DEFINITION(SettingsSetupFeature)

}  // namespace pelora
