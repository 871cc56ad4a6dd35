#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "CatalogPicker/Lightroom/LightroomCatalogMappingFeature.h"
#include "CatalogPicker/Lightroom/LightroomGridFeature.h"
#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"
#include "CatalogPicker/Shared/FileManagerClient.h"
#include "Clocks/Clock.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SharedState/UserPreferences.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using Catalog = LightroomCatalog;
using Grid = LightroomGridFeature;
using F = LightroomPickerFeature;
using Kind = Catalog::Collection::Kind;

const AbsoluteURL kCatalog = AbsoluteURL::fromFileSystemPath("/Volumes/Photos/Main Catalog.lrcat");
const Catalog::Root kRoot{1, "2024", "/Pictures/2024/"};

LightroomPickerPhoto pickerPhoto(std::int64_t id, const std::string& path, std::vector<std::string> sidecars = {}) {
  Catalog::Photo photo;
  photo.id = id;
  photo.rootId = 1;
  photo.pathFromRoot = path;
  photo.sidecarExtensions = std::move(sidecars);
  return {photo, AbsoluteURL::fromFileSystemPath("/Pictures/2024/" + path), true};
}
AbsoluteURL fileAt(const std::string& path) { return AbsoluteURL::fromFileSystemPath("/Pictures/2024/" + path); }

// A client over one catalog that counts opens, closes and snapshots.
struct FakeClient {
  struct Log {
    std::atomic<int> opens = 0, closes = 0, snapshots = 0, openNow = 0, rootReads = 0;
    std::mutex mutex;
    std::condition_variable closed;
    // Cancelled effects close on their own threads: waits (boundedly) for them.
    int closesAfterCancelling(int expected) {
      std::unique_lock lock(mutex);
      closed.wait_for(lock, 5s, [&] { return closes.load() >= expected; });
      return closes;
    }
  };
  std::shared_ptr<Log> log = std::make_shared<Log>();
  bool openFails = false;
  bool contentsFails = false;
  LightroomCatalogContents contents;
  std::function<std::vector<LightroomRootLocation>(const Catalog::Mapping&)> roots = [](const Catalog::Mapping& mapping) {
    return std::vector<LightroomRootLocation>{{kRoot, mapping.location(kRoot), mapping.rootLocations.contains(kRoot.absolutePath)}};
  };

  std::function<void(DependencyValues&)> prepare() const {
    return [fake = *this](DependencyValues& values) {
      LightroomCatalogClient client = LightroomCatalogClient::testValue();
      client.open = [fake](const AbsoluteURL&) {
        if (fake.openFails) throw std::runtime_error("The catalog is open in Lightroom Classic and can't be read.");
        ++fake.log->opens;
        if (fake.log->openNow++ == 0) ++fake.log->snapshots;
      };
      client.close = [fake](const AbsoluteURL&) {
        --fake.log->openNow;
        std::lock_guard lock(fake.log->mutex);
        ++fake.log->closes;
        fake.log->closed.notify_all();
      };
      client.contents = [fake](const Catalog::Mapping&) {
        if (fake.contentsFails) throw std::runtime_error("The catalog is damaged.");
        return fake.contents;
      };
      client.roots = [fake](const Catalog::Mapping& mapping) {
        ++fake.log->rootReads;
        if (fake.log->openNow == 0) throw CatalogNotOpen(mapping.url);
        return fake.roots(mapping);
      };
      client.photos = [](const Catalog::Mapping&, const Catalog::Scope&, const Catalog::Filter&, const PhotoSort&) {
        return std::vector<LightroomPickerPhoto>{};
      };
      values.set<LightroomCatalogClient>(client);
    };
  }
};

TEST(LightroomPickerFeature, KeysThePositionByTheCatalogsEncodedPathAndNamesItByItsFile) {
  EXPECT_EQ(F::positionKey(kCatalog), "CatalogPickerLightroom:/Volumes/Photos/Main%20Catalog%2Elrcat");
  const F::State state(Catalog::Mapping{kCatalog, {}});
  EXPECT_EQ(state.name, "Main Catalog");
  EXPECT_EQ(state.sidebar.selection, LightroomSidebarItem::all());
  EXPECT_EQ(state.grid.filter, openLightroomFilter());
  EXPECT_EQ(state.grid.sort, (PhotoSort{PhotoSort::Field::captureTime, false}));
  EXPECT_FALSE(state.grid.scope);
}

