#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "CatalogPicker/Folder/FolderGridFeature.h"
#include "Clocks/Clock.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "UniformTypes/UTType.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using F = FolderGridFeature;
using Scope = FolderCatalog::Scope;

const RootURL kRoot = RootURL::fromFileSystemPath("/Volumes/Card");

FolderCatalog::File file(const std::string& name, const UTType& type = UTType::jpeg()) {
  return {kRoot, *RelativeURL::fromPath(name), type, 1, Date()};
}
FolderPickerPhoto photo(const std::string& name, bool isAvailable = true) {
  return {{{{file(name), std::nullopt}}, std::nullopt}, isAvailable};
}
AbsoluteURL idOf(const std::string& name) { return AbsoluteURL::fromFileSystemPath("/Volumes/Card/" + name); }

// A client whose photos are what `answer` says for a scope; counts calls.
struct FakeClient {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::function<std::vector<FolderPickerPhoto>(const Scope&)> answer;

  std::function<void(DependencyValues&)> prepare() const {
    return [calls = calls, answer = answer](DependencyValues& values) {
      FolderCatalogClient client = FolderCatalogClient::testValue();
      client.photos = [calls, answer](const RootURL&, const Scope& scope, const FolderCatalog::Filter&, const PhotoSort&) {
        ++*calls;
        return answer(scope);
      };
      values.set<FolderCatalogClient>(client);
    };
  }
};

TEST(FolderGridFeature, NoScopeMeansNoClientCallAndNoPhotos) {
  FakeClient fake;
  fake.answer = [](const Scope&) { return std::vector<FolderPickerPhoto>{photo("A.JPG")}; };
  F::State initial(kRoot);
  initial.scope = Scope::all();
  initial.photos = {photo("A.JPG")};
  TestStore<F> store(initial, F{}, fake.prepare());
  store.send(F::scopeChanged{std::nullopt}, [](F::State& s) { s.scope.reset(); });
  store.receive(F::photosLoaded{std::vector<FolderPickerPhoto>{}}, [](F::State& s) { s.photos.clear(); });
  EXPECT_EQ(*fake.calls, 0);
}

TEST(FolderGridFeature, AnEqualScopeFilterOrSortStillReloads) {
  FakeClient fake;
  fake.answer = [](const Scope&) { return std::vector<FolderPickerPhoto>{photo("A.JPG")}; };
  F::State initial(kRoot);
  initial.scope = Scope::all();
  initial.photos = {photo("A.JPG")};
  TestStore<F> store(initial, F{}, fake.prepare());
  store.send(F::scopeChanged{Scope::all()});
  store.receive(F::photosLoaded{std::vector<FolderPickerPhoto>{photo("A.JPG")}});
  store.send(F::filterChanged{{}});
  store.receive(F::photosLoaded{std::vector<FolderPickerPhoto>{photo("A.JPG")}});
  store.send(F::sortChanged{{PhotoSort::Field::captureTime, false}});
  store.receive(F::photosLoaded{std::vector<FolderPickerPhoto>{photo("A.JPG")}});
  EXPECT_EQ(*fake.calls, 3);
}

TEST(FolderGridFeature, OfTwoQuickScopeChangesOnlyTheSecondLands) {
  FakeClient fake;
  fake.answer = [](const Scope& scope) {
    if (scope == Scope::folder("slow")) {
      // Still reading when the next scope comes: the clock never gets there.
      dependency<ContinuousClockKey>()->sleep(10s);
      return std::vector<FolderPickerPhoto>{photo("SLOW.JPG")};
    }
    return std::vector<FolderPickerPhoto>{photo("FAST.JPG")};
  };
  TestStore<F> store(F::State(kRoot), F{}, fake.prepare());
  store.send(F::scopeChanged{Scope::folder("slow")}, [](F::State& s) { s.scope = Scope::folder("slow"); });
  store.send(F::scopeChanged{Scope::folder("fast")}, [](F::State& s) { s.scope = Scope::folder("fast"); });
  store.receive(F::photosLoaded{std::vector<FolderPickerPhoto>{photo("FAST.JPG")}},
                [](F::State& s) { s.photos = {photo("FAST.JPG")}; });
}

