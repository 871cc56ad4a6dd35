/*
 * Joins the lens data and projects folder features into one step and decides when it is done.
 * Continue either starts the installation or goes straight to `settingsSetupFinished`, which the
 * lens feature's `didFinish` also reaches. From there `report` sends the result at once, or
 * `awaitsFolderStatus` holds it back until a project action settles the status or the timer ends.
 */
#include "OnboardingFeature/SettingsSetupFeature.h"

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

using SettingsSetupAction = SettingsSetupFeature::Action;

// Whether a project can be created is read when the step ends, so a folder
// that became usable during the download counts.
Effect<SettingsSetupAction> report(SettingsSetupFeature::State& state) {
  // Clearing the flag and cancelling the timer belong together: a later project action or a late
  // timer must not report a second time.
  state.awaitsFolderStatus = false;
  return Effect<SettingsSetupAction>::merge(
      Effect<SettingsSetupAction>::cancel(SettingsSetupFeature::CancelId::folderStatusWait),
      Effect<SettingsSetupAction>::send(SettingsSetupFeature::delegate{
          SettingsSetupFeature::Delegate{SettingsSetupFeature::Delegate::didFinish{state.project.isReady()}}}));
}

// An error counts as known even while the status is pending, because `isReady` is false then
// whatever status arrives.
bool folderStatusKnown(const ProjectSetupFeature::State& project) {
  return project.fileImporterError || !std::holds_alternative<PathBindingStatus::Pending>(project.pathBindingStatus.value);
}

// Reports now when the folder's status is known, else once it is (or the
// wait runs out).
Effect<SettingsSetupAction> settingsSetupFinished(SettingsSetupFeature::State& state) {
  if (folderStatusKnown(state.project)) return report(state);
  // A wait already under way keeps its timer; starting again would push the limit further out.
  if (state.awaitsFolderStatus) return {};
  state.awaitsFolderStatus = true;
  return Effect<SettingsSetupAction>::run([](Send<SettingsSetupAction> send) {
           dependency<ContinuousClockKey>()->sleep(SettingsSetupFeature::folderStatusWait);
           send(SettingsSetupFeature::folderStatusWaitEnded{});
         })
      .cancellable(SettingsSetupFeature::CancelId::folderStatusWait, true);
}

Effect<SettingsSetupAction> reduceSettingsSetupOwn(SettingsSetupFeature::State& state,
                                                   const SettingsSetupAction& action) {
  if (std::holds_alternative<SettingsSetupFeature::continueButtonTapped>(action)) {
    // Checked here as well as offered to the view, so a tap that arrives during the installation
    // or the wait does nothing.
    if (!state.canContinue()) return {};
    // Nothing is reported yet on this path: the step goes on when the lens feature sends its
    // `delegate`, after a success or a dismissed alert.
    if (state.lensfun.needsInstall())
      return Effect<SettingsSetupAction>::send(
          SettingsSetupFeature::lensfun{LensfunSetupFeature::installButtonTapped{}});
    return settingsSetupFinished(state);
  }
  if (const auto* child = std::get_if<SettingsSetupFeature::lensfun>(&action);
      child && std::holds_alternative<LensfunSetupFeature::delegate>(child->action))
    return settingsSetupFinished(state);
  // Looks at the state after any project action, not at one kind of action: an arriving status
  // ends the wait, and so does a failed folder choice, which sets the error.
  if (std::holds_alternative<SettingsSetupFeature::project>(action) && state.awaitsFolderStatus &&
      folderStatusKnown(state.project))
    return report(state);
  // If the status is still pending when the time is up, `isReady` is false and the step reports
  // that no project can be created.
  if (std::holds_alternative<SettingsSetupFeature::folderStatusWaitEnded>(action) && state.awaitsFolderStatus)
    return report(state);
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
  // The children come before the step's own reducer, which reads what they have just stored. When
  // `pathBindingStatus` brings an open folder, `folderStatusKnown` must already see it, or the
  // wait would go on until another project action or the timer.
  static const auto body =
      combine(scope<SettingsSetupFeature>(&State::lensfun, &lensfun::action, LensfunSetupFeature{}),
              scope<SettingsSetupFeature>(&State::project, &project::action, ProjectSetupFeature{}),
              reducer<SettingsSetupFeature>(&reduceSettingsSetupOwn));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(SettingsSetupFeature)
PELORA_STATE_DEFINITION(SettingsSetupFeature)

}  // namespace pelora
