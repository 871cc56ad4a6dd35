#include "OnboardingFeature/SettingsSetupFeature.h"

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

using SettingsSetupAction = SettingsSetupFeature::Action;

// Whether a project can be created is read when the step ends, so a folder
// that became usable during the download counts.
Effect<SettingsSetupAction> settingsSetupFinished(const SettingsSetupFeature::State& state) {
  return Effect<SettingsSetupAction>::send(SettingsSetupFeature::delegate{
      SettingsSetupFeature::Delegate{SettingsSetupFeature::Delegate::didFinish{state.project.isReady()}}});
}

Effect<SettingsSetupAction> reduceSettingsSetupOwn(SettingsSetupFeature::State& state,
                                                   const SettingsSetupAction& action) {
  if (std::holds_alternative<SettingsSetupFeature::continueButtonTapped>(action)) {
    if (!state.canContinue()) return {};
    if (state.lensfun.needsInstall())
      return Effect<SettingsSetupAction>::send(
          SettingsSetupFeature::lensfun{LensfunSetupFeature::installButtonTapped{}});
    return settingsSetupFinished(state);
  }
  if (const auto* child = std::get_if<SettingsSetupFeature::lensfun>(&action);
      child && std::holds_alternative<LensfunSetupFeature::delegate>(child->action))
    return settingsSetupFinished(state);
  return {};
}

}  // namespace

SettingsSetupFeature::State::State() = default;
SettingsSetupFeature::State::State(const State&) = default;
SettingsSetupFeature::State::State(State&&) noexcept = default;
SettingsSetupFeature::State& SettingsSetupFeature::State::operator=(const State&) = default;
SettingsSetupFeature::State& SettingsSetupFeature::State::operator=(State&&) noexcept = default;
SettingsSetupFeature::State::~State() = default;

Effect<SettingsSetupAction> SettingsSetupFeature::reduce(State& state, const SettingsSetupAction& action) const {
  static const auto body =
      combine(scope<SettingsSetupFeature>(&State::lensfun, &lensfun::action, LensfunSetupFeature{}),
              scope<SettingsSetupFeature>(&State::project, &project::action, ProjectSetupFeature{}),
              reducer<SettingsSetupFeature>(&reduceSettingsSetupOwn));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(SettingsSetupFeature)
PELORA_STATE_DEFINITION(SettingsSetupFeature)

}  // namespace pelora
