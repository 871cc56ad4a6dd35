#include "CatalogPicker/CatalogPickerFeature.h"

#include <gtest/gtest.h>

#include "CatalogPicker/CatalogPickerPreferences.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using F = CatalogPickerFeature;
using D = F::Destination;
using FolderDelegate = FolderPickerFeature::Delegate;
using LightroomDelegate = LightroomPickerFeature::Delegate;

const UUID kSourceId = *UUID::fromString("6B29FC40-CA47-1067-B31D-00DD010662DA");

LightroomCatalog::Mapping familyCatalog() {
  return {AbsoluteURL::fromFileSystemPath("/Users/a/Family.lrcat"),
          {{"/Volumes/Old/", RootURL::fromFileSystemPath("/Volumes/Photos")}}};
}
CatalogPickerSource folderSource() {
  return {kSourceId, "Trip", CatalogSource::folder(RootURL::fromFileSystemPath("/Photos/Trip"))};
}
CatalogPickerSource lightroomSource() { return {kSourceId, "Family", CatalogSource::lightroom(familyCatalog())}; }
CatalogPickerSource photosSource() { return {kSourceId, "Apple Photos", CatalogSource::photosLibrary()}; }

AbsoluteURL file(const char* path) { return AbsoluteURL::fromFileSystemPath(path); }
PhotosAssetLocalIdentifier asset(const char* id) { return PhotosAssetLocalIdentifier{id}; }

F::Action folderMessage(FolderDelegate message) {
  return F::destination{PresentationAction<D::Action>::presented(D::folder{FolderPickerFeature::delegate{message}})};
}
F::Action lightroomMessage(LightroomDelegate message) {
  return F::destination{
      PresentationAction<D::Action>::presented(D::lightroom{LightroomPickerFeature::delegate{message}})};
}
F::Action didImport(CatalogSelection selection) {
  return F::delegate{{F::Delegate::didImport{std::move(selection), kSourceId}}};
}
const F::Action didCancel = F::delegate{{F::Delegate::didCancel{}}};

TEST(CatalogPickerFeature, NewStatesOpenTheChildOfTheirSourceKind) {
  const F::State folder(folderSource());
  ASSERT_TRUE(folder.destination);
  EXPECT_EQ(std::get<FolderPickerFeature::State>(*folder.destination),
            FolderPickerFeature::State(RootURL::fromFileSystemPath("/Photos/Trip"), "Trip"));
  EXPECT_FALSE(folder.isPhotosLibraryPresented);

  const F::State lightroom(lightroomSource());
  ASSERT_TRUE(lightroom.destination);
  EXPECT_EQ(std::get<LightroomPickerFeature::State>(*lightroom.destination),
            LightroomPickerFeature::State(familyCatalog(), "Family"));
  EXPECT_FALSE(lightroom.isPhotosLibraryPresented);

  const F::State photos(photosSource());
  EXPECT_FALSE(photos.destination);
  EXPECT_TRUE(photos.isPhotosLibraryPresented);
  for (const F::State* state : {&folder, &lightroom, &photos}) {
    EXPECT_EQ(state->sourceId, kSourceId);
    EXPECT_FALSE(state->pendingImport);
    EXPECT_TRUE(state->photosSelection.empty());
  }
}

TEST(CatalogPickerFeature, ThePhotosPickerClosedWithNothingCancelsOnce) {
  TestStore<F> store{F::State(photosSource())};
  store.send(F::photosLibraryPresentationChanged{false}, [](F::State& s) { s.isPhotosLibraryPresented = false; });
  store.receive(didCancel);
}

TEST(CatalogPickerFeature, ThePhotosPickerHandsBackItsSelectionInOrderWhenItCloses) {
  TestStore<F> store{F::State(photosSource())};
  store.send(F::photosLibraryPresentationChanged{true});
  const std::vector<PhotosAssetLocalIdentifier> chosen{asset("c/L0/001"), asset("a/L0/001"), asset("b/L0/001")};
  store.send(F::photosSelectionChanged{chosen}, [&](F::State& s) { s.photosSelection = chosen; });
  store.send(F::photosLibraryPresentationChanged{false}, [](F::State& s) { s.isPhotosLibraryPresented = false; });
  store.receive(didImport(CatalogSelection::photosAssets(chosen)));
}

