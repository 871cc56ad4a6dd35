/*
 * Drives the onboarding step that registers import sources, through a test store on a settings
 * database. Continue is passed on to the embedded discovery, which answers with the sources to
 * add; the step then writes them and reports that it finished. Skip and cancel reach the same
 * finish without a write. The tests spell out the actions in the order they arrive, then read the
 * tables to see what was stored. Sources that should count as existing must be in the database
 * before the state is made.
 */
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "OnboardingFeature/ImportSourcesSetupFeature.h"
#include "OnboardingTesting.h"
#include "SettingsModel/ImportSources.h"

namespace pelora {
namespace {

using SourcesF = ImportSourcesSetupFeature;
using DiscoveryF = CatalogDiscoveryFeature;
using testing::OnboardingEnvironment;

RootURL folder(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// One candidate of each kind plus a second folder, so the tests can tell ordering by kind from
// ordering within a kind.
const DiscoveredSource kLibrary{"Apple Photos", CatalogSource::photosLibrary(), std::nullopt};
const DiscoveredSource kTrip{"Trip", CatalogSource::folder(folder("/home/jo/Pictures/Trip")), 300};
const DiscoveredSource kCard{"DCIM", CatalogSource::folder(folder("/media/jo/Card/DCIM")), 200};
const DiscoveredSource kCatalog{
    "Main", CatalogSource::lightroom({AbsoluteURL::fromFileSystemPath("/home/jo/Lightroom/Main.lrcat"), {}}),
    std::nullopt};

SourcesF::Action sourcesDidFinish() { return SourcesF::delegate{SourcesF::Delegate{SourcesF::Delegate::didFinish{}}}; }

std::vector<std::string> sourcesByPosition(const OnboardingEnvironment& environment) {
  return environment.settings.read([](Connection& c) {
    // Joins a row into one string, such as "folder Trip 2", so that a single comparison covers
    // kind, name, position and order.
    return c.fetchAll<std::string>("SELECT kind || ' ' || name || ' ' || position FROM importSources ORDER BY position");
  });
}

std::unique_ptr<TestStore<SourcesF>> makeSourcesStore(const OnboardingEnvironment& environment) {
  // The state's constructor reads the registered sources, so it has to run inside the environment
  // to reach its database.
  auto state = environment.run([] { return SourcesF::State(); });
  return environment.store<SourcesF>(std::move(state));
}

// The step with a search that found `candidates`, all ticked.
std::unique_ptr<TestStore<SourcesF>> foundStore(const OnboardingEnvironment& environment,
                                         const std::vector<DiscoveredSource>& candidates) {
  auto store = makeSourcesStore(environment);
  // Feeds in the search result directly, with no real search. The closure states the expected
  // change: the candidates are kept as found, and the source of each one is ticked.
  store->send(SourcesF::discovery{DiscoveryF::searchFinished{candidates}}, [&](SourcesF::State& s) {
    s.discovery.search = DiscoveryF::State::Search{DiscoveryF::State::Search::found{candidates}};
    for (const auto& candidate : candidates) s.discovery.selection.insert(candidate.source);
  });
  return store;
}

TEST(ImportSourcesSetupFeature, TheDiscoveryStartsWithTheRegisteredSourcesInOrder) {
  OnboardingEnvironment environment;
  environment.run([&] {
    environment.settings.write([](Connection& c) {
      insertFolderSource(c, folder("/home/jo/Pictures/2023"));
      auto catalog = insertLightroomCatalogSource(c, folder("/home/jo/Lightroom/Main.lrcat"));
      // Maps a root path recorded in the catalog to a local folder. The pair must come back as
      // part of the catalog's source below.
      mapLightroomRoot(c, catalog.id, "C:\\Photos", folder("/mnt/photos"));
      insertPhotosLibrarySource(c);
    });
  });
  auto store = makeSourcesStore(environment);
  const auto& discovery = store->state().discovery;
  // The order is that of insertion, with the photo library last. Newly found sources are sorted by
  // kind instead, as the Continue test shows.
  EXPECT_EQ(discovery.existing,
            (std::vector<CatalogSource>{
                CatalogSource::folder(folder("/home/jo/Pictures/2023")),
                CatalogSource::lightroom({AbsoluteURL::fromFileSystemPath("/home/jo/Lightroom/Main.lrcat"),
                                          {{"C:\\Photos", folder("/mnt/photos")}}}),
                CatalogSource::photosLibrary()}));
  EXPECT_FALSE(discovery.search);
  EXPECT_TRUE(discovery.selection.empty());
}

TEST(ImportSourcesSetupFeature, AFailedReadIsReportedAndHidesNothing) {
  OnboardingEnvironment environment;
  // With the table gone the read in the state's constructor fails, which is why the expected issue
  // is declared before the state is made.
  environment.settings.write([](Connection& c) { c.execute("DROP TABLE importSources"); });
  ExpectedIssues issue("Reading the import sources failed");
  auto state = environment.run([] { return SourcesF::State(); });
  EXPECT_EQ(issue.matched(), 1);
  // After a failed read the list is empty and the state is still usable, so the step can go on.
  EXPECT_TRUE(state.discovery.existing.empty());
}

TEST(ImportSourcesSetupFeature, ContinueBeforeASearchWritesNothingAndFinishes) {
  OnboardingEnvironment environment;
  auto store = makeSourcesStore(environment);
  store->send(SourcesF::continueButtonTapped{});
  store->receive(SourcesF::discovery{DiscoveryF::addButtonTapped{}});
  // Without a search nothing is ticked, yet the discovery still answers, with an empty list. That
  // answer is what leads to the finish.
  store->receive(SourcesF::discovery{DiscoveryF::delegate{DiscoveryF::Delegate{DiscoveryF::Delegate::didAdd{{}}}}});
  store->receive(sourcesDidFinish());
  EXPECT_EQ(environment.count("importSources"), 0);
}

TEST(ImportSourcesSetupFeature, ContinueRegistersTheTickedSourcesInOrderAfterTheStoredOnes) {
  OnboardingEnvironment environment;
  // Takes position 0, so the new sources must be numbered from 1.
  environment.run([&] { environment.settings.write([](Connection& c) { insertFolderSource(c, folder("/srv/Old")); }); });
  auto store = foundStore(environment, {kCatalog, kTrip, kLibrary, kCard});
  store->send(SourcesF::continueButtonTapped{});
  store->receive(SourcesF::discovery{DiscoveryF::addButtonTapped{}});
  // Found as catalog, Trip, library, card, but added as library, Trip, card, catalog: the library
  // comes first, then the folders in the order found, then the catalog.
  store->receive(SourcesF::discovery{DiscoveryF::delegate{DiscoveryF::Delegate{DiscoveryF::Delegate::didAdd{{kLibrary, kTrip, kCard, kCatalog}}}}});
  store->receive(sourcesDidFinish());
  // The photo library is stored under the name "Photo Library", not under the candidate's "Apple
  // Photos".
  EXPECT_EQ(sourcesByPosition(environment),
            (std::vector<std::string>{"folder Old 0", "photosLibrary Photo Library 1", "folder Trip 2", "folder DCIM 3",
                                      "lightroomCatalog Main 4"}));
}

TEST(ImportSourcesSetupFeature, AFailingInsertionLeavesNoneAndStillFinishes) {
  OnboardingEnvironment environment;
  environment.settings.write([](Connection& c) {
    // The trigger lets two rows in, at counts 0 and 1, and aborts the third insertion at count 2.
    // In SQLite, ABORT undoes just the failing statement, so the empty tables at the end show that
    // the sources are written in one transaction.
    c.execute(
        "CREATE TRIGGER third BEFORE INSERT ON importSources WHEN (SELECT count(*) FROM importSources) >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'no room'); END");
  });
  auto store = foundStore(environment, {kLibrary, kTrip, kCard, kCatalog});
  ExpectedIssues issue("Adding the import sources failed");
  store->send(SourcesF::continueButtonTapped{});
  store->receive(SourcesF::discovery{DiscoveryF::addButtonTapped{}});
  store->receive(SourcesF::discovery{DiscoveryF::delegate{DiscoveryF::Delegate{DiscoveryF::Delegate::didAdd{{kLibrary, kTrip, kCard, kCatalog}}}}});
  // The failure is reported as an issue and does not hold the user in this step.
  store->receive(sourcesDidFinish());
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_EQ(environment.count("importSources"), 0);
  EXPECT_EQ(environment.count("pathRegistrations"), 0);
}

TEST(ImportSourcesSetupFeature, SkipAndACancelOfTheDiscoveryFinishWithoutWriting) {
  OnboardingEnvironment environment;
  auto store = foundStore(environment, {kLibrary, kTrip});
  // Goes straight to the finish without asking the discovery, so the two ticked sources stay
  // unwritten.
  store->send(SourcesF::skipButtonTapped{});
  store->receive(sourcesDidFinish());
  // The same store takes the second way out. Here the discovery's cancel message comes first, and
  // the step turns it into a finish.
  store->send(SourcesF::discovery{DiscoveryF::cancelButtonTapped{}});
  store->receive(SourcesF::discovery{DiscoveryF::delegate{DiscoveryF::Delegate{DiscoveryF::Delegate::didCancel{}}}});
  store->receive(sourcesDidFinish());
  // The finish is a message for the parent: sent to the step itself, it is expected to change no
  // state and lead to no further action.
  store->send(sourcesDidFinish());
  EXPECT_EQ(environment.count("importSources"), 0);
}

}  // namespace
}  // namespace pelora
