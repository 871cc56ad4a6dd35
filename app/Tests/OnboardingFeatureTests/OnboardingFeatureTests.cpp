/*
 * Tests the first-run flow, which holds the step it shows as a variant in `destination` and moves
 * on when a step's delegate report arrives. The settings report carries a flag that the flow keeps
 * in canCreateProject and hands to the finished step once the import step has reported. A press on
 * the finished step becomes a report of the flow itself. The remaining tests cover the finished
 * step on its own and the screen values with their equality, hash and reduction.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "OnboardingFeature/OnboardingFeature.h"
#include "OnboardingTesting.h"

namespace pelora {
namespace {

using F = OnboardingFeature;
using D = F::Destination;
using testing::OnboardingEnvironment;

// Builds the report just as the settings step sends it, so a test can move the flow without
// playing through that step.
F::Action settingsDidFinish(bool createProject) {
  return F::destination{D::settings{SettingsSetupFeature::delegate{
      SettingsSetupFeature::Delegate{SettingsSetupFeature::Delegate::didFinish{createProject}}}}};
}
// Carries no value: the finished step that follows takes its flag from what the settings report
// left in canCreateProject.
F::Action importSourcesDidFinish() {
  return F::destination{D::importSources{
      ImportSourcesSetupFeature::delegate{ImportSourcesSetupFeature::Delegate{ImportSourcesSetupFeature::Delegate::didFinish{}}}}};
}
F::Action finished(FinishedFeature::Action action) { return F::destination{D::finished{std::move(action)}}; }
F::Action didFinish(bool createProject) { return F::delegate{F::Delegate::didFinish{createProject}}; }

// The state is made inside environment.run because its fetched fields load from the settings
// database at that point. `adjust` edits it before the store takes it, so those edits are the
// starting point and not changes a test has to name.
std::unique_ptr<TestStore<F>> makeStore(const OnboardingEnvironment& environment,
                                        std::function<void(F::State&)> adjust = {}) {
  auto state = environment.run([] { return F::State(); });
  if (adjust) adjust(state);
  return environment.store<F>(std::move(state));
}

TEST(OnboardingFeature, ARunGoesFromSettingsThroughImportSourcesToFinished) {
  // Both values are run, so a flag that was dropped or fixed on the way to the finished step would
  // fail one of the passes.
  for (bool createProject : {true, false}) {
    OnboardingEnvironment environment;
    auto store = makeStore(environment);
    EXPECT_TRUE(std::holds_alternative<SettingsSetupFeature::State>(store->state().destination));
    EXPECT_FALSE(store->state().canCreateProject);

    store->send(settingsDidFinish(createProject), [&](F::State& s) {
      s.canCreateProject = createProject;
      // The expected step is made with the same dependencies, so that its fetched fields load from
      // the same database as the flow's.
      s.destination = environment.run([] { return ImportSourcesSetupFeature::State(); });
    });
    store->send(importSourcesDidFinish(),
                [&](F::State& s) { s.destination = FinishedFeature::State{createProject}; });
    // The flow stays on the finished step after its report.
    store->send(finished(FinishedFeature::skipButtonTapped{}));
    // Skipping reports false in both passes, also where the finished step was given true.
    store->receive(didFinish(false));
  }
}

TEST(OnboardingFeature, CreateAProjectReportsTrueWhateverTheStepOffersAndEachPressReports) {
  OnboardingEnvironment environment;
  // The finished step starts with false, so the true reported below can only come from the button
  // pressed.
  auto store = makeStore(environment, [](F::State& s) { s.destination = FinishedFeature::State{false}; });
  store->send(finished(FinishedFeature::createProjectButtonTapped{}));
  store->receive(didFinish(true));
  store->send(finished(FinishedFeature::createProjectButtonTapped{}));
  store->receive(didFinish(true));
  store->send(finished(FinishedFeature::skipButtonTapped{}));
  store->receive(didFinish(false));
  // A report sent into the flow changes nothing.
  store->send(didFinish(true));
}

TEST(OnboardingFeature, AReportOfAnotherStepStillMovesTheFlow) {
  OnboardingEnvironment environment;
  auto store = makeStore(environment, [](F::State& s) { s.destination = FinishedFeature::State{false}; });
  {
    // The settings step is not the one showing, so its action raises an issue; the flow still acts
    // on the report and goes from the finished step back to the import step.
    ExpectedIssues issue("was sent while the state holds another case");
    store->send(settingsDidFinish(true), [&](F::State& s) {
      s.canCreateProject = true;
      s.destination = environment.run([] { return ImportSourcesSetupFeature::State(); });
    });
    // Checked within the braces, so this expectation is over before the next one, which has the
    // same text, begins.
    EXPECT_EQ(issue.matched(), 1);
  }
  // The import step is showing again and takes its action without an issue, working on the state
  // that the out-of-place report created.
  store->send(F::destination{D::importSources{ImportSourcesSetupFeature::discovery{CatalogDiscoveryFeature::candidateToggled{
                  CatalogSource::photosLibrary(), true}}}},
              [](F::State& s) {
                std::get<ImportSourcesSetupFeature::State>(s.destination)
                    .discovery.selection.insert(CatalogSource::photosLibrary());
              });
  ExpectedIssues issue("was sent while the state holds another case");
  // First of the two issues counted at the end. The import report after it comes from the step
  // that is showing and raises none; the skip sent once the finished step shows is the second.
  store->send(F::destination{D::settings{SettingsSetupFeature::continueButtonTapped{}}});
  // The true is the value the out-of-place settings report stored in canCreateProject.
  store->send(importSourcesDidFinish(), [](F::State& s) { s.destination = FinishedFeature::State{true}; });
  // An action of the import step other than its report, while another step
  // shows, changes nothing.
  store->send(F::destination{D::importSources{ImportSourcesSetupFeature::skipButtonTapped{}}});
  EXPECT_EQ(issue.matched(), 2);
}

TEST(FinishedFeature, ItsButtonsChangeNothingAndTheLinksCarryTheQuery) {
  TestStore<FinishedFeature> store(FinishedFeature::State{true});
  // On its own the step sends nothing back for a press; the report comes from the flow that
  // contains it.
  store.send(FinishedFeature::createProjectButtonTapped{});
  store.send(FinishedFeature::skipButtonTapped{});
  EXPECT_EQ(FinishedFeature::linkAddress("/docs/keyboard-shortcuts/"),
            "https://pelora.app/docs/keyboard-shortcuts/?utm_source=app&utm_content=onboarding");
}

TEST(OnboardingScreen, ScreensCompareAndHashByAllThreeFields) {
  EXPECT_EQ(OnboardingScreen::setup(), (OnboardingScreen{OnboardingImage::tree, OnboardingBlendMode::normal, 0.8}));
  EXPECT_EQ(OnboardingScreen::finished(), (OnboardingScreen{OnboardingImage::moab, OnboardingBlendMode::normal, 0.75}));
  EXPECT_FALSE(OnboardingScreen::blank().image);
  EXPECT_EQ(OnboardingScreenPreferenceKey::defaultValue(), OnboardingScreen::blank());
  OnboardingScreen lighter = OnboardingScreen::setup();
  lighter.opacity = 0.5;
  EXPECT_NE(lighter, OnboardingScreen::setup());
  // Five values go in, with setup twice. `lighter` differs from setup in opacity alone and still
  // counts as its own entry, so four remain.
  std::unordered_set<OnboardingScreen> screens{OnboardingScreen::blank(), OnboardingScreen::setup(),
                                               OnboardingScreen::finished(), lighter, OnboardingScreen::setup()};
  EXPECT_EQ(screens.size(), 4u);
  const OnboardingScreen zero{std::nullopt, OnboardingBlendMode::normal, 0.0};
  // 0.0 and -0.0 compare equal although their bits differ. A hash of the raw bits would give equal
  // screens different hashes and break lookups in the set.
  const OnboardingScreen negativeZero{std::nullopt, OnboardingBlendMode::normal, -0.0};
  EXPECT_EQ(zero, negativeZero);
  EXPECT_EQ(zero.hashValue(), negativeZero.hashValue());
  // The later published value wins.
  OnboardingScreen value = OnboardingScreenPreferenceKey::defaultValue();
  // `value` goes from blank to setup to finished, as each call replaces what the one before left.
  OnboardingScreenPreferenceKey::reduce(value, OnboardingScreen::setup());
  OnboardingScreenPreferenceKey::reduce(value, OnboardingScreen::finished());
  EXPECT_EQ(value, OnboardingScreen::finished());
}

}  // namespace
}  // namespace pelora