TEST(LightroomPickerFeature, ARememberedCollectionThatIsGoneShowsEverythingAndStaysRemembered) {
  const LightroomPickerPosition stored{LightroomSidebarItem::collection(7), openLightroomFilter(),
                                       PhotoSort{PhotoSort::Field::fileName, true}};
  dependency<UserPreferencesKey>()->setText(F::positionKey(kCatalog), encodeJSON(stored.rawValue()));
  FakeClient fake;
  fake.contents.collections = {{2, std::nullopt, "Norway", Kind::collection, 4}};
  TestStore<F> store(F::State(Catalog::Mapping{kCatalog, {}}, "Main"), F{}, fake.prepare());
  EXPECT_EQ(store.state().sidebar.selection, LightroomSidebarItem::collection(7));
  store.send(F::task{});
  store.receive(F::contentsLoaded{fake.contents}, [&](F::State& s) { s.sidebar = LightroomSidebarFeature::State(fake.contents); });
  store.receive(F::grid{Grid::scopeChanged{Catalog::Scope::all()}}, [](F::State& s) { s.grid.scope = Catalog::Scope::all(); });
  store.receive(F::grid{Grid::photosLoaded{std::vector<LightroomPickerPhoto>{}}});
  EXPECT_EQ(store.state().position.get(), stored) << "the fallback is not written";
  EXPECT_EQ(fake.log->closes, 0);
  store.skipInFlightEffects();
  EXPECT_EQ(fake.log->closesAfterCancelling(1), 1) << "closed when the picker goes";
}

TEST(LightroomPickerFeature, AFailedOpenAlertsAndNeverCloses) {
  FakeClient fake;
  fake.openFails = true;
  TestStore<F> store(F::State(Catalog::Mapping{kCatalog, {}}, "Main"), F{}, fake.prepare());
  store.send(F::task{});
  store.receive(F::contentsLoaded{std::string("The catalog is open in Lightroom Classic and can't be read.")},
                [](F::State& s) {
                  s.alert = AlertState<F::AlertAction>{"The catalog could not be opened.",
                                                       "The catalog is open in Lightroom Classic and can't be read.",
                                                       {{"Close", ButtonRole::none, F::AlertAction::closeButtonTapped}}};
                });
  store.send(F::alert{PresentationAction<F::AlertAction>::presented(F::AlertAction::closeButtonTapped)},
             [](F::State& s) { s.alert = std::nullopt; });
  store.receive(F::delegate{{F::Delegate::didCancel{}}});
  store.finish();
  EXPECT_EQ(fake.log->closes, 0);
}

TEST(LightroomPickerFeature, ContentsFailingAfterAnOpenClosesOnceOnDismissal) {
  FakeClient fake;
  fake.contentsFails = true;
  TestStore<F> store(F::State(Catalog::Mapping{kCatalog, {}}, "Main"), F{}, fake.prepare());
  store.setExhaustivity(Exhaustivity::off);
  store.send(F::task{});
  store.receive(F::contentsLoaded{std::string("The catalog is damaged.")});
  EXPECT_EQ(store.state().alert->title, "The catalog could not be opened.");
  EXPECT_EQ(fake.log->closes, 0);
  store.skipInFlightEffects();
  EXPECT_EQ(fake.log->opens, 1);
  EXPECT_EQ(fake.log->closesAfterCancelling(1), 1);
}

TEST(LightroomPickerFeature, AddSendsEachChosenPhotosMasterAndSidecarsButNoXMP) {
  F::State initial(Catalog::Mapping{kCatalog, {}}, "Main");
  auto withoutFile = pickerPhoto(9, "C.NEF");
  withoutFile.file.reset();
  initial.grid.selection = {pickerPhoto(5, "A.NEF", {"JPG", "xmp"}), pickerPhoto(6, "B.NEF"), withoutFile};
  TestStore<F> store(initial);
  store.send(F::addButtonTapped{});
  store.receive(F::delegate{{F::Delegate::didAdd{{{fileAt("A.NEF"), 5}, {fileAt("A.JPG"), 5}, {fileAt("B.NEF"), 6}}}}});
}

