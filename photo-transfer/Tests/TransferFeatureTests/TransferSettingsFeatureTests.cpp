// The transfer settings editor: destinations kept in order and once each,
// the template as typed, the dialog's answers and errors, and the reveal.
#include <gtest/gtest.h>

#include <mutex>

#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TransferFeature/TransferSettingsFeature.h"

namespace pelora {
namespace {


// Drives the transfer settings reducer through a TestStore, mostly one action at a time. A send
// with a closure spells out the expected state change, and a send without one expects the state to
// stay as it was. The first test also checks how stored settings become editor state and are read
// back through settings(). The second replaces the reveal dependency with a recorder, so the URLs
// it receives can be compared once the store has finished.
RootURL root(const std::string& name) { return RootURL::fromFileSystemPath("/media/jo/" + name); }
// With slash = false the URL lacks the directory form, yet the import below must still turn it
// into the same root that root() gives for that name.
URL folder(const std::string& name, bool slash = true) { return URL::fileURL("/media/jo/" + name, slash); }
std::vector<RootURL> roots(std::initializer_list<const char*> names) {
  std::vector<RootURL> list;
  for (const char* name : names) list.push_back(root(name));
  return list;
}

TEST(TransferSettingsFeatureTest, DestinationsStayInOrderAndOnce) {
  TransferSettings stored;
  // The repeated A keeps its first position and the later one is dropped, so A, B, A becomes A, B.
  stored.destinations = roots({"A", "B", "A"});
  stored.templateValue = TransferPathTemplate{""};
  TransferSettingsFeature::State state(stored);
  EXPECT_EQ(state.rootURLs.elements(), roots({"A", "B"}));
  EXPECT_EQ(state.settings().destinations, roots({"A", "B"}));
  // The empty template reads back empty.
  EXPECT_EQ(state.settings().templateValue.rawValue, "");

  TestStore<TransferSettingsFeature> store(TransferSettingsFeature::State(TransferSettings{roots({"A"})}));
  // New folders are appended in the order the dialog gave them, not sorted: A plus C, B, C gives
  // A, C, B, with the second C ignored.
  store.send(TransferSettingsFeature::fileImporterResponse{TransferSettingsFeature::ImporterResult::success({folder("C"), folder("B", false), folder("C")})},
             [](TransferSettingsFeature::State& s) { s.rootURLs = OrderedRootURLs(roots({"A", "C", "B"})); });
  // A listed folder, and an item that is no file URL, change nothing.
  store.send(TransferSettingsFeature::fileImporterResponse{TransferSettingsFeature::ImporterResult::success({folder("A"), *URL::fromString("camera://cam-1/A")})});
  store.send(TransferSettingsFeature::removeDestinationTapped{root("C")}, [](TransferSettingsFeature::State& s) { s.rootURLs = OrderedRootURLs(roots({"A", "B"})); });
  // Z was never in the list, so removing it is a no-op rather than an error.
  store.send(TransferSettingsFeature::removeDestinationTapped{root("Z")});
  // The spaces at both ends must survive in the state and in settings(), since nothing trims the
  // typed text.
  store.send(TransferSettingsFeature::templateTextChanged{" {date}/{original} "}, [](TransferSettingsFeature::State& s) { s.templateText = " {date}/{original} "; });
  EXPECT_EQ(store.state().settings().templateValue.rawValue, " {date}/{original} ");

  // Order and the dialog flag take part in equality.
  TransferSettingsFeature::State reordered(TransferSettings{roots({"B", "A"})});
  EXPECT_NE(reordered, TransferSettingsFeature::State(TransferSettings{roots({"A", "B"})}));
  auto choosing = reordered;
  choosing.isChoosingDestination = true;
  EXPECT_NE(choosing, reordered);
}

TEST(TransferSettingsFeatureTest, TheDialogAndTheReveal) {
  // The lambdas capture by value, so shared pointers make their copies write to the very vector
  // the test reads. The mutex covers an effect that runs on another thread.
  auto revealed = std::make_shared<std::vector<URL>>();
  auto mutex = std::make_shared<std::mutex>();
  {
    TestStore<TransferSettingsFeature> store(TransferSettingsFeature::State(), TransferSettingsFeature{}, [=](DependencyValues& values) {
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{[=](std::vector<URL> urls) {
        std::lock_guard lock(*mutex);
        revealed->insert(revealed->end(), urls.begin(), urls.end());
      }});
    });
    store.send(TransferSettingsFeature::addDestinationButtonTapped{}, [](TransferSettingsFeature::State& s) { s.isChoosingDestination = true; });
    {
      // An error changes nothing, the dialog flag included.
      ExpectedIssues issue("file importer");
      store.send(TransferSettingsFeature::fileImporterResponse{TransferSettingsFeature::ImporterResult::failure("denied")});
      // The failure surfaces as exactly one reported issue, not as state.
      EXPECT_EQ(issue.matched(), 1);
    }
    // The flag is still true after the failed import, which is why this send has a change to
    // expect.
    store.send(TransferSettingsFeature::isChoosingDestination{false}, [](TransferSettingsFeature::State& s) { s.isChoosingDestination = false; });
    store.send(TransferSettingsFeature::revealInFileManagerButtonTapped{root("A")});
    // The reveal is an effect and leaves no trace in the state, so the store has to finish before
    // the recorded URLs are read.
    store.finish();
  }
  std::lock_guard lock(*mutex);
  EXPECT_EQ(*revealed, std::vector<URL>{root("A").url()});
}

}  // namespace
}  // namespace pelora
