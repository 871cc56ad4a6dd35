/*
 * Exercises the folder grid in two ways. The loading tests send scope, filter or sort changes
 * through a TestStore with a fake client and wait for photosLoaded, which carries either the
 * photos or an error text. The selection tests call reduce directly on a state and supply
 * photosLoaded themselves, so they need no client. In both, photos is the list now on show, while
 * selection is kept apart and can hold photos that are no longer in that list.
 */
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
using Scope = FolderCatalog::Scope;

const RootURL kGridRoot = RootURL::fromFileSystemPath("/Volumes/Card");

FolderCatalog::File gridFile(const std::string& name, const UTType& type = UTType::jpeg()) {
  return {kGridRoot, *RelativeURL::fromPath(name), type, 1, Date()};
}
// Builds a photo of a single image; the empty value beside the file is the place for its sidecar.
FolderPickerPhoto gridPhoto(const std::string& name, bool isAvailable = true) {
  return {{{{gridFile(name), std::nullopt}}, std::nullopt}, isAvailable};
}
// Repeats the path of kGridRoot, and the two must change together. A photo's id is the absolute
// URL of its first file, so with another path these ids would match no photo.
AbsoluteURL idOf(const std::string& name) { return AbsoluteURL::fromFileSystemPath("/Volumes/Card/" + name); }

// A client whose photos are what `answer` says for a scope; counts calls.
struct FakeGridClient {
  // Shared, so that calls made through the client's copy show up here, and atomic, so that they
  // may come from another thread.
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  // Set this before calling prepare, which copies it. A later change would not reach the client,
  // and calling an empty function throws std::bad_function_call.
  std::function<std::vector<FolderPickerPhoto>(const Scope&)> answer;

  std::function<void(DependencyValues&)> prepare() const {
    return [calls = calls, answer = answer](DependencyValues& values) {
      // Only photos is replaced below; the client's other operations stay those of the test value.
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
  FakeGridClient fake;
  // The fake would return a photo if it were asked, so the empty list received below cannot have
  // come from it.
  fake.answer = [](const Scope&) { return std::vector<FolderPickerPhoto>{gridPhoto("A.JPG")}; };
  FolderGridFeature::State initial(kGridRoot);
  initial.scope = Scope::all();
  initial.photos = {gridPhoto("A.JPG")};
  TestStore<FolderGridFeature> store(initial, FolderGridFeature{}, fake.prepare());
  store.send(FolderGridFeature::scopeChanged{std::nullopt}, [](FolderGridFeature::State& s) { s.scope.reset(); });
  // Clearing the scope still goes through photosLoaded, with an empty list, so the old photos
  // leave by the same route as after a normal load.
  store.receive(FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{}}, [](FolderGridFeature::State& s) { s.photos.clear(); });
  EXPECT_EQ(*fake.calls, 0);
}

TEST(FolderGridFeature, AnEqualScopeFilterOrSortStillReloads) {
  FakeGridClient fake;
  fake.answer = [](const Scope&) { return std::vector<FolderPickerPhoto>{gridPhoto("A.JPG")}; };
  FolderGridFeature::State initial(kGridRoot);
  initial.scope = Scope::all();
  initial.photos = {gridPhoto("A.JPG")};
  TestStore<FolderGridFeature> store(initial, FolderGridFeature{}, fake.prepare());
  // The scope is the one already held, so no state change is expected, yet a load follows. The
  // same goes for the filter and the sort below, which makes three client calls.
  store.send(FolderGridFeature::scopeChanged{Scope::all()});
  store.receive(FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{gridPhoto("A.JPG")}});
  store.send(FolderGridFeature::filterChanged{{}});
  store.receive(FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{gridPhoto("A.JPG")}});
  // Capture time with false is the sort that the state starts with, so this changes nothing
  // either.
  store.send(FolderGridFeature::sortChanged{{PhotoSort::Field::captureTime, false}});
  store.receive(FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{gridPhoto("A.JPG")}});
  EXPECT_EQ(*fake.calls, 3);
}

TEST(FolderGridFeature, OfTwoQuickScopeChangesOnlyTheSecondLands) {
  FakeGridClient fake;
  fake.answer = [](const Scope& scope) {
    if (scope == Scope::folder("slow")) {
      // Still reading when the next scope comes: the clock never gets there.
      dependency<ContinuousClockKey>()->sleep(10s);
      return std::vector<FolderPickerPhoto>{gridPhoto("SLOW.JPG")};
    }
    return std::vector<FolderPickerPhoto>{gridPhoto("FAST.JPG")};
  };
  TestStore<FolderGridFeature> store(FolderGridFeature::State(kGridRoot), FolderGridFeature{}, fake.prepare());
  store.send(FolderGridFeature::scopeChanged{Scope::folder("slow")}, [](FolderGridFeature::State& s) { s.scope = Scope::folder("slow"); });
  // This arrives while the first load is still asleep and takes its place. Only one photosLoaded
  // is received, the one with FAST.JPG, and SLOW.JPG must not come after it.
  store.send(FolderGridFeature::scopeChanged{Scope::folder("fast")}, [](FolderGridFeature::State& s) { s.scope = Scope::folder("fast"); });
  store.receive(FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{gridPhoto("FAST.JPG")}},
                [](FolderGridFeature::State& s) { s.photos = {gridPhoto("FAST.JPG")}; });
}