TEST(LightroomPickerFeature, TheUsersChoicesAreRememberedAndAPhotoLoadFailureAlerts) {
  FakeClient fake;
  TestStore<F> store(F::State(Catalog::Mapping{kCatalog, {}}, "Main"), F{}, fake.prepare());
  store.send(F::sidebar{LightroomSidebarFeature::selectionChanged{LightroomSidebarItem::rating(3)}}, [](F::State& s) {
    s.sidebar.selection = LightroomSidebarItem::rating(3);
    s.position.withLock([](LightroomPickerPosition& p) { p.selection = LightroomSidebarItem::rating(3); });
  });
  store.receive(F::grid{Grid::scopeChanged{Catalog::Scope::rating(3)}}, [](F::State& s) { s.grid.scope = Catalog::Scope::rating(3); });
  store.receive(F::grid{Grid::photosLoaded{std::vector<LightroomPickerPhoto>{}}});
  Catalog::Filter picked = openLightroomFilter();
  picked.flags = {Catalog::Flag::picked};
  store.send(F::grid{Grid::filterChanged{picked}}, [&](F::State& s) {
    s.grid.filter = picked;
    s.position.withLock([&](LightroomPickerPosition& p) { p.filter = picked; });
  });
  store.receive(F::grid{Grid::photosLoaded{std::vector<LightroomPickerPhoto>{}}});
  store.send(F::grid{Grid::photosLoaded{std::string("The snapshot is gone.")}}, [](F::State& s) {
    s.alert = AlertState<F::AlertAction>{"The photos could not be read.", "The snapshot is gone.", {}};
  });
}

TEST(LightroomGridFeature, FiltersInForceAndAFailedLoadEmptiesThePhotos) {
  Grid::State state(Catalog::Mapping{kCatalog, {}});
  EXPECT_FALSE(state.isFiltered());
  state.filter.flags = {Catalog::Flag::rejected, std::nullopt, Catalog::Flag::picked};
  EXPECT_FALSE(state.isFiltered()) << "sets compare by content";
  state.filter.colorLabels = std::set<std::string>{"Blue"};
  EXPECT_TRUE(state.isFiltered());

  FakeClient fake;
  Grid::State initial(Catalog::Mapping{kCatalog, {}});
  initial.photos = {pickerPhoto(1, "A.NEF")};
  TestStore<Grid> store(initial, Grid{}, fake.prepare());
  store.send(Grid::scopeChanged{std::nullopt});
  store.receive(Grid::photosLoaded{std::vector<LightroomPickerPhoto>{}}, [](Grid::State& s) { s.photos.clear(); });
}

using M = LightroomCatalogMappingFeature;

