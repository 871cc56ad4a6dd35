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

Response response(Response::Status status) { return {URL::fileURL("/data/Lensfun", true), status}; }

// A client whose installation takes a second of the test clock, then
// answers `answer`; it counts its calls.
auto installing(std::shared_ptr<std::atomic<int>> calls, std::function<Response()> answer) {
  return [calls, answer](DependencyValues& values) {
    auto client = LensCorrectionsClient::testValue();
    client.updateLensfunInstallation = [calls, answer] {
      ++*calls;
      dependency<ContinuousClockKey>()->sleep(std::chrono::seconds(1));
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
  TestStore<LensfunF> store(LensfunF::State{}, LensfunF{}, installing(calls, [] { return response(Response::Status::missing); }));
  store.send(LensfunF::installButtonTapped{}, [](LensfunF::State& s) { s.status = LensfunF::Status::installing; });
  EXPECT_FALSE(store.state().needsInstall());
  store.advance(std::chrono::seconds(1));
  store.receive(LensfunF::installResponse{TaskResult<Response>::success(response(Response::Status::missing))},
                [](LensfunF::State& s) { s.status = LensfunF::Status::success; });
  store.receive(LensfunF::delegate{LensfunF::Delegate{LensfunF::Delegate::didFinish{}}});
  EXPECT_EQ(calls->load(), 1);
  EXPECT_FALSE(store.state().needsInstall());
}

TEST(LensfunSetupFeature, AFailureShowsTheAlertAndFinishesOnlyWhenItIsDismissed) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  TestStore<LensfunF> store(LensfunF::State{}, LensfunF{}, installing(calls, []() -> Response { throw std::runtime_error("offline"); }));
  store.send(LensfunF::installButtonTapped{}, [](LensfunF::State& s) { s.status = LensfunF::Status::installing; });
  // Toggling meanwhile changes the toggle only.
  store.send(LensfunF::isInstallToggled{false}, [](LensfunF::State& s) { s.isInstallEnabled = false; });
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
  EXPECT_FALSE(store.state().needsInstall());
  store.send(LensfunF::alert{PresentationAction<LensfunF::AlertAction>::dismiss()}, [](LensfunF::State& s) { s.alert = std::nullopt; });
  store.receive(LensfunF::delegate{LensfunF::Delegate{LensfunF::Delegate::didFinish{}}});
}

}  // namespace
}  // namespace pelora
