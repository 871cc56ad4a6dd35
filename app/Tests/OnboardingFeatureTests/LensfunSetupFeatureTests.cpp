/*
 * Drives the lens-data install step through a test store: a send names the state changes it must
 * cause, and an action that an effect feeds back is taken with receive. The installation is a stub
 * that sleeps on the dependency clock, so it answers once a test has advanced the store by a
 * second. A success is followed straight away by the delegate's didFinish, a failure by an alert
 * whose dismissal brings that report. When the system's own data is in use, the same path serves
 * as an optional update with other alert words.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"
#include "OnboardingFeature/LensfunSetupFeature.h"

namespace pelora {
namespace {

using LensfunF = LensfunSetupFeature;
using Response = LensfunInstallationResponse;

// Fills in only the URL and the status; a test that cares about the source sets that field on the
// result.
Response response(Response::Status status) { return {URL::fileURL("/data/Lensfun", true), status}; }

// A client whose installation takes a second of the test clock, then
// answers `answer`; it counts its calls.
auto installing(std::shared_ptr<std::atomic<int>> calls, std::function<Response()> answer) {
  // The returned function is handed to a store to set up its dependencies. `calls` is a shared
  // pointer, so the copies of these lambdas raise the same count the test reads at the end.
  return [calls, answer](DependencyValues& values) {
    auto client = LensCorrectionsClient::testValue();
    client.updateLensfunInstallation = [calls, answer] {
      ++*calls;
      // The clock is looked up when the call runs, so it is the one the store advances. The count
      // rises before this sleep, so an installation still waiting is already counted.
      dependency<ContinuousClockKey>()->sleep(std::chrono::seconds(1));
      // `answer` may throw; the feature then receives a failed TaskResult instead of a response.
      return answer();
    };
    values.set<LensCorrectionsClient>(client);
  };
}

TEST(LensfunSetupFeature, ANewStateWantsAnInstallUntilTheToggleIsOff) {
  TestStore<LensfunF> store(LensfunF::State{});
  EXPECT_EQ(store.state().status, LensfunF::Status::missing);
  EXPECT_TRUE(store.state().isInstallEnabled);
  EXPECT_FALSE(store.state().alert);
  EXPECT_TRUE(store.state().needsInstall());
  store.send(LensfunF::isInstallToggled{false}, [](LensfunF::State& s) { s.isInstallEnabled = false; });
  EXPECT_FALSE(store.state().needsInstall());
  store.send(LensfunF::isInstallToggled{true}, [](LensfunF::State& s) { s.isInstallEnabled = true; });
  EXPECT_TRUE(store.state().needsInstall());
}

TEST(LensfunSetupFeature, AFinishedInstallationIsASuccessWhateverItReports) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  // The stub returns normally but with the status `missing`, which shows that returning at all
  // decides the success, not the status inside the answer.
  TestStore<LensfunF> store(LensfunF::State{}, LensfunF{}, installing(calls, [] { return response(Response::Status::missing); }));
  store.send(LensfunF::installButtonTapped{}, [](LensfunF::State& s) { s.status = LensfunF::Status::installing; });
  // The toggle is still on, so it is the `installing` status that makes this false.
  EXPECT_FALSE(store.state().needsInstall());
  // Ends the stub's one-second sleep; the response can be received only after this.
  store.advance(std::chrono::seconds(1));
  store.receive(LensfunF::installResponse{TaskResult<Response>::success(response(Response::Status::missing))},
                [](LensfunF::State& s) { s.status = LensfunF::Status::success; });
  store.receive(LensfunF::delegate{LensfunF::Delegate{LensfunF::Delegate::didFinish{}}});
  EXPECT_EQ(calls->load(), 1);
  EXPECT_FALSE(store.state().needsInstall());
}

TEST(LensfunSetupFeature, AFailureShowsTheAlertAndFinishesOnlyWhenItIsDismissed) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  // The lambda only throws, so its return type has to be written out: a deduced void would not
  // convert to a function returning Response.
  TestStore<LensfunF> store(LensfunF::State{}, LensfunF{}, installing(calls, []() -> Response { throw std::runtime_error("offline"); }));
  store.send(LensfunF::installButtonTapped{}, [](LensfunF::State& s) { s.status = LensfunF::Status::installing; });
  // Toggling meanwhile changes the toggle only.
  store.send(LensfunF::isInstallToggled{false}, [](LensfunF::State& s) { s.isInstallEnabled = false; });
  // Set up before the clock moves, because the issue is reported when the failure is handled,
  // right after the sleep ends.
  ExpectedIssues issue("install lensfun");
  store.advance(std::chrono::seconds(1));
  store.receive(LensfunF::installResponse{TaskResult<Response>::failure(std::make_exception_ptr(std::runtime_error("offline")))},
                [](LensfunF::State& s) {
                  s.alert = AlertState<LensfunF::AlertAction>{"Installing Lensfun Failed", "You can try again later in Settings", {}};
                  s.status = LensfunF::Status::error;
                });
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_EQ(calls->load(), 1);
  store.send(LensfunF::isInstallToggled{true}, [](LensfunF::State& s) { s.isInstallEnabled = true; });
  // The toggle is on again but the status is `error`, no longer `missing`, so a failed attempt is
  // not asked for a second time.
  EXPECT_FALSE(store.state().needsInstall());
  // Only the alert goes; the status stays `error`. This action, not the failure itself, is what
  // brings the didFinish received next.
  store.send(LensfunF::alert{PresentationAction<LensfunF::AlertAction>::dismiss()}, [](LensfunF::State& s) { s.alert = std::nullopt; });
  store.receive(LensfunF::delegate{LensfunF::Delegate{LensfunF::Delegate::didFinish{}}});
}

// The data in use is read once, when the step is first shown: the system's
// own data makes the download an update, off until asked for, whose failure
// says that the installed data stays in use; no data, or data of an earlier
// download, leaves the step as it is.
TEST(LensfunSetupFeature, TheSystemsDataInUseMakesTheDownloadAnUpdateWhoseFailureKeepsIt) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  Response system = response(Response::Status::installed);
  system.source = Response::Source::system;
  system.databaseURL = URL::fileURL("/usr/share/lensfun/version_1", true);
  auto reads = std::make_shared<std::atomic<int>>(0);
  TestStore<LensfunF> store(LensfunF::State{}, LensfunF{}, [&, reads](DependencyValues& values) {
    // Applied first, so that the client fetched below already holds the counting installation. The
    // read is then added to that copy and the copy set again; starting from a new test value would
    // lose the installation stub.
    installing(calls, []() -> Response { throw std::runtime_error("offline"); })(values);
    auto client = values.get<LensCorrectionsClient>();
    client.lensfunInstallation = [reads, system] {
      ++*reads;
      return system;
    };
    values.set<LensCorrectionsClient>(client);
  });
  store.send(LensfunF::task{});
  store.receive(LensfunF::installationRead{system}, [](LensfunF::State& s) {
    // Set for whatever answer the read gives, as the two cases at the end show too, while the
    // other two fields change only for the system's data.
    s.hasReadInstallation = true;
    s.usesSystemData = true;
    s.isInstallEnabled = false;
  });
  // The status is still `missing`; the toggle that the read switched off is what makes this false.
  EXPECT_FALSE(store.state().needsInstall());
  store.send(LensfunF::task{});  // shown again: nothing read again
  EXPECT_EQ(reads->load(), 1);

  store.send(LensfunF::isInstallToggled{true}, [](LensfunF::State& s) { s.isInstallEnabled = true; });
  store.send(LensfunF::installButtonTapped{}, [](LensfunF::State& s) { s.status = LensfunF::Status::installing; });
  ExpectedIssues issue("install lensfun");
  store.advance(std::chrono::seconds(1));
  store.receive(LensfunF::installResponse{TaskResult<Response>::failure(std::make_exception_ptr(std::runtime_error("offline")))},
                [](LensfunF::State& s) {
                  // Having the system's data in use changes the alert's words. The `error` status
                  // and the report after dismissal are the same as for a failed first install.
                  s.alert = AlertState<LensfunF::AlertAction>{
                      "Updating Lensfun Failed",
                      "The Lensfun data installed on this computer stays in use. You can try again later in Settings",
                      {}};
                  s.status = LensfunF::Status::error;
                });
  store.send(LensfunF::alert{PresentationAction<LensfunF::AlertAction>::dismiss()}, [](LensfunF::State& s) { s.alert = std::nullopt; });
  store.receive(LensfunF::delegate{LensfunF::Delegate{LensfunF::Delegate::didFinish{}}});

  // A download of an earlier run, or none: the step keeps its install.
  for (const auto& read : {response(Response::Status::missing), [] {
                             // The status is `installed`, just as for the system's data above, so
                             // the source is what tells the two apart.
                             Response downloaded = response(Response::Status::installed);
                             downloaded.source = Response::Source::downloaded;
                             return downloaded;
                           }()}) {
    TestStore<LensfunF> other(LensfunF::State{});
    // The answer is sent straight in, so no client is needed. The toggle is not among the changes
    // and stays on, which keeps needsInstall true.
    other.send(LensfunF::installationRead{read}, [](LensfunF::State& s) { s.hasReadInstallation = true; });
    EXPECT_TRUE(other.state().needsInstall());
  }
}

}  // namespace
}  // namespace pelora
