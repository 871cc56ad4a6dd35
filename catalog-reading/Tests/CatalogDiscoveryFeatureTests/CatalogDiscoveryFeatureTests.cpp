/*
 * Drives the discovery reducer through TestStore with a stubbed client, then runs the real client
 * over a temporary home folder. In the reducer tests each send or receive carries a closure that
 * edits the expected state, and actions produced by effects are then received in order. The shared
 * candidate list and the helper that builds a finished search state give both sides of these
 * comparisons. The client tests write real files below a home made for the test, so results depend
 * on names and counts on disk. One test uses a plain Store instead, because it has to destroy the
 * store while a search is still running.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "CatalogDiscovery/CatalogDiscovery.h"
#include "CatalogDiscoveryFeature/CatalogDiscoveryFeature.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using F = CatalogDiscoveryFeature;

CatalogSource folder(const std::string& path) { return CatalogSource::folder(RootURL::fromFileSystemPath(path)); }
// The roots are part of the source value, so two catalogs at one path can differ in them. The test
// on registered locations depends on that.
CatalogSource catalog(const std::string& path, std::map<std::string, RootURL> roots = {}) {
  return CatalogSource::lightroom(LightroomCatalog::Mapping{AbsoluteURL::fromFileSystemPath(path), std::move(roots)});
}
// The name takes part in equality, so the client tests below also fix the name the real client
// gives this entry.
DiscoveredSource library() { return {"Photo Library", CatalogSource::photosLibrary(), std::nullopt}; }
DiscoveredSource folderSource(const std::string& path, int count) {
  return {fs::path(path).filename().string(), folder(path), count};
}
DiscoveredSource catalogSource(const std::string& path) {
  return {fs::path(path).stem().string(), catalog(path), std::nullopt};
}

// A client answering `result` to every search.
auto answering(std::vector<DiscoveredSource> result) {
  // Captures the list by value twice, so the client can answer after the caller's vector is gone.
  return [result](DependencyValues& values) {
    values.set<CatalogDiscoveryClient>({.search = [result] { return result; }});
  };
}

// Builds the expected state after a finished search: the list is replaced and exactly the listed
// sources are ticked. Earlier ticks are cleared first, so a test passing a filtered list also
// checks that nothing hidden stays ticked.
F::State found(F::State state, std::vector<DiscoveredSource> candidates) {
  state.search = F::State::Search{F::State::Search::found{candidates}};
  state.selection.clear();
  for (const auto& candidate : candidates) state.selection.insert(candidate.source);
  return state;
}

// The kinds are mixed on purpose: catalogs at 0 and 4, folders at 1, 3 and 5, the library at 2. A
// result that merely kept the incoming order would fail the sorting test.
const std::vector<DiscoveredSource> kResult = {
    catalogSource("/home/jo/Pictures/Main.lrcat"), folderSource("/home/jo/Pictures/2023", 400),
    library(),
    folderSource("/media/jo/Card/DCIM", 300),     catalogSource("/home/jo/Old.lrcat"),
    folderSource("/home/jo/Desktop/Shoot", 200),
};

TEST(CatalogDiscoveryFeature, AFreshStateHasNoSearchAndNothingTicked) {
  F::State state({CatalogSource::photosLibrary()});
  EXPECT_FALSE(state.search);
  EXPECT_TRUE(state.selection.empty());
  EXPECT_TRUE(state.candidates().empty());
  EXPECT_FALSE(state.isSearching());
  EXPECT_FALSE(state.isFound());
  EXPECT_TRUE(state.selectedCandidates().empty());
}

TEST(CatalogDiscoveryFeature, ASearchTicksEverythingAndSelectsLibraryFoldersThenCatalogs) {
  TestStore<F> store(F::State{}, F{}, answering(kResult));
  store.send(F::searchButtonTapped{}, [](F::State& s) { s.search = F::State::Search{F::State::Search::searching{}}; });
  EXPECT_TRUE(store.state().isSearching());
  store.receive(F::searchFinished{kResult}, [](F::State& s) { s = found(s, kResult); });
  EXPECT_EQ(store.state().selection.size(), 6u);
  EXPECT_TRUE(store.state().isFound());
  EXPECT_FALSE(store.state().isSearching());
  // Grouped by kind, with the incoming order kept inside each group: library 2, folders 1, 3, 5,
  // then catalogs 0, 4.
  EXPECT_EQ(store.state().selectedCandidates(),
            (std::vector<DiscoveredSource>{kResult[2], kResult[1], kResult[3], kResult[5], kResult[0], kResult[4]}));

  // Adding changes no state here; the ticked candidates leave through the delegate action, in the
  // grouped order checked above.
  store.send(F::addButtonTapped{});
  store.receive(F::delegate{F::Delegate{F::Delegate::didAdd{store.state().selectedCandidates()}}});
}

TEST(CatalogDiscoveryFeature, RegisteredLocationsAreHiddenWhateverTheirRootLocations) {
  // The registered catalog carries a root mapping while the found one has none, so comparing whole
  // values would miss the match. Hiding goes by the catalog's path, which leaves entries 1, 3 and
  // 4 of the six.
  const std::vector<CatalogSource> existing = {
      catalog("/home/jo/Pictures/Main.lrcat", {{"/Users/jo/Pictures/", RootURL::fromFileSystemPath("/home/jo/P")}}),
      CatalogSource::photosLibrary(), folder("/home/jo/Desktop/Shoot")};
  TestStore<F> store(F::State{existing});
  store.send(F::searchFinished{kResult}, [&](F::State& s) { s = found(s, {kResult[1], kResult[3], kResult[4]}); });
  EXPECT_FALSE(store.state().photosLibraryCandidate());
}

TEST(CatalogDiscoveryFeature, ARepeatedSourceAppearsOnce) {
  TestStore<F> store(F::State{});
  // Same source as the first entry but another name and a count of 12. The first occurrence wins,
  // so the name "2023" and the count 400 remain.
  const auto repeat = DiscoveredSource{"Other name", kResult[1].source, 12};
  store.send(F::searchFinished{{kResult[1], library(), repeat, library()}},
             [](F::State& s) { s = found(s, {kResult[1], library()}); });
}

TEST(CatalogDiscoveryFeature, UntickingAllAddsNothingAndAStrayTickIsNotSent) {
  TestStore<F> store(F::State{});
  store.send(F::searchFinished{{kResult[1], kResult[2]}}, [](F::State& s) { s = found(s, {kResult[1], kResult[2]}); });
  store.send(F::candidateToggled{kResult[1].source, false}, [](F::State& s) { s.selection.erase(kResult[1].source); });
  store.send(F::candidateToggled{kResult[2].source, false}, [](F::State& s) { s.selection.erase(kResult[2].source); });
  // This source is not among the candidates. The tick does enter the selection, but the selected
  // candidates are drawn from the list, so it has no effect on what is added.
  store.send(F::candidateToggled{kResult[0].source, true}, [](F::State& s) { s.selection.insert(kResult[0].source); });
  EXPECT_TRUE(store.state().selectedCandidates().empty());
  store.send(F::addButtonTapped{});
  // An add with nothing ticked still reports, with an empty list. Keeping the button disabled is
  // left to the view.
  store.receive(F::delegate{F::Delegate{F::Delegate::didAdd{{}}}});
  store.send(F::cancelButtonTapped{});
  store.receive(F::delegate{F::Delegate{F::Delegate::didCancel{}}});
  // The delegate action is meant for a parent; the feature itself neither changes state nor sends
  // anything on it.
  store.send(F::delegate{F::Delegate{F::Delegate::didCancel{}}});
}

TEST(CatalogDiscoveryFeature, ALateResultReplacesTheListAndTheTicks) {
  TestStore<F> store(F::State{}, F{}, answering({kResult[3]}));
  store.send(F::searchFinished{{kResult[1]}}, [](F::State& s) { s = found(s, {kResult[1]}); });
  // Unticks the only entry before searching again, so the next result must bring back a tick as
  // well as a new list.
  store.send(F::candidateToggled{kResult[1].source, false}, [](F::State& s) { s.selection.clear(); });
  store.send(F::searchButtonTapped{}, [](F::State& s) { s.search = F::State::Search{F::State::Search::searching{}}; });
  store.receive(F::searchFinished{{kResult[3]}}, [](F::State& s) { s = found(s, {kResult[3]}); });
  // A result of an earlier search arriving after this one still wins.
  store.send(F::searchFinished{{kResult[1], kResult[5]}}, [](F::State& s) { s = found(s, {kResult[1], kResult[5]}); });
}

TEST(CatalogDiscoveryFeature, NothingNewFoundIsAnEmptyFoundList) {
  TestStore<F> store(F::State{{CatalogSource::photosLibrary()}});
  // The one result is already registered, so the search ends as found with an empty list. The
  // state then counts as neither found nor searching, which is how it differs from a search in
  // progress.
  store.send(F::searchFinished{{library()}}, [](F::State& s) { s = found(s, {}); });
  EXPECT_FALSE(store.state().isFound());
  EXPECT_FALSE(store.state().isSearching());
}

TEST(CatalogDiscoveryFeature, ACancelledSearchSendsNothing) {
  // A search that runs until its task is cancelled, as a long walk does
  // when the sheet closes.
  auto started = std::make_shared<std::atomic<bool>>(false);
  // The search answers with a library even after cancellation, so an empty result cannot be the
  // reason that nothing arrives. The flag is shared because the search may outlive this scope.
  auto client = CatalogDiscoveryClient{.search = [started] {
    started->store(true);
    while (!isCancelled()) std::this_thread::yield();
    return std::vector<DiscoveredSource>{library()};
  }};
  // A plain Store is used because the test needs to destroy it in the middle of an effect. The
  // closure only runs with the client still in scope, as it captures by reference.
  auto store = std::make_unique<Store<F>>(F::State{}, F{}, [&](DependencyValues& v) {
    v.setContext(DependencyContext::test);
    v.set<CatalogDiscoveryClient>(client);
  });
  store->send(F::searchButtonTapped{});
  while (!started->load()) std::this_thread::yield();
  // Destroying the store is what cancels the search. The wait on the flag before it makes sure the
  // search is really running, and the wait after it fails if the loop has not ended within five
  // seconds.
  store.reset();
  EXPECT_TRUE(waitForCancelledEffects(std::chrono::seconds(5)));
}

// -- The client ------------------------------------------------------------------

struct Machine {
  // Declared before the home path, which is initialized from it; members are initialized in
  // declaration order.
  testing::TemporaryDirectory temporary;
  fs::path home = temporary.path() / "home";
  Machine() { fs::create_directories(home); }
  CatalogDiscoveryClient client() const {
    // The client is given a factory rather than a finished discovery. Home is captured by value,
    // so the client does not refer back to this object.
    return CatalogDiscoveryClient::searching([home = home] {
      CatalogDiscovery discovery;
      discovery.homeDirectory = home.string();
      return discovery;
    });
  }
};

TEST(CatalogDiscoveryClient, AnEmptyHomeGivesNothingAndTheLibraryOneEntry) {
  Machine machine;
  EXPECT_TRUE(machine.client().search().empty());
  fs::create_directories(machine.home / "Pictures" / "Photos Library");
  EXPECT_EQ(machine.client().search(), (std::vector<DiscoveredSource>{library()}));
}

TEST(CatalogDiscoveryClient, ListsTheLibraryThenCatalogsThenFolders) {
  Machine machine;
  fs::create_directories(machine.home / "Pictures" / "Photos Library");
  fs::create_directories(machine.home / "Pictures" / "Lightroom");
  std::ofstream(machine.home / "Pictures" / "Lightroom" / "Lightroom Catalog.lrcat").put('x');
  fs::create_directories(machine.home / "Pictures" / "2023" / "Trip");
  // The files are empty, so the extension alone makes them count. They lie in "Trip" but are
  // reported for "2023", two levels below home.
  for (int i = 0; i < 150; ++i) std::ofstream(machine.home / "Pictures" / "2023" / "Trip" / (std::to_string(i) + ".dng"));
  const auto catalogPath = (machine.home / "Pictures" / "Lightroom" / "Lightroom Catalog.lrcat").string();
  const auto folderPath = (machine.home / "Pictures" / "2023").string();
  const auto result = machine.client().search();
  ASSERT_EQ(result.size(), 3u);
  // The client's order is library, catalogs, folders. The feature regroups when it selects, so the
  // two orders differ.
  EXPECT_EQ(result[0], library());
  EXPECT_EQ(result[1], (DiscoveredSource{"Lightroom Catalog", catalog(catalogPath), std::nullopt}));
  EXPECT_EQ(result[2], (DiscoveredSource{"2023", folder(folderPath), 150}));
  EXPECT_TRUE(std::get<CatalogSource::Folder>(result[2].source.value).url.rawValue().ends_with("/"));
}

TEST(CatalogDiscoveryClient, ACancelledCallerStopsTheWalk) {
  Machine machine;
  fs::create_directories(machine.home / "Pictures" / "2023");
  for (int i = 0; i < 150; ++i) std::ofstream(machine.home / "Pictures" / "2023" / (std::to_string(i) + ".dng"));
  std::stop_source stop;
  // Stop is requested before the search begins, so the walk has to notice it without finding a
  // folder first.
  stop.request_stop();
  EXPECT_TRUE(withStopToken(stop.get_token(), [&] { return machine.client().search(); }).empty());
  // The same tree searched without the token gives its one folder, which shows that the empty
  // answer above came from the stop.
  EXPECT_EQ(machine.client().search().size(), 1u);
}

TEST(CatalogDiscoveryClient, TheTestValueReportsAndAnswersNothing) {
  // Must exist before the call, so that the reported issue is expected instead of failing the
  // test.
  ExpectedIssues issue("Unimplemented: 'CatalogDiscoveryClient.search'");
  EXPECT_TRUE(CatalogDiscoveryClient::testValue().search().empty());
  EXPECT_EQ(issue.matched(), 1);
}

}  // namespace
}  // namespace pelora