TEST(CatalogPickerFeature, AFolderPickParksItsFilesUntilTheSheetHasClosed) {
  struct Case {
    const char* name;
    std::vector<AbsoluteURL> files;
  };
  for (const Case& c : {Case{"two files", {file("/Photos/Trip/A.JPG"), file("/Photos/Trip/B.NEF")}},
                        Case{"no file", {}}}) {
    SCOPED_TRACE(c.name);
    TestStore<F> store{F::State(folderSource())};
    store.send(folderMessage({FolderDelegate::didAdd{c.files}}), [&](F::State& s) {
      s.destination = std::nullopt;
      s.pendingImport = CatalogSelection::files(c.files);
    });
    store.send(F::destinationDismissed{}, [](F::State& s) { s.pendingImport = std::nullopt; });
    store.receive(didImport(CatalogSelection::files(c.files)));
    // Nothing is parked any more: a second report cancels.
    store.send(F::destinationDismissed{});
    store.receive(didCancel);
  }
}

TEST(CatalogPickerFeature, ACancelledOrDismissedSheetEndsInOneCancel) {
  {
    TestStore<F> store{F::State(folderSource())};
    store.send(folderMessage({FolderDelegate::didCancel{}}), [](F::State& s) { s.destination = std::nullopt; });
    store.send(F::destinationDismissed{});
    store.receive(didCancel);
  }
  {
    TestStore<F> store{F::State(lightroomSource())};
    store.send(lightroomMessage({LightroomDelegate::didCancel{}}), [](F::State& s) { s.destination = std::nullopt; });
    store.send(F::destinationDismissed{});
    store.receive(didCancel);
  }
  {
    TestStore<F> store{F::State(folderSource())};
    store.send(F::destination{PresentationAction<D::Action>::dismiss()},
               [](F::State& s) { s.destination = std::nullopt; });
    store.send(F::destinationDismissed{});
    store.receive(didCancel);
  }
}

TEST(CatalogPickerFeature, ALightroomPickCarriesTheCatalogAndTheFilesUnchanged) {
  TestStore<F> store{F::State(lightroomSource())};
  const std::vector<LightroomPhotoFile> files{
      {file("/Volumes/Photos/A.NEF"), 7}, {file("/Volumes/Photos/A.JPG"), 7}, {file("/Volumes/Photos/B.NEF"), 9}};
  const auto selection = CatalogSelection::lightroomPhotos(familyCatalog().url, files);
  store.send(lightroomMessage({LightroomDelegate::didAdd{files}}), [&](F::State& s) {
    s.destination = std::nullopt;
    s.pendingImport = selection;
  });
  store.send(F::destinationDismissed{}, [](F::State& s) { s.pendingImport = std::nullopt; });
  store.receive(didImport(selection));
}

TEST(CatalogPickerFeature, ALightroomPickWhileNothingIsPresentedParksNothing) {
  TestStore<F> store{F::State(lightroomSource())};
  store.send(lightroomMessage({LightroomDelegate::didCancel{}}), [](F::State& s) { s.destination = std::nullopt; });
  {
    ExpectedIssues ignored("presented nothing");
    store.send(lightroomMessage({LightroomDelegate::didAdd{{{file("/Volumes/Photos/A.NEF"), 7}}}}));
    EXPECT_EQ(ignored.matched(), 1);
  }
  store.send(F::destinationDismissed{});
  store.receive(didCancel);
}

TEST(CatalogPickerFeature, TheGridPreferencesStartAtFiveColumnsWithCellsOfThePhotosAspect) {
  EXPECT_EQ(catalogPickerPhotoGridColumns().get(), 5);
  EXPECT_FALSE(catalogPickerSquarePhotoGrid().get());
}

}  // namespace
}  // namespace pelora
