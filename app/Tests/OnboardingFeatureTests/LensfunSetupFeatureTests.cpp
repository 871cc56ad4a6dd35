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

using F = LensfunSetupFeature;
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
  TestStore<F> store(F::State{});
  EXPECT_EQ(store.state().status, F::Status::missing);
  EXPECT_TRUE(store.state().isInstallEnabled);
  EXPECT_FALSE(store.state().alert);
  EXPECT_TRUE(store.state().needsInstall());
  store.send(F::isInstallToggled{false}, [](F::State& s) { s.isInstallEnabled = false; });
  EXPECT_FALSE(store.state().needsInstall());
  store.send(F::isInstallToggled{true}, [](F::State& s) { s.isInstallEnabled = true; });
  EXPECT_TRUE(store.state().needsInstall());
}

TEST(LensfunSetupFeature, AFinishedInstallationIsASuccessWhateverItReports) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  TestStore<F> store(F::State{}, F{}, installing(calls, [] { return response(Response::Status::missing); }));
  store.send(F::installButtonTapped{}, [](F::State& s) { s.status = F::Status::installing; });
  EXPECT_FALSE(store.state().needsInstall());
  store.advance(std::chrono::seconds(1));
  store.receive(F::installResponse{TaskResult<Response>::success(response(Response::Status::missing))},
                [](F::State& s) { s.status = F::Status::success; });
  store.receive(F::delegate{F::Delegate{F::Delegate::didFinish{}}});
  EXPECT_EQ(calls->load(), 1);
  EXPECT_FALSE(store.state().needsInstall());
}

TEST(LensfunSetupFeature, AFailureShowsTheAlertAndFinishesOnlyWhenItIsDismissed) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  TestStore<F> store(F::State{}, F{}, installing(calls, []() -> Response { throw std::runtime_error("offline"); }));
  store.send(F::installButtonTapped{}, [](F::State& s) { s.status = F::Status::installing; });
  // Toggling meanwhile changes the toggle only.
  store.send(F::isInstallToggled{false}, [](F::State& s) { s.isInstallEnabled = false; });
  ExpectedIssues issue("install lensfun");
  store.advance(std::chrono::seconds(1));
  store.receive(F::installResponse{TaskResult<Response>::failure(std::make_exception_ptr(std::runtime_error("offline")))},
                [](F::State& s) {
                  s.alert = AlertState<F::AlertAction>{"Installing Lensfun Failed", "You can try again later in Settings", {}};
                  s.status = F::Status::error;
                });
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_EQ(calls->load(), 1);
  store.send(F::isInstallToggled{true}, [](F::State& s) { s.isInstallEnabled = true; });
  EXPECT_FALSE(store.state().needsInstall());
  store.send(F::alert{PresentationAction<F::AlertAction>::dismiss()}, [](F::State& s) { s.alert = std::nullopt; });
  store.receive(F::delegate{F::Delegate{F::Delegate::didFinish{}}});
}

}  // namespace
}  // namespace pelora