TEST(FolderGridFeature, AFailedLoadEmptiesThePhotosAndKeepsTheSelection) {
  FakeClient fake;
  fake.answer = [](const Scope&) -> std::vector<FolderPickerPhoto> { throw std::runtime_error("The disk went away."); };
  F::State initial(kRoot);
  initial.photos = {photo("A.JPG")};
  initial.selection = {photo("A.JPG")};
  TestStore<F> store(initial, F{}, fake.prepare());
  store.send(F::scopeChanged{Scope::all()}, [](F::State& s) { s.scope = Scope::all(); });
  store.receive(F::photosLoaded{std::string("The disk went away.")}, [](F::State& s) { s.photos.clear(); });
}

TEST(FolderGridFeature, TheSelectionTakesOnlyAvailablePhotosAndOutlivesTheScope) {
  F::State state(kRoot);
  const F grid;
  grid.reduce(state, F::photosLoaded{std::vector<FolderPickerPhoto>{photo("A.JPG"), photo("B.JPG"), photo("C.JPG")}});
  grid.reduce(state, F::selectionChanged{{idOf("C.JPG"), idOf("A.JPG"), idOf("GONE.JPG")}});
  ASSERT_EQ(state.selection.size(), 2u);
  EXPECT_EQ(state.selection[0].id(), idOf("A.JPG")) << "photos entering together keep the list order";
  EXPECT_EQ(state.selection[1].id(), idOf("C.JPG"));

  // Another scope: the chosen photos stay, shown or not.
  grid.reduce(state, F::photosLoaded{std::vector<FolderPickerPhoto>{photo("D.JPG"), photo("E.JPG", false)}});
  grid.reduce(state, F::selectionChanged{{idOf("D.JPG"), idOf("E.JPG")}});
  ASSERT_EQ(state.selection.size(), 3u);
  EXPECT_EQ(state.selection[2].id(), idOf("D.JPG"));
  EXPECT_FALSE(state.isSelected(idOf("E.JPG"))) << "an unavailable photo is refused";
  EXPECT_EQ(state.shownSelection(), (std::vector<AbsoluteURL>{idOf("D.JPG")}));
  grid.reduce(state, F::selectionChanged{{}});
  EXPECT_EQ(state.selection.size(), 2u) << "only shown photos leave";
  grid.reduce(state, F::deselectAll{});
  EXPECT_TRUE(state.selection.empty()) << "hidden ones too";

  // Every photo unavailable: nothing enters, shown ones leave.
  grid.reduce(state, F::photosLoaded{std::vector<FolderPickerPhoto>{photo("A.JPG")}});
  grid.reduce(state, F::selectionChanged{{idOf("A.JPG")}});
  grid.reduce(state, F::photosLoaded{std::vector<FolderPickerPhoto>{photo("A.JPG", false)}});
  grid.reduce(state, F::selectionChanged{{idOf("A.JPG")}});
  EXPECT_TRUE(state.selection.empty());
}

TEST(FolderGridFeature, ARAWAndJPEGPairAddsBothFiles) {
  F::State state(kRoot);
  const FolderPickerPhoto pair{{{{file("A.NEF", UTType::rawImage()), std::nullopt}, {file("A.JPG"), file("A.xmp", UTType::data())}},
                                std::nullopt},
                               true};
  const F grid;
  grid.reduce(state, F::photosLoaded{std::vector<FolderPickerPhoto>{photo("B.JPG"), pair}});
  grid.reduce(state, F::selectionChanged{{idOf("A.NEF"), idOf("B.JPG")}});
  EXPECT_EQ(state.selectedImageURLs(), (std::vector<AbsoluteURL>{idOf("B.JPG"), idOf("A.NEF"), idOf("A.JPG")}))
      << "no sidecars";
}

}  // namespace
}  // namespace pelora
