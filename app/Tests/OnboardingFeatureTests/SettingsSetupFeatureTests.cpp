#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "FeatureStoreTesting/TestStore.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"
#include "OnboardingFeature/SettingsSetupFeature.h"
#include "OnboardingTesting.h"

namespace pelora {
namespace {

using F = SettingsSetupFeature;
using L = LensfunSetupFeature;
using P = ProjectSetupFeature;
using testing::OnboardingEnvironment;

F::Action didFinish(bool createProject) { return F::delegate{F::Delegate{F::Delegate::didFinish{createProject}}}; }

struct Fixture {
  OnboardingEnvironment environment;
  std::shared_ptr<std::atomic<int>> installs = std::make_shared<std::atomic<int>>(0);

  Fixture() {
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
  std::unique_ptr<TestStore<F>> store(std::function<void(F::State&)> adjust = {}) {
    auto state = environment.run([] { return F::State(); });
    if (adjust) adjust(state);
    return environment.store<F>(std::move(state));
  }
};

TEST(SettingsSetupFeature, TheFirstContinueInstallsAndTheReportFollowsTheInstallation) {
  Fixture f;
  auto store = f.store();
  EXPECT_EQ(store->state().lensfun.status, L::Status::missing);
  EXPECT_TRUE(store->state().lensfun.isInstallEnabled);
  store->send(F::continueButtonTapped{});
  store->receive(F::lensfun{L::installButtonTapped{}}, [](F::State& s) { s.lensfun.status = L::Status::installing; });
  // Continue while installing does nothing.
  EXPECT_FALSE(store->state().canContinue());
  store->send(F::continueButtonTapped{});
  // The folder became usable during the download: it counts.
  store->send(F::project{P::pathBindingStatus{PathBindingStatus::Open{}}},
              [](F::State& s) { s.project.pathBindingStatus = PathBindingStatus::Open{}; });
  store->advance(std::chrono::seconds(1));
  store->receive([](const F::Action& a) { return std::holds_alternative<F::lensfun>(a); },
                 [](F::State& s) { s.lensfun.status = L::Status::success; });
  store->receive(F::lensfun{L::delegate{L::Delegate{L::Delegate::didFinish{}}}});
  store->receive(didFinish(true));
  EXPECT_EQ(f.installs->load(), 1);
}

TEST(SettingsSetupFeature, WithTheToggleOffOrAfterAnAttemptContinueReportsAtOnce) {
  for (L::Status status : {L::Status::missing, L::Status::success, L::Status::error}) {
    Fixture f;
    auto store = f.store([&](F::State& s) {
      s.lensfun.status = status;
      s.lensfun.isInstallEnabled = status != L::Status::missing;
    });
    store->send(F::continueButtonTapped{});
    store->receive(didFinish(false));
    EXPECT_EQ(f.installs->load(), 0);
  }
}

TEST(SettingsSetupFeature, CreateProjectIsTheFoldersReadinessWhenTheLensStepReports) {
  const std::vector<std::pair<PathBindingStatus, bool>> cases = {
      {PathBindingStatus::Open{}, true},          {PathBindingStatus::Pending{}, false},
      {PathBindingStatus::Missing{}, false},      {PathBindingStatus::Offline{"Card"}, false},
      {PathBindingStatus::Unresolvable{"gone"}, false}};
  for (const auto& [status, ready] : cases) {
    Fixture f;
    auto store = f.store([&](F::State& s) { s.project.pathBindingStatus = status; });
    store->send(F::lensfun{L::delegate{L::Delegate{L::Delegate::didFinish{}}}});
    store->receive(didFinish(ready));
  }
  Fixture f;
  auto store = f.store([](F::State& s) {
    s.project.pathBindingStatus = PathBindingStatus::Open{};
    s.project.fileImporterError = "Could not access folder";
  });
  store->send(F::lensfun{L::delegate{L::Delegate{L::Delegate::didFinish{}}}});
  store->receive(didFinish(false));
  // A report sent into the step changes nothing.
  store->send(didFinish(true));
}

}  // namespace
}  // namespace pelora
