/*
 * Tests the step that picks the projects folder, against a real settings database in a temporary
 * folder. Appearing creates the default template, `task` has the template's path binding observed,
 * and what becomes of that binding comes back as a pathBindingStatus action. The step is ready
 * when that status is open and no error from choosing a folder is held. Observations re-fetch
 * within each write, so a test can name the new `configuration` in the send that causes the write
 * or the next one after it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "OnboardingFeature/ProjectSetupFeature.h"
#include "OnboardingTesting.h"
#include "SettingsModel/PathRegistration.h"

namespace pelora {
namespace {

using ProjectSetupF = ProjectSetupFeature;
using testing::OnboardingEnvironment;

// The state is made within the environment, where its `configuration` finds the database. The
// values from that first fetch are already accepted when the store is returned, so a test starts
// with nothing left to receive.
std::unique_ptr<TestStore<ProjectSetupF>> makeProjectSetupStore(const OnboardingEnvironment& environment) {
  auto state = environment.run([] { return ProjectSetupF::State(); });
  return environment.store<ProjectSetupF>(std::move(state));
}

// An empty result covers two cases, no template and a template without a binding; a test that has
// to tell them apart looks at the configuration itself.
std::optional<PathBinding::ID> bindingOf(const std::optional<ProjectConfiguration>& configuration) {
  if (!configuration || !configuration->pathBinding) return std::nullopt;
  return configuration->pathBinding->id;
}

TEST(ProjectSetupFeature, AppearingOnAFreshDatabaseMakesTheTemplateAndTheStatusLeavesPending) {
  OnboardingEnvironment environment;
  auto store = makeProjectSetupStore(environment);
  EXPECT_FALSE(store->state().configuration.get());
  EXPECT_EQ(store->state().pathBindingStatus, PathBindingStatus(PathBindingStatus::Pending{}));
  // Pending keeps the step from being ready but has no message, unlike Missing, which tells the
  // user to choose another location.
  EXPECT_FALSE(store->state().isReady());
  EXPECT_FALSE(store->state().message());

  // The expected value is read inside the lambda, because before this send there is no template in
  // the database to compare with.
  store->send(ProjectSetupF::onAppear{}, [&](ProjectSetupF::State& s) { s.configuration.expectValue(environment.defaultConfiguration()); });
  EXPECT_EQ(environment.count("projectTemplates"), 1);
  const auto configuration = environment.defaultConfiguration();
  ASSERT_TRUE(configuration && configuration->pathBinding);

  // A second appearance finds the template there.
  store->send(ProjectSetupF::onAppear{});
  EXPECT_EQ(environment.count("projectTemplates"), 1);

  store->send(ProjectSetupF::task{});
  // The id comes from the template made above; observing it opens the environment's stream, which
  // yields one open state at once.
  store->receive(ProjectSetupF::observeBinding{bindingOf(configuration)});
  store->receive(ProjectSetupF::pathBindingStatus{PathBindingStatus::Open{}},
                 [](ProjectSetupF::State& s) { s.pathBindingStatus = PathBindingStatus::Open{}; });
  EXPECT_TRUE(store->state().isReady());
  // The binding's stream never ends, so its observation is still running here and has to be given
  // up explicitly.
  store->skipInFlightEffects();
}

TEST(ProjectSetupFeature, ATemplateWithoutABindingHereIsMissing) {
  OnboardingEnvironment environment;
  environment.run([&] {
    environment.settings.write([](Connection& c) { createDefaultProjectTemplateIfNeeded(c); });
    // Removes the bindings and leaves the template, so the configuration below exists but its
    // pathBinding is empty.
    environment.settings.write([](Connection& c) { c.execute("DELETE FROM pathBindings"); });
  });
  auto store = makeProjectSetupStore(environment);
  const auto configuration = store->state().configuration.get();
  ASSERT_TRUE(configuration);
  EXPECT_FALSE(configuration->pathBinding);
  store->send(ProjectSetupF::task{});
  // With no id there is no stream to follow. Missing comes from the empty id itself; the
  // environment's stream would have yielded Open.
  store->receive(ProjectSetupF::observeBinding{std::nullopt});
  store->receive(ProjectSetupF::pathBindingStatus{PathBindingStatus::Missing{}},
                 [](ProjectSetupF::State& s) { s.pathBindingStatus = PathBindingStatus::Missing{}; });
  EXPECT_EQ(store->state().message(),
            "A projects folder isn't set up on this machine. Please choose a different location in Settings.");
  EXPECT_FALSE(store->state().isReady());
  store->skipInFlightEffects();
}

TEST(ProjectSetupFeature, OneBindingDeliveredTwiceIsObservedOnce) {
  OnboardingEnvironment environment;
  environment.run([&] { environment.settings.write([](Connection& c) { createDefaultProjectTemplateIfNeeded(c); }); });
  auto store = makeProjectSetupStore(environment);
  const auto id = bindingOf(store->state().configuration.get());
  ASSERT_TRUE(id);
  store->send(ProjectSetupF::task{});
  store->receive(ProjectSetupF::observeBinding{id});
  store->receive(ProjectSetupF::pathBindingStatus{PathBindingStatus::Open{}},
                 [](ProjectSetupF::State& s) { s.pathBindingStatus = PathBindingStatus::Open{}; });
  // A write that changes the template but not its binding re-fetches the
  // configuration; the binding is the same, so nothing is observed anew.
  auto renamed = *store->state().configuration.get();
  // Has to match the name the UPDATE below writes; the rest of the configuration is expected back
  // unchanged.
  renamed.projectTemplate.name = "Renamed";
  environment.settings.write([](Connection& c) { c.execute("UPDATE projectTemplates SET name = 'Renamed'"); });
  // Sets the flag to the false it already holds, so the re-fetched configuration is the one change
  // this send has to account for. No observeBinding is received after it.
  store->send(ProjectSetupF::binding{BindingAction<ProjectSetupF::State>::set(&ProjectSetupF::State::isDirectoryPickerPresented, false)},
              [&](ProjectSetupF::State& s) { s.configuration.expectValue(renamed); });
  store->skipInFlightEffects();
}

TEST(ProjectSetupFeature, AFailedChoiceShowsItsTextUntilAChoiceSucceeds) {
  OnboardingEnvironment environment;
  environment.run([&] { environment.settings.write([](Connection& c) { createDefaultProjectTemplateIfNeeded(c); }); });
  auto store = makeProjectSetupStore(environment);
  // The status is sent by hand and `task` is not, so no observation runs and the statuses in this
  // test are the ones it sends itself.
  store->send(ProjectSetupF::pathBindingStatus{PathBindingStatus::Open{}},
              [](ProjectSetupF::State& s) { s.pathBindingStatus = PathBindingStatus::Open{}; });
  EXPECT_TRUE(store->state().isReady());

  store->send(ProjectSetupF::locationButtonTapped{}, [](ProjectSetupF::State& s) { s.isDirectoryPickerPresented = true; });
  ExpectedIssues issue("onboarding file importer");
  store->send(ProjectSetupF::fileImporterResult{TaskResult<std::vector<URL>>::failure(
                  std::make_exception_ptr(std::runtime_error("no access")))},
              [](ProjectSetupF::State& s) {
                s.isDirectoryPickerPresented = false;
                s.fileImporterError = "Could not access folder";
              });
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_EQ(store->state().message(), "Could not access folder");
  // The status is still Open, so it is the held error that makes the step unready.
  EXPECT_FALSE(store->state().isReady());
  // A status change leaves the error in place.
  store->send(ProjectSetupF::pathBindingStatus{PathBindingStatus::Offline{"Card"}},
              [](ProjectSetupF::State& s) { s.pathBindingStatus = PathBindingStatus::Offline{"Card"}; });
  store->send(ProjectSetupF::pathBindingStatus{PathBindingStatus::Open{}},
              [](ProjectSetupF::State& s) { s.pathBindingStatus = PathBindingStatus::Open{}; });
  EXPECT_FALSE(store->state().isReady());

  // An empty choice and a cancelled panel only close the panel.
  store->send(ProjectSetupF::locationButtonTapped{}, [](ProjectSetupF::State& s) { s.isDirectoryPickerPresented = true; });
  // A success without any URL. The error of the earlier failure is not among the changes, so it
  // remains.
  store->send(ProjectSetupF::fileImporterResult{TaskResult<std::vector<URL>>::success({})},
              [](ProjectSetupF::State& s) { s.isDirectoryPickerPresented = false; });
  store->send(ProjectSetupF::locationButtonTapped{}, [](ProjectSetupF::State& s) { s.isDirectoryPickerPresented = true; });
  store->send(ProjectSetupF::fileImporterCancelled{}, [](ProjectSetupF::State& s) { s.isDirectoryPickerPresented = false; });

  // A chosen folder becomes the template's root and clears the error.
  const auto before = store->state().configuration.get();
  // The panel was closed by the cancel above, so its flag is not among the changes this time.
  store->send(ProjectSetupF::fileImporterResult{TaskResult<std::vector<URL>>::success({URL::fileURL("/Volumes/Work/Projects", true)})},
              [&](ProjectSetupF::State& s) {
                s.fileImporterError.reset();
                s.configuration.expectValue(environment.defaultConfiguration());
              });
  const auto after = store->state().configuration.get();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->pathRegistration.originalUrl, RootURL::fromFileSystemPath("/Volumes/Work/Projects"));
  // Another folder comes with another binding id, whereas renaming the template in the test above
  // kept its id. That difference decides whether a new observation is due.
  EXPECT_NE(bindingOf(after), bindingOf(before));
  // Ready at once: the error is gone and the status is still the Open sent earlier, as nothing
  // here observes the new binding.
  EXPECT_TRUE(store->state().isReady());
}

TEST(ProjectSetupFeature, AChoiceThatCannotBeRecordedKeepsTheEarlierFolder) {
  OnboardingEnvironment environment;
  environment.run([&] { environment.settings.write([](Connection& c) { createDefaultProjectTemplateIfNeeded(c); }); });
  auto store = makeProjectSetupStore(environment);
  const auto before = store->state().configuration.get();
  environment.settings.write([](Connection& c) {
    // RAISE(ABORT) makes the update fail and undoes it, so the choice breaks off when it reaches
    // the template's row. The trigger is created after the setup, whose own writes have to pass.
    c.execute("CREATE TRIGGER refuse BEFORE UPDATE ON projectTemplates BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  // A choice that cannot be stored is shown with the same text as a picker that failed.
  store->send(ProjectSetupF::fileImporterResult{TaskResult<std::vector<URL>>::success({URL::fileURL("/srv/elsewhere", true)})},
              [](ProjectSetupF::State& s) { s.fileImporterError = "Could not access folder"; });
  // Read anew from the database, so the comparison covers what was stored and not just what the
  // store holds.
  EXPECT_EQ(environment.defaultConfiguration(), before);
  // A URL that is not a file URL, or no configuration: nothing happens.
  store->send(ProjectSetupF::fileImporterResult{TaskResult<std::vector<URL>>::success({*URL::fromString("https://example.com/")})});
}

}  // namespace
}  // namespace pelora
