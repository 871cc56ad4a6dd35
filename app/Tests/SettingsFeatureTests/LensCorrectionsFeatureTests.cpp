/*
 * Drives the lens corrections feature through a test store whose client and file manager effect
 * are replaced by stubs. A test picks the stub answers, sends an action, then receives the
 * response action and states the resulting status and response. The tests cover loading,
 * installing, reloading, revealing the folder, cancellation and state equality.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Clocks/Clock.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsFeature/LensCorrectionsFeature.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {
namespace {

using LensF = LensCorrectionsFeature;
using Status = LensF::InstallationStatus;
using Response = LensfunInstallationResponse;

// Both answers share one URL and differ only in status, which the equality test at the end depends
// on.
const Response installedHere{URL::fileURL("/data/Lensfun", true), Response::Status::installed};
const Response missingHere{URL::fileURL("/data/Lensfun", true), Response::Status::missing};

// Set the answers before calling store(), because the stubs copy them. The default has an
// installed answer, while install and reload throw.
struct Client {
  Response current = installedHere;
  std::optional<Response> installAnswer;  // none: the install throws
  std::optional<Response> reloadAnswer;   // none: the reload throws
  // Shared so that the effect, which holds a copy of the pointer, and the test look at the same
  // list.
  std::shared_ptr<std::vector<URL>> revealed = std::make_shared<std::vector<URL>>();

  std::unique_ptr<TestStore<LensF>> store(LensF::State state = {}) const {
    return std::make_unique<TestStore<LensF>>(state, LensF{}, [this](DependencyValues& v) {
      LensCorrectionsClient client = LensCorrectionsClient::testValue();
      client.lensfunInstallation = [current = current] { return current; };
      client.updateLensfunInstallation = [answer = installAnswer] {
        if (!answer) throw std::runtime_error("download refused");
        return *answer;
      };
      client.reloadLensfunInstallation = [answer = reloadAnswer] {
        if (!answer) throw std::runtime_error("no XML files");
        return *answer;
      };
      v.set<LensCorrectionsClient>(client);
      v.set<RevealInFileManagerKey>(RevealInFileManagerEffect{[revealed = revealed](std::vector<URL> urls) {
        // Appends instead of replacing, so a second reveal would show up as an extra entry.
        revealed->insert(revealed->end(), urls.begin(), urls.end());
      }});
    });
  }
};

TEST(LensCorrectionsFeature, TaskTakesTheInstalledStateAndMissingIsItsOwnStatus) {
  for (const Response& answer : {installedHere, missingHere}) {
    Client client{.current = answer};
    auto store = client.store();
    store->send(LensF::task{});
    store->receive(LensF::lensfunResponse{answer}, [&](LensF::State& s) {
      s.response = answer;
      s.status = answer.status == Response::Status::installed ? Status::installed : Status::missing;
    });
  }
}

TEST(LensCorrectionsFeature, AnInstallAnsweringMissingEndsMissing) {
  Client client{.installAnswer = missingHere};
  auto store = client.store();
  store->send(LensF::installButtonTapped{}, [](LensF::State& s) { s.status = Status::installing; });
  store->receive(LensF::installResponse{LensF::Outcome::success(missingHere)}, [](LensF::State& s) {
    s.status = Status::missing;
    s.response = missingHere;
  });
}

TEST(LensCorrectionsFeature, FailuresKeepTheLastResponseSoItsFolderCanStillBeShown) {
  Client client;  // install and reload both throw
  auto store = client.store(LensF::State{Status::installed, installedHere});
  {
    // Scoped so that this expectation ends before the reload one begins; each failure must report
    // exactly one matching issue.
    ExpectedIssues issue("lensfun install");
    store->send(LensF::installButtonTapped{}, [](LensF::State& s) { s.status = Status::installing; });
    // Only the status changes. The response stays installedHere, which the reveal step below
    // needs.
    store->receive<LensF::installResponse>([](LensF::State& s) { s.status = Status::installError; });
    EXPECT_EQ(issue.matched(), 1);
  }
  {
    ExpectedIssues issue("lensfun reload");
    store->send(LensF::reloadButtonTapped{}, [](LensF::State& s) { s.status = Status::installing; });
    store->receive<LensF::reloadResponse>([](LensF::State& s) { s.status = Status::reloadError; });
    EXPECT_EQ(issue.matched(), 1);
  }
  store->send(LensF::revealInFileManagerButtonTapped{});
  store->finish();
  // After two failures the folder still comes from the response in the initial state, and it is
  // revealed once.
  EXPECT_EQ(*client.revealed, std::vector<URL>{installedHere.url});
}

TEST(LensCorrectionsFeature, RevealInFileManagerWithoutAResponseDoesNothing) {
  Client client;
  auto store = client.store();
  store->send(LensF::revealInFileManagerButtonTapped{});
  store->finish();
  EXPECT_TRUE(client.revealed->empty());
}

TEST(LensCorrectionsFeature, ATaskAnswerAfterTheViewLeftIsDropped) {
  // The client answers only after a second; the view leaves before that.
  TestStore<LensF> store(LensF::State{}, LensF{}, [](DependencyValues& v) {
    LensCorrectionsClient client = LensCorrectionsClient::testValue();
    client.lensfunInstallation = [] {
      dependency<ContinuousClockKey>()->sleep(std::chrono::seconds(1));
      return installedHere;
    };
    v.set<LensCorrectionsClient>(client);
  });
  StoreTask task = store.send(LensF::task{});
  task.cancel();
  // Two seconds passes the stub's one-second sleep, so an answer that survived the cancel would
  // have arrived by now and changed the state.
  store.advance(std::chrono::seconds(2));
  store.finish();
  EXPECT_EQ(store.state(), LensF::State{});
}

TEST(LensCorrectionsFeature, StatesWithOneFolderButAnotherStatusDiffer) {
  // The outer status and the URL are equal on both sides, so the comparison must also look at the
  // status inside the response.
  EXPECT_FALSE((LensF::State{Status::installed, installedHere}) == (LensF::State{Status::installed, missingHere}));
}

}  // namespace
}  // namespace pelora