TEST(FolderGridFeature, AFailedLoadEmptiesThePhotosAndKeepsTheSelection) {
  FakeGridClient fake;
  // The return type is spelled out because the body only throws. It would otherwise be deduced as
  // void, and the lambda could not be stored in answer.
  fake.answer = [](const Scope&) -> std::vector<FolderPickerPhoto> { throw std::runtime_error("The disk went away."); };
  FolderGridFeature::State initial(kGridRoot);
  initial.photos = {gridPhoto("A.JPG")};
  initial.selection = {gridPhoto("A.JPG")};
  TestStore<FolderGridFeature> store(initial, FolderGridFeature{}, fake.prepare());
  store.send(FolderGridFeature::scopeChanged{Scope::all()}, [](FolderGridFeature::State& s) { s.scope = Scope::all(); });
  // The exception's text arrives as the string alternative of photosLoaded. The closure clears
  // photos and leaves selection alone, so A.JPG has to stay selected.
  store.receive(FolderGridFeature::photosLoaded{std::string("The disk went away.")}, [](FolderGridFeature::State& s) { s.photos.clear(); });
}

TEST(FolderGridFeature, TheSelectionTakesOnlyAvailablePhotosAndOutlivesTheScope) {
  FolderGridFeature::State state(kGridRoot);
  const FolderGridFeature grid;
  grid.reduce(state, FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{gridPhoto("A.JPG"), gridPhoto("B.JPG"), gridPhoto("C.JPG")}});
  // Three ids are asked for, and GONE.JPG is not in the list, so it is dropped. The other two
  // enter as A, C, although they are given as C, A.
  grid.reduce(state, FolderGridFeature::selectionChanged{{idOf("C.JPG"), idOf("A.JPG"), idOf("GONE.JPG")}});
  ASSERT_EQ(state.selection.size(), 2u);
  EXPECT_EQ(state.selection[0].id(), idOf("A.JPG")) << "photos entering together keep the list order";
  EXPECT_EQ(state.selection[1].id(), idOf("C.JPG"));

  // Another scope: the chosen photos stay, shown or not.
  grid.reduce(state, FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{gridPhoto("D.JPG"), gridPhoto("E.JPG", false)}});
  // The ids describe the wanted selection among the shown photos only. A and C are not on show, so
  // leaving them out does not remove them, and D joins as the third.
  grid.reduce(state, FolderGridFeature::selectionChanged{{idOf("D.JPG"), idOf("E.JPG")}});
  ASSERT_EQ(state.selection.size(), 3u);
  EXPECT_EQ(state.selection[2].id(), idOf("D.JPG"));
  EXPECT_FALSE(state.isSelected(idOf("E.JPG"))) << "an unavailable photo is refused";
  // Of the three selected photos, only D is in the current list.
  EXPECT_EQ(state.shownSelection(), (std::vector<AbsoluteURL>{idOf("D.JPG")}));
  // An empty request takes out D, the one selected photo on show, and leaves A and C.
  grid.reduce(state, FolderGridFeature::selectionChanged{{}});
  EXPECT_EQ(state.selection.size(), 2u) << "only shown photos leave";
  grid.reduce(state, FolderGridFeature::deselectAll{});
  EXPECT_TRUE(state.selection.empty()) << "hidden ones too";

  // Every photo unavailable: nothing enters, shown ones leave.
  grid.reduce(state, FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{gridPhoto("A.JPG")}});
  grid.reduce(state, FolderGridFeature::selectionChanged{{idOf("A.JPG")}});
  grid.reduce(state, FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{gridPhoto("A.JPG", false)}});
  // A.JPG was selected while it was available. Now that it is shown as unavailable, asking for it
  // again removes it instead of keeping it.
  grid.reduce(state, FolderGridFeature::selectionChanged{{idOf("A.JPG")}});
  EXPECT_TRUE(state.selection.empty());
}

TEST(FolderGridFeature, ARAWAndJPEGPairAddsBothFiles) {
  FolderGridFeature::State state(kGridRoot);
  // One photo made of two images, the second of which has a sidecar, A.xmp.
  const FolderPickerPhoto pair{{{{gridFile("A.NEF", UTType::rawImage()), std::nullopt}, {gridFile("A.JPG"), gridFile("A.xmp", UTType::data())}},
                                std::nullopt},
                               true};
  const FolderGridFeature grid;
  grid.reduce(state, FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{gridPhoto("B.JPG"), pair}});
  // The id of its first file, A.NEF, is enough to select the whole pair.
  grid.reduce(state, FolderGridFeature::selectionChanged{{idOf("A.NEF"), idOf("B.JPG")}});
  // B comes first because it leads the list, although it was asked for last. The pair then adds
  // its images in their own order, which gives three URLs, without A.xmp.
  EXPECT_EQ(state.selectedImageURLs(), (std::vector<AbsoluteURL>{idOf("B.JPG"), idOf("A.NEF"), idOf("A.JPG")}))
      << "no sidecars";
}

}  // namespace
}  // namespace pelora
