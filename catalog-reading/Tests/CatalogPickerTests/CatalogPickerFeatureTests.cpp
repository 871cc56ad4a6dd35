/*
 * Drives the catalog picker through a TestStore, from opening a source to the message that ends
 * it. A pick in the folder or Lightroom child clears the destination and parks the selection in
 * pendingImport; the later destinationDismissed sends it on as didImport, or sends didCancel if
 * nothing is parked. The photo library has no child state: its choice gathers in photosSelection
 * and is reported when the presentation flag turns false. The closure passed to send edits the
 * state into what is expected after the action, and receive names the action that must follow.
 */
#include "CatalogPicker/CatalogPickerFeature.h"

#include <gtest/gtest.h>

#include "CatalogPicker/CatalogPickerPreferences.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using D = CatalogPickerFeature::Destination;
using FolderDelegate = FolderPickerFeature::Delegate;
using LightroomDelegate = LightroomPickerFeature::Delegate;

// All source fixtures use this id, so the expected import can name it whichever kind was opened.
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

// Wraps a child's delegate message in the layers it has when it reaches the picker: the child's
// action, its destination case, the presented wrapper and the picker's own destination action.
CatalogPickerFeature::Action folderMessage(FolderDelegate message) {
  return CatalogPickerFeature::destination{PresentationAction<D::Action>::presented(D::folder{FolderPickerFeature::delegate{message}})};
}
CatalogPickerFeature::Action lightroomMessage(LightroomDelegate message) {
  return CatalogPickerFeature::destination{
      PresentationAction<D::Action>::presented(D::lightroom{LightroomPickerFeature::delegate{message}})};
}
// The source id goes along with the selection, so receiving this also checks that the import names
// the source that was opened.
CatalogPickerFeature::Action didImport(CatalogSelection selection) {
  return CatalogPickerFeature::delegate{{CatalogPickerFeature::Delegate::didImport{std::move(selection), kSourceId}}};
}
const CatalogPickerFeature::Action didCancel = CatalogPickerFeature::delegate{{CatalogPickerFeature::Delegate::didCancel{}}};

TEST(CatalogPickerFeature, NewStatesOpenTheChildOfTheirSourceKind) {
  const CatalogPickerFeature::State folder(folderSource());
  ASSERT_TRUE(folder.destination);
  // std::get throws if the destination holds the other child, so this line checks both the case
  // and its contents.
  EXPECT_EQ(std::get<FolderPickerFeature::State>(*folder.destination),
            FolderPickerFeature::State(RootURL::fromFileSystemPath("/Photos/Trip"), "Trip"));
  EXPECT_FALSE(folder.isPhotosLibraryPresented);

  const CatalogPickerFeature::State lightroom(lightroomSource());
  ASSERT_TRUE(lightroom.destination);
  EXPECT_EQ(std::get<LightroomPickerFeature::State>(*lightroom.destination),
            LightroomPickerFeature::State(familyCatalog(), "Family"));
  EXPECT_FALSE(lightroom.isPhotosLibraryPresented);

  const CatalogPickerFeature::State photos(photosSource());
  EXPECT_FALSE(photos.destination);
  EXPECT_TRUE(photos.isPhotosLibraryPresented);
  // Whatever the kind, a new state holds the source's id, with nothing parked and nothing chosen.
  for (const CatalogPickerFeature::State* state : {&folder, &lightroom, &photos}) {
    EXPECT_EQ(state->sourceId, kSourceId);
    EXPECT_FALSE(state->pendingImport);
    EXPECT_TRUE(state->photosSelection.empty());
  }
}

TEST(CatalogPickerFeature, ThePhotosPickerClosedWithNothingCancelsOnce) {
  TestStore<CatalogPickerFeature> store{CatalogPickerFeature::State(photosSource())};
  // The flag starts out true for this source, so turning it off counts as closing. With
  // photosSelection empty, that gives a cancel and not an empty import.
  store.send(CatalogPickerFeature::photosLibraryPresentationChanged{false}, [](CatalogPickerFeature::State& s) { s.isPhotosLibraryPresented = false; });
  store.receive(didCancel);
}

TEST(CatalogPickerFeature, ThePhotosPickerHandsBackItsSelectionInOrderWhenItCloses) {
  TestStore<CatalogPickerFeature> store{CatalogPickerFeature::State(photosSource())};
  // The flag is already true, so no state change is expected and no message follows.
  store.send(CatalogPickerFeature::photosLibraryPresentationChanged{true});
  // The ids are out of order on purpose: c, a, b. Sorting them on the way to the import would fail
  // the last expectation.
  const std::vector<PhotosAssetLocalIdentifier> chosen{asset("c/L0/001"), asset("a/L0/001"), asset("b/L0/001")};
  // Choosing photos only updates the state; the import waits until the picker closes.
  store.send(CatalogPickerFeature::photosSelectionChanged{chosen}, [&](CatalogPickerFeature::State& s) { s.photosSelection = chosen; });
  store.send(CatalogPickerFeature::photosLibraryPresentationChanged{false}, [](CatalogPickerFeature::State& s) { s.isPhotosLibraryPresented = false; });
  store.receive(didImport(CatalogSelection::photosAssets(chosen)));
}

