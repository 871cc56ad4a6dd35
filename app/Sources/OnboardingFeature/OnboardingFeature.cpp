#include "OnboardingFeature/OnboardingFeature.h"

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

using F = OnboardingFeature;
using D = F::Destination;
using Action = F::Action;

Effect<Action> finish(bool createProject) {
  return Effect<Action>::send(F::delegate{F::Delegate::didFinish{createProject}});
}

// The moves between the steps. It looks only at the action, never at the
// step on screen: a step's report moves the flow on whichever step shows.
Effect<Action> transition(F::State& state, const Action& action) {
  const auto* step = std::get_if<F::destination>(&action);
  if (!step) return {};
  if (const auto* settings = std::get_if<D::settings>(&step->action)) {
    if (const auto* report = std::get_if<SettingsSetupFeature::delegate>(&settings->action)) {
      state.canCreateProject = std::get<SettingsSetupFeature::Delegate::didFinish>(report->message.value).createProject;
      state.destination = ImportSourcesSetupFeature::State();
      // The folder's status has no screen any more: its watch ends with
      // the step, or each later status would reach a step that is gone.
      return Effect<Action>::cancel(ProjectSetupFeature::CancelId::observeBinding);
    }
  } else if (const auto* sources = std::get_if<D::importSources>(&step->action)) {
    if (std::holds_alternative<ImportSourcesSetupFeature::delegate>(sources->action))
      state.destination = FinishedFeature::State{state.canCreateProject};
  } else if (const auto* finished = std::get_if<D::finished>(&step->action)) {
    if (std::holds_alternative<FinishedFeature::createProjectButtonTapped>(finished->action)) return finish(true);
    if (std::holds_alternative<FinishedFeature::skipButtonTapped>(finished->action)) return finish(false);
  }
  return {};
}

}  // namespace

Effect<D::Action> D::reduce(State& state, const Action& action) const {
  static const auto body = oneOf<D>(enumCase(&settings::action, SettingsSetupFeature{}),
                                    enumCase(&importSources::action, ImportSourcesSetupFeature{}),
                                    enumCase(&finished::action, FinishedFeature{}));
  return body.reduce(state, action);
}

F::State::State() : destination(SettingsSetupFeature::State()) {}
F::State::State(const State&) = default;
F::State::State(State&&) noexcept = default;
F::State& F::State::operator=(const State&) = default;
F::State& F::State::operator=(State&&) noexcept = default;
F::State::~State() = default;

Effect<Action> F::reduce(State& state, const Action& action) const {
  static const auto body =
      combine(scope<F>(&State::destination, &destination::action, Destination{}), reducer<F>(&transition));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(OnboardingFeature::Destination)
PELORA_ACTION_DEFINITION(OnboardingFeature)
PELORA_STATE_DEFINITION(OnboardingFeature)

}  // namespace pelora
