/*
 * Tests the settings step, which puts the lens-data step and the projects folder behind one
 * continue button. Continue either starts the lens installation or, when none is needed, leads
 * straight to didFinish; after an installation the lens step's own report leads there. The flag in
 * didFinish is whether the folder is ready. If the folder's status is still pending, the report is
 * held with awaitsFolderStatus until a status arrives or folderStatusWait has passed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "Coding/UUID.h"
#include "Concurrency/AsyncStream.h"
#include "FeatureStoreTesting/TestStore.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"
#include "OnboardingFeature/SettingsSetupFeature.h"
#include "OnboardingTesting.h"
#include "SettingsModel/PathRegistration.h"

namespace pelora {
namespace {

using SettingsSetupF = SettingsSetupFeature;
using L = LensfunSetupFeature;
using P = ProjectSetupFeature;
using testing::OnboardingEnvironment;

SettingsSetupF::Action settingsSetupDidFinish(bool createProject) { return SettingsSetupF::delegate{SettingsSetupF::Delegate{SettingsSetupF::Delegate::didFinish{createProject}}}; }

// Joins the shared environment with a lens client that counts its installations. The loops below
// make a new one for each pass, so database, clock and count start afresh.
struct Fixture {
  OnboardingEnvironment environment;
  std::shared_ptr<std::atomic<int>> installs = std::make_shared<std::atomic<int>>(0);

  Fixture() {
    // The counter is captured by value as a shared pointer, not through `this`, so the client's
    // copies and the test raise and read the same count.
    environment.extra = [installs = installs](DependencyValues& values) {
      auto client = LensCorrectionsClient::testValue();
      client.updateLensfunInstallation = [installs] {
        ++*installs;
        dependency<ContinuousClockKey>()->sleep(std::chrono::seconds(1));
        return LensfunInstallationResponse{URL::fileURL("/data/Lensfun", true),
                                           LensfunInstallationResponse::Status::installed};
      };
      values.set<LensCorrectionsClient>(client);
    };
  }
  // `adjust` can set the state of either inner step before the store exists, which lets a test
  // start midway without playing the actions that lead there.
  std::unique_ptr<TestStore<SettingsSetupF>> store(std::function<void(SettingsSetupF::State&)> adjust = {}) {
    auto state = environment.run([] { return SettingsSetupF::State(); });
    if (adjust) adjust(state);
    return environment.store<SettingsSetupF>(std::move(state));
  }
};

TEST(SettingsSetupFeature, TheFirstContinueInstallsAndTheReportFollowsTheInstallation) {
  Fixture f;
  auto store = f.store();
  EXPECT_EQ(store->state().lensfun.status, L::Status::missing);
  EXPECT_TRUE(store->state().lensfun.isInstallEnabled);
  // Continue changes no state itself. It sends the lens step's install button on, and the status
  // changes when that action is received.
  store->send(SettingsSetupF::continueButtonTapped{});
  store->receive(SettingsSetupF::lensfun{L::installButtonTapped{}}, [](SettingsSetupF::State& s) { s.lensfun.status = L::Status::installing; });
  // Continue while installing does nothing.
  EXPECT_FALSE(store->state().canContinue());
  store->send(SettingsSetupF::continueButtonTapped{});
  // The folder became usable during the download: it counts.
  store->send(SettingsSetupF::project{P::pathBindingStatus{PathBindingStatus::Open{}}},
              [](SettingsSetupF::State& s) { s.project.pathBindingStatus = PathBindingStatus::Open{}; });
  store->advance(std::chrono::seconds(1));
  // Matched by its case alone, since the answer inside the response does not matter to this step.
  store->receive([](const SettingsSetupF::Action& a) { return std::holds_alternative<SettingsSetupF::lensfun>(a); },
                 [](SettingsSetupF::State& s) { s.lensfun.status = L::Status::success; });
  store->receive(SettingsSetupF::lensfun{L::delegate{L::Delegate{L::Delegate::didFinish{}}}});
  store->receive(settingsSetupDidFinish(true));
  // Continue was pressed twice but only the first press led to an installation.
  EXPECT_EQ(f.installs->load(), 1);
}

TEST(SettingsSetupFeature, WithTheToggleOffOrAfterAnAttemptContinueReportsAtOnce) {
  for (L::Status status : {L::Status::missing, L::Status::success, L::Status::error}) {
    Fixture f;
    auto store = f.store([&](SettingsSetupF::State& s) {
      s.lensfun.status = status;
      // Pairs `missing` with the toggle off, and `success` and `error` with the toggle on, so each
      // pass lacks one of the two things an install needs.
      s.lensfun.isInstallEnabled = status != L::Status::missing;
      // A status that is already known, so the report is not held back; Missing makes its flag
      // false.
      s.project.pathBindingStatus = PathBindingStatus::Missing{};
    });
    store->send(SettingsSetupF::continueButtonTapped{});
    store->receive(settingsSetupDidFinish(false));
    EXPECT_EQ(f.installs->load(), 0);
  }
}

TEST(SettingsSetupFeature, CreateProjectIsTheFoldersReadinessWhenTheLensStepReports) {
  // Pending is left out because it does not lead to a report at once; the wait it causes is tested
  // below.
  const std::vector<std::pair<PathBindingStatus, bool>> cases = {
      {PathBindingStatus::Open{}, true},
      {PathBindingStatus::Missing{}, false},
      {PathBindingStatus::Offline{"Card"}, false},
      {PathBindingStatus::Unresolvable{"gone"}, false}};
  for (const auto& [status, ready] : cases) {
    Fixture f;
    auto store = f.store([&](SettingsSetupF::State& s) { s.project.pathBindingStatus = status; });
    // The lens step's report is sent straight in, as if its work had just ended, so neither an
    // installation nor the clock is involved.
    store->send(SettingsSetupF::lensfun{L::delegate{L::Delegate{L::Delegate::didFinish{}}}});
    store->receive(settingsSetupDidFinish(ready));
  }
  Fixture f;
  auto store = f.store([](SettingsSetupF::State& s) {
    s.project.pathBindingStatus = PathBindingStatus::Open{};
    // The folder is open, yet a held error from choosing a folder makes it unready, so the report
    // below carries false.
    s.project.fileImporterError = "Could not access folder";
  });
  store->send(SettingsSetupF::lensfun{L::delegate{L::Delegate{L::Delegate::didFinish{}}}});
  store->receive(settingsSetupDidFinish(false));
  // A report sent into the step changes nothing.
  store->send(settingsSetupDidFinish(true));
}

// On a busy machine the download can fail before the folder's first status
// arrives: the report waits for that status instead of calling a usable
// folder unusable, and a status that never comes holds the step only so long.
TEST(SettingsSetupFeature, AFolderWhoseStatusIsNotKnownYetIsWaitedFor) {
  const auto lensStepDone = SettingsSetupF::lensfun{L::delegate{L::Delegate{L::Delegate::didFinish{}}}};
  for (const PathBindingStatus& arriving : {PathBindingStatus(PathBindingStatus::Open{}), PathBindingStatus(PathBindingStatus::Missing{})}) {
    Fixture f;
    auto store = f.store();
    // No `task` is sent, so nothing observes a binding and the status stays Pending until the test
    // sends one.
    ASSERT_EQ(store->state().project.pathBindingStatus, PathBindingStatus(PathBindingStatus::Pending{}));
    store->send(lensStepDone, [](SettingsSetupF::State& s) { s.awaitsFolderStatus = true; });
    // Continue is off meanwhile; a second report of the lens step starts no
    // second wait.
    EXPECT_FALSE(store->state().canContinue());
    store->send(SettingsSetupF::continueButtonTapped{});
    store->send(lensStepDone);
    // The wait has not run out after these five seconds; it is the status sent next that clears
    // awaitsFolderStatus, not the timer.
    store->advance(std::chrono::seconds(5));
    store->send(SettingsSetupF::project{P::pathBindingStatus{arriving}}, [&](SettingsSetupF::State& s) {
      s.project.pathBindingStatus = arriving;
      s.awaitsFolderStatus = false;
    });
    // Either status ends the wait: Open reports true and Missing reports false.
    store->receive(settingsSetupDidFinish(arriving == PathBindingStatus(PathBindingStatus::Open{})));
    // The wait was cancelled with the report: nothing follows.
    store->advance(SettingsSetupF::folderStatusWait);
  }
  Fixture f;
  auto store = f.store();
  store->send(lensStepDone, [](SettingsSetupF::State& s) { s.awaitsFolderStatus = true; });
  // One millisecond short of the limit nothing arrives, and the last millisecond ends the wait,
  // which pins its length exactly.
  store->advance(SettingsSetupF::folderStatusWait - std::chrono::milliseconds(1));
  store->advance(std::chrono::milliseconds(1));
  store->receive(SettingsSetupF::folderStatusWaitEnded{}, [](SettingsSetupF::State& s) { s.awaitsFolderStatus = false; });
  // The status is still Pending when the time is up, and that counts as a folder that is not
  // ready.
  store->receive(settingsSetupDidFinish(false));
}

// A folder chosen just before the step ends: the status shown is still the
// earlier folder's until the new binding's first one arrives, and the report
// waits for that one instead of reading the earlier folder's.
TEST(SettingsSetupFeature, AFolderChosenAsTheStepEndsIsReportedByItsOwnStatus) {
  Fixture f;
  auto states = std::make_shared<std::vector<AsyncStream<PathBindingState>::Continuation>>();
  // Keeps each continuation instead of yielding an open state at once, as the environment's
  // default does, so the test decides when the first status comes. It has to be replaced before
  // the store is made, because prepare() copies bindingStates.
  f.environment.bindingStates = [states](const PathBinding::ID&) {
    auto [stream, continuation] = AsyncStream<PathBindingState>::makeStream();
    states->push_back(continuation);
    return stream;
  };
  auto store = f.store([](SettingsSetupF::State& s) { s.project.pathBindingStatus = PathBindingStatus::Missing{}; });
  // The stub ignores the id it is given, so a random one will do.
  const auto chosen = PathBinding::ID(UUID::random());
  // Observing another binding puts the status back to Pending at once, so the Missing of the
  // earlier folder cannot answer for the chosen one.
  store->send(SettingsSetupF::project{P::observeBinding{chosen}},
              [](SettingsSetupF::State& s) { s.project.pathBindingStatus = PathBindingStatus::Pending{}; });
  store->send(SettingsSetupF::lensfun{L::delegate{L::Delegate{L::Delegate::didFinish{}}}},
              [](SettingsSetupF::State& s) { s.awaitsFolderStatus = true; });
  // Exactly one stream was opened, so front() below is the one of the chosen binding.
  ASSERT_EQ(states->size(), 1u);
  states->front().yield(PathBindingState{PathBindingState::Open{}});
  store->receive(SettingsSetupF::project{P::pathBindingStatus{PathBindingStatus::Open{}}},
                 [](SettingsSetupF::State& s) {
                   // The status and the end of the wait come in one action, and the report that
                   // follows carries true for the chosen folder although the earlier one was
                   // missing.
                   s.project.pathBindingStatus = PathBindingStatus::Open{};
                   s.awaitsFolderStatus = false;
                 });
  store->receive(settingsSetupDidFinish(true));
  // The stream was never finished, so its observation is still running when the test ends.
  store->skipInFlightEffects();
}

}  // namespace
}  // namespace pelora