TEST(CatalogPickerFeature, AFolderPickParksItsFilesUntilTheSheetHasClosed) {
  struct Case {
    const char* name;
    std::vector<AbsoluteURL> files;
  };
  // Adding no file is still a pick. It parks an empty files selection, which is different from
  // having nothing parked, so it comes back as didImport and not as didCancel.
  for (const Case& c : {Case{"two files", {file("/Photos/Trip/A.JPG"), file("/Photos/Trip/B.NEF")}},
                        Case{"no file", {}}}) {
    SCOPED_TRACE(c.name);
    TestStore<CatalogPickerFeature> store{CatalogPickerFeature::State(folderSource())};
    // The child goes and its files are parked in one step, but no delegate message follows until
    // the sheet reports that it has closed.
    store.send(folderMessage({FolderDelegate::didAdd{c.files}}), [&](CatalogPickerFeature::State& s) {
      s.destination = std::nullopt;
      s.pendingImport = CatalogSelection::files(c.files);
    });
    store.send(CatalogPickerFeature::destinationDismissed{}, [](CatalogPickerFeature::State& s) { s.pendingImport = std::nullopt; });
    store.receive(didImport(CatalogSelection::files(c.files)));
    // Nothing is parked any more: a second report cancels.
    store.send(CatalogPickerFeature::destinationDismissed{});
    store.receive(didCancel);
  }
}

TEST(CatalogPickerFeature, ACancelledOrDismissedSheetEndsInOneCancel) {
  {
    TestStore<CatalogPickerFeature> store{CatalogPickerFeature::State(folderSource())};
    // The child's cancel only clears the destination. The picker's own didCancel waits for
    // destinationDismissed, so the two events end in one message and not two.
    store.send(folderMessage({FolderDelegate::didCancel{}}), [](CatalogPickerFeature::State& s) { s.destination = std::nullopt; });
    store.send(CatalogPickerFeature::destinationDismissed{});
    store.receive(didCancel);
  }
  {
    TestStore<CatalogPickerFeature> store{CatalogPickerFeature::State(lightroomSource())};
    store.send(lightroomMessage({LightroomDelegate::didCancel{}}), [](CatalogPickerFeature::State& s) { s.destination = std::nullopt; });
    store.send(CatalogPickerFeature::destinationDismissed{});
    store.receive(didCancel);
  }
  {
    TestStore<CatalogPickerFeature> store{CatalogPickerFeature::State(folderSource())};
    // Here the sheet is dismissed without any message from the child, and the ending is the same.
    store.send(CatalogPickerFeature::destination{PresentationAction<D::Action>::dismiss()},
               [](CatalogPickerFeature::State& s) { s.destination = std::nullopt; });
    store.send(CatalogPickerFeature::destinationDismissed{});
    store.receive(didCancel);
  }
}

TEST(CatalogPickerFeature, ALightroomPickCarriesTheCatalogAndTheFilesUnchanged) {
  TestStore<CatalogPickerFeature> store{CatalogPickerFeature::State(lightroomSource())};
  const std::vector<LightroomPhotoFile> files{
      {file("/Volumes/Photos/A.NEF"), 7}, {file("/Volumes/Photos/A.JPG"), 7}, {file("/Volumes/Photos/B.NEF"), 9}};
  // The child's message carries only the files, so the catalog url has to come from the source
  // that the picker was opened with.
  const auto selection = CatalogSelection::lightroomPhotos(familyCatalog().url, files);
  store.send(lightroomMessage({LightroomDelegate::didAdd{files}}), [&](CatalogPickerFeature::State& s) {
    s.destination = std::nullopt;
    s.pendingImport = selection;
  });
  store.send(CatalogPickerFeature::destinationDismissed{}, [](CatalogPickerFeature::State& s) { s.pendingImport = std::nullopt; });
  store.receive(didImport(selection));
}

TEST(CatalogPickerFeature, ALightroomPickWhileNothingIsPresentedParksNothing) {
  TestStore<CatalogPickerFeature> store{CatalogPickerFeature::State(lightroomSource())};
  store.send(lightroomMessage({LightroomDelegate::didCancel{}}), [](CatalogPickerFeature::State& s) { s.destination = std::nullopt; });
  {
    // The child is already gone, so a late pick raises an issue and leaves the state alone. The
    // inner block limits the expected issue to this one send.
    ExpectedIssues ignored("presented nothing");
    store.send(lightroomMessage({LightroomDelegate::didAdd{{{file("/Volumes/Photos/A.NEF"), 7}}}}));
    EXPECT_EQ(ignored.matched(), 1);
  }
  // The late pick left nothing behind, so closing still ends in a cancel.
  store.send(CatalogPickerFeature::destinationDismissed{});
  store.receive(didCancel);
}

TEST(CatalogPickerFeature, TheGridPreferencesStartAtFiveColumnsWithCellsOfThePhotosAspect) {
  EXPECT_EQ(catalogPickerPhotoGridColumns().get(), 5);
  // False stands for cells in the photo's aspect, true for square ones.
  EXPECT_FALSE(catalogPickerSquarePhotoGrid().get());
}

}  // namespace
}  // namespace pelora