TEST(LightroomCatalogMappingFeature, LocatingStoresTheFolderUnderTheRootsPathAndReloads) {
  FakeClient fake;
  TestStore<M> store(M::State(Catalog::Mapping{kCatalog, {}}), M{}, fake.prepare());
  store.setExhaustivity(Exhaustivity::off);
  store.send(M::task{});
  store.receive(M::rootsLoaded{std::vector<LightroomRootLocation>{{kRoot, RootURL::fromFileSystemPath("/Pictures/2024"), false}}});
  EXPECT_EQ(store.state().missingRootCount(), 1);

  store.send(M::locationChosen{URL::fileURL("/Volumes/New/2024", true)});  // nobody asked: nothing happens
  EXPECT_TRUE(store.state().mapping.rootLocations.empty());
  store.send(M::locateButtonTapped{kRoot}, [](M::State& s) {
    s.locating = kRoot;
    s.isLocating = true;
  });
  store.send(M::locationChosen{URL::fileURL("/Volumes/New/2024", true)}, [](M::State& s) {
    s.locating.reset();
    s.mapping.rootLocations[kRoot.absolutePath] = RootURL::fromFileSystemPath("/Volumes/New/2024");
  });
  store.receive(M::rootsLoaded{std::vector<LightroomRootLocation>{{kRoot, RootURL::fromFileSystemPath("/Volumes/New/2024"), true}}});
  store.send(M::locatingChanged{false});
  EXPECT_TRUE(store.state().isMapped(kRoot));
  EXPECT_EQ(store.state().missingRootCount(), 0);
  store.send(M::resetButtonTapped{kRoot}, [](M::State& s) { s.mapping.rootLocations.clear(); });
  store.receive(M::rootsLoaded{std::vector<LightroomRootLocation>{{kRoot, RootURL::fromFileSystemPath("/Pictures/2024"), false}}});
  store.send(M::resetButtonTapped{kRoot});  // no override: still a reload
  store.receive(M::rootsLoaded{std::vector<LightroomRootLocation>{{kRoot, RootURL::fromFileSystemPath("/Pictures/2024"), false}}});
  store.send(M::locateButtonTapped{kRoot});
  store.send(M::locationChosen{URL::fileURL("/Volumes/New/2024", true)});
  store.skipReceivedActions();
  EXPECT_EQ(fake.log->opens, 1) << "one open held throughout";
  EXPECT_EQ(fake.log->snapshots, 1);
  EXPECT_FALSE(store.state().failure) << "no footer";
  store.skipInFlightEffects();
  EXPECT_EQ(fake.log->closesAfterCancelling(1), 1);
}

TEST(LightroomCatalogMappingFeature, OfTwoQuickResetsOnlyTheSecondLands) {
  FakeClient fake;
  auto reads = std::make_shared<std::atomic<int>>(0);
  fake.roots = [reads](const Catalog::Mapping& mapping) {
    const int read = ++*reads;
    if (read == 2) dependency<ContinuousClockKey>()->sleep(10s);  // the first reset's read is still running
    return std::vector<LightroomRootLocation>{{{read, "", "/Pictures/2024/"}, mapping.location(kRoot), true}};
  };
  TestStore<M> store(M::State(Catalog::Mapping{kCatalog, {}}), M{}, fake.prepare());
  store.setExhaustivity(Exhaustivity::off);
  store.send(M::task{});
  store.skipReceivedActions();
  store.send(M::resetButtonTapped{kRoot});
  store.send(M::resetButtonTapped{kRoot});
  store.advance(10s);
  store.skipReceivedActions();
  ASSERT_EQ(store.state().roots.size(), 1u);
  EXPECT_EQ(store.state().roots[0].root.id, 3) << "the second reset's read";
  store.skipInFlightEffects();
}

TEST(LightroomCatalogMappingFeature, AFailedOpenShowsItsErrorAndNeverCloses) {
  FakeClient fake;
  fake.openFails = true;
  TestStore<M> store(M::State(Catalog::Mapping{kCatalog, {}}), M{}, fake.prepare());
  store.send(M::task{});
  store.receive(M::rootsLoaded{std::string("The catalog is open in Lightroom Classic and can't be read.")},
                [](M::State& s) { s.failure = "The catalog is open in Lightroom Classic and can't be read."; });
  store.finish();
  EXPECT_EQ(fake.log->closes, 0);
}

TEST(LightroomCatalogMappingFeature, RevealInFileManagerRevealsTheResolvedFolder) {
  auto shown = std::make_shared<std::vector<AbsoluteURL>>();
  TestStore<M> store(M::State(Catalog::Mapping{kCatalog, {}}), M{}, [shown](DependencyValues& values) {
    values.set<FileManagerClient>({[shown](std::vector<AbsoluteURL> urls) { *shown = std::move(urls); }});
  });
  store.send(M::revealInFileManagerButtonTapped{{kRoot, RootURL::fromFileSystemPath("/Volumes/New/2024"), true}});
  store.finish();
  EXPECT_EQ(*shown, std::vector<AbsoluteURL>{AbsoluteURL::fromFileSystemPath("/Volumes/New/2024")});
}

}  // namespace
}  // namespace pelora
