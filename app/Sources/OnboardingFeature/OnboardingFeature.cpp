/*
 * Runs the first-run flow as one reducer over a variant of step states. An action for a step goes
 * first to that step's feature through `Destination`, then to `transition`, which replaces the
 * step when it reports that it is done. `canCreateProject` is kept beside the variant because a
 * step's state is destroyed when the next one takes its place. The two buttons of the last step
 * end the flow through `finish`.
 */
#include "OnboardingFeature/OnboardingFeature.h"

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

using OnboardingDestination = OnboardingFeature::Destination;
using OnboardingAction = OnboardingFeature::Action;

// The answer leaves as an action of the flow itself, for whoever embeds it; `createProject` is
// true for the create button and false for skip.
Effect<OnboardingAction> finish(bool createProject) {
  return Effect<OnboardingAction>::send(
      OnboardingFeature::delegate{OnboardingFeature::Delegate::didFinish{createProject}});
}

// The moves between the steps. It looks only at the action, never at the
// step on screen: a step's report moves the flow on whichever step shows.
Effect<OnboardingAction> transition(OnboardingFeature::State& state, const OnboardingAction& action) {
  const auto* step = std::get_if<OnboardingFeature::destination>(&action);
  // The flow's own `delegate` action stops here, so the message sent by `finish` causes no further
  // move.
  if (!step) return {};
  if (const auto* settings = std::get_if<OnboardingDestination::settings>(&step->action)) {
    if (const auto* report = std::get_if<SettingsSetupFeature::delegate>(&settings->action)) {
      state.canCreateProject = std::get<SettingsSetupFeature::Delegate::didFinish>(report->message.value).createProject;
      // Assigning another alternative destroys the settings step's state, folder status included;
      // only the flag copied above outlives it.
      state.destination = ImportSourcesSetupFeature::State();
      // The folder's status has no screen any more: its watch ends with
      // the step, or each later status would reach a step that is gone.
      return Effect<OnboardingAction>::cancel(ProjectSetupFeature::CancelId::observeBinding);
    }
  } else if (const auto* sources = std::get_if<OnboardingDestination::importSources>(&step->action)) {
    // Any report of this step moves on, as its content is not looked at. The finished step gets
    // the flag as it stands now.
    if (std::holds_alternative<ImportSourcesSetupFeature::delegate>(sources->action))
      state.destination = FinishedFeature::State{state.canCreateProject};
  } else if (const auto* finished = std::get_if<OnboardingDestination::finished>(&step->action)) {
    if (std::holds_alternative<FinishedFeature::createProjectButtonTapped>(finished->action)) return finish(true);
    if (std::holds_alternative<FinishedFeature::skipButtonTapped>(finished->action)) return finish(false);
  }
  return {};
}

}  // namespace

Effect<OnboardingDestination::Action> OnboardingDestination::reduce(State& state, const Action& action) const {
  // Pairs each action case with the feature that handles it; a new step needs an entry here as
  // well as in both variants.
  static const auto body = oneOf<OnboardingDestination>(enumCase(&settings::action, SettingsSetupFeature{}),
                                                        enumCase(&importSources::action, ImportSourcesSetupFeature{}),
                                                        enumCase(&finished::action, FinishedFeature{}));
  return body.reduce(state, action);
}

// Building the settings state also builds the project state, which loads from the
// `SettingsDatabaseKey` dependency, so that must be in place before a flow state is created.
OnboardingFeature::State::State() : destination(SettingsSetupFeature::State()) {}
OnboardingFeature::State::State(const State&) = default;
OnboardingFeature::State::State(State&&) noexcept = default;
OnboardingFeature::State& OnboardingFeature::State::operator=(const State&) = default;
OnboardingFeature::State& OnboardingFeature::State::operator=(State&&) noexcept = default;
OnboardingFeature::State::~State() = default;

Effect<OnboardingAction> OnboardingFeature::reduce(State& state, const OnboardingAction& action) const {
  // The step comes before the transition: a settings report must reach the settings feature while
  // its state is still there. In the other order `destination` would already hold the import
  // sources step, and the report would count as an action of another step.
  static const auto body = combine(scope<OnboardingFeature>(&State::destination, &destination::action, Destination{}),
                                   reducer<OnboardingFeature>(&transition));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(OnboardingFeature::Destination)
PELORA_ACTION_DEFINITION(OnboardingFeature)
PELORA_STATE_DEFINITION(OnboardingFeature)

}  // namespace pelora
