/*
 * Checks what the empty state does with the actions of its source list, its catalog picker and its
 * buttons. A tapped source fills the optional picker slot, and the picker's delegate message
 * empties it again. Requests meant for the parent come out as separate delegate actions, which the
 * tests take with receive() after the send that caused them.
 */
#include "EmptyStateFeature/EmptyStateFeature.h"

#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "SettingsModel/PreferenceKeys.h"

namespace pelora {
namespace {

using F = EmptyStateFeature;

const CatalogPickerSource kTrips{UUID::fromInteger(1), "Trips", CatalogSource::folder(RootURL::fromFileSystemPath("/P/Trips"))};
const CatalogPickerSource kPhotos{UUID::fromInteger(2), "Apple Photos", CatalogSource::photosLibrary()};

// Constant readers stand in for the live values: a project with 0 photos and two sources.
F::State makeState() {
  return F::State(SharedReader<std::int64_t>::constant(0),
                  SharedReader<std::vector<CatalogPickerSource>>::constant({kTrips, kPhotos}));
}
F::Action tapped(const CatalogPickerSource& source) { return F::sourceList{SourceListFeature::sourceTapped{source}}; }
// Wraps a message the way it arrives from a picker on screen: as a delegate action inside a
// presented one.
F::Action fromPicker(CatalogPickerFeature::Delegate message) {
  return F::catalogPicker{PresentationAction<CatalogPickerFeature::Action>::presented(
      CatalogPickerFeature::delegate{std::move(message)})};
}
F::Action delegate(F::Delegate message) { return F::delegate{std::move(message)}; }

TEST(EmptyStateFeature, TheListSharesTheSourcesAndTheCardKeysReadFalseUntilSomethingWritesThem) {
  TestStore<F> store(makeState());
  EXPECT_EQ(store.state().sourceList.sources.get(), (std::vector<CatalogPickerSource>{kTrips, kPhotos}));
  EXPECT_TRUE(store.state().sourceList.canEditSources);
  EXPECT_FALSE(store.state().isCameraCardMounted.get());
  EXPECT_FALSE(store.state().isCameraConnected.get());
}

TEST(EmptyStateFeature, ThePickersSelectionClearsTheSlotAndGoesToTheParentOnce) {
  TestStore<F> store(makeState());
  store.send(tapped(kTrips), [](F::State& s) { s.catalogPicker = CatalogPickerFeature::State(kTrips); });
  const auto selection = CatalogSelection::files({AbsoluteURL::fromFileSystemPath("/P/Trips/a.jpg")});
  // The slot is emptied in the same step that handles the message. The import reaches the parent
  // only afterwards, as an action of its own.
  store.send(fromPicker({CatalogPickerFeature::Delegate::didImport{selection, kTrips.id}}),
             [](F::State& s) { s.catalogPicker = std::nullopt; });
  store.receive(delegate({F::Delegate::didImport{selection, kTrips.id}}));
  store.finish();

  store.send(tapped(kPhotos), [](F::State& s) { s.catalogPicker = CatalogPickerFeature::State(kPhotos); });
  // A cancelled picker also empties the slot, but no receive() follows, because the parent is not
  // told.
  store.send(fromPicker({CatalogPickerFeature::Delegate::didCancel{}}), [](F::State& s) { s.catalogPicker = std::nullopt; });
}

TEST(EmptyStateFeature, ASecondTapLeavesOnePickerForTheSecondSource) {
  TestStore<F> store(makeState());
  // This test looks only at the slot, so the sends need not spell out each change of state.
  store.setExhaustivity(Exhaustivity::off);
  store.send(tapped(kTrips));
  // Taken before the second tap. A picker that merely changed its source would keep this identity
  // and fail the last check.
  const auto first = store.state().catalogPicker.identity();
  store.send(tapped(kPhotos));
  ASSERT_TRUE(store.state().catalogPicker);
  EXPECT_EQ(store.state().catalogPicker->sourceId, kPhotos.id);
  EXPECT_NE(store.state().catalogPicker.identity(), first) << "a fresh picker";
}

TEST(EmptyStateFeature, TheListAndTheButtonsSendTheirRequests) {
  TestStore<F> store(makeState());
  // Without an id the request names no source; with one, the id is passed on unchanged.
  store.send(F::sourceList{SourceListFeature::editButtonTapped{std::nullopt}});
  store.receive(delegate({F::Delegate::didRequestEditImportSource{std::nullopt}}));
  store.send(F::sourceList{SourceListFeature::editButtonTapped{kTrips.id}});
  store.receive(delegate({F::Delegate::didRequestEditImportSource{kTrips.id}}));
  // Cancelling in the list asks nothing of the parent, so no delegate action is expected.
  store.send(F::sourceList{SourceListFeature::cancelButtonTapped{}});
  store.send(F::importFilesButtonTapped{});
  store.receive(delegate({F::Delegate::didRequestImportFiles{}}));
  store.send(F::manageImportSourceButtonTapped{});
  store.receive(delegate({F::Delegate::didRequestManageImports{}}));
  store.send(F::transferButtonTapped{});
  store.receive(delegate({F::Delegate::didRequestTransfer{}}));
  // The delegate action itself, sent back in, changes no state and starts nothing: answering it is
  // up to the parent.
  store.send(delegate({F::Delegate::didRequestTransfer{}}));
}

}  // namespace
}  // namespace pelora
