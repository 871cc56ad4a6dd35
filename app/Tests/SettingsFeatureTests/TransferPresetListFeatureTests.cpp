/*
 * Drives the list of presets, the stack of pages above it and the confirmation before a removal. A
 * test starts with pane(), whose list is filled from the database, and reaches an open page
 * through onPage(). A page first holds only its preset; the editor inside it comes with the page's
 * onAppear, so that has to be sent before any editor action. Editor changes reach the database
 * after a delay on the test clock, and from there the list, while the page keeps the record it was
 * opened with.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "IssueReporting/IssueReporting.h"
#include "SettingsFeature/TransferPresetListFeature.h"
#include "SettingsModel/PreferenceKeys.h"
#include "TransferPaneTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using TransferListF = TransferPresetListFeature;
using TransferRow = TransferPresetRowFeature;
using Editor = TransferPresetFeature;
using TransferPath = StackAction<TransferPresetListPath::State, TransferPresetListPath::Action>;

class TransferPresetListFeatureTest : public testing::TransferPaneTest {
 protected:
  std::unique_ptr<TestStore<TransferListF>> pane() {
    auto store = open<TransferListF>(here([] { return TransferListF::State(); }));
    // Compares only the number of presets, which is enough for a list that starts out empty.
    // Presets created before this call are listed when it returns, unless the time limit passed;
    // later changes need a delivery of their own.
    deliverUntil(*store, [&] { return store->state().presets.get().size() == storedNames().size(); });
    return store;
  }
  static const TransferRow::State& page(const TransferListF::State& state, std::size_t index = 0) {
    // The index must lie within the path, and std::get throws if the page there is not a preset's.
    // The reference points into the store's state, so fetch it again after a send that may change
    // the path.
    return std::get<TransferRow::State>(state.path.elements[index].state);
  }
  static StackElementID pageId(const TransferListF::State& state, std::size_t index = 0) {
    return state.path.elements[index].id;
  }
  static TransferListF::Action onPage(const TransferListF::State& state, TransferRow::Action action) {
    // Wraps the action from the inside out: first as the preset case of a path action, then
    // addressed to the page by its stack id, then as the list's own action. The id comes from the
    // state passed in, so that has to be the current one.
    return TransferListF::path{TransferPath::elementAction(pageId(state), TransferPresetListPath::Action(TransferPresetListPath::preset{std::move(action)}))};
  }
};

TEST_F(TransferPresetListFeatureTest, AddingStoresMyTransferUnderTheFirstFreeNumber) {
  struct Case {
    std::vector<std::string> stored;
    std::string added;
  };
  // The first free name wins, and the bare one counts as the first. With "My Transfer" and "My
  // Transfer 2" taken the result is "My Transfer 3", while "My Transfer 2" alone leaves the bare
  // name free. The comparison is case-sensitive, so "my transfer" blocks nothing.
  for (const Case& c : {Case{{}, "My Transfer"}, Case{{"My Transfer", "My Transfer 2"}, "My Transfer 3"},
                        Case{{"My Transfer 2"}, "My Transfer"}, Case{{"my transfer"}, "My Transfer"}}) {
    // The cases share one database, so the presets of the case before, the added one included,
    // have to go first.
    database->write([](Connection& connection) { connection.execute(R"(DELETE FROM "transferPresets")"); });
    for (const auto& name : c.stored) create(name);
    auto store = pane();
    store->send(TransferListF::addPresetButtonTapped{});
    ASSERT_EQ(store->state().path.size(), 1u);
    const TransferRow::State& row = page(store->state());
    EXPECT_EQ(row.preset.name, c.added);
    EXPECT_TRUE(row.isNew);
    // The page has not appeared yet, so it has no editor.
    EXPECT_FALSE(row.settings.has_value());
    // Read right after the send, without a delivery, so the insert has to be finished by the time
    // the action has been reduced.
    const TransferPreset added = *stored(row.preset.id);
    EXPECT_EQ(added, row.preset) << "the page holds the record as committed";
    // A new preset gets a template of its own, not the "{path}/{original}" that the form shows for
    // an empty one.
    EXPECT_EQ(added.relativePathTemplate, TransferPathTemplate{"{exif:year}/{exif:date} {tags}/{original}"});
    EXPECT_EQ(added.copiedFilePolicy, CopiedFilePolicy::verifyDestination);
    EXPECT_EQ(added.existingFilePolicy, ExistingFilePolicy::verifyBySize);
    EXPECT_EQ(count(R"(SELECT count(*) FROM "transferPresetDestinations")"), 0);
  }
}

TEST_F(TransferPresetListFeatureTest, AddingWhileAPageIsOpenLeavesOnlyTheNewPage) {
  const TransferPreset trip = create("Trip");
  auto store = pane();
  store->send(TransferListF::editPresetDeepLinkRequested{trip.id});
  store->send(onPage(store->state(), TransferRow::onAppear{}));
  // The deep link adds a preset just as the button does, and its page replaces the one for "Trip"
  // instead of lying on top of it.
  store->send(TransferListF::newPresetDeepLinkRequested{});
  ASSERT_EQ(store->state().path.size(), 1u);
  EXPECT_EQ(page(store->state()).preset.name, "My Transfer");
  EXPECT_TRUE(page(store->state()).isNew);
  store->send(onPage(store->state(), TransferRow::onAppear{}));
  // The page hands its isNew on to the editor it makes on appearing.
  EXPECT_TRUE(page(store->state()).settings->isNew);
  store->skipInFlightEffects();
}

TEST_F(TransferPresetListFeatureTest, TheEditDeepLinkOpensAKnownPresetOnlyAndAlwaysEmptiesTheStack) {
  const TransferPreset trip = create("Trip");
  auto store = pane();
  // No id at all, and an id that no preset has. Each round first adds a preset, so that there is a
  // page for the link to remove.
  for (const std::optional<TransferPreset::ID>& id :
       {std::optional<TransferPreset::ID>{}, TransferPreset::ID::fromString("00000000-0000-4000-8000-0000000000AB")}) {
    store->send(TransferListF::addPresetButtonTapped{});
    ASSERT_EQ(store->state().path.size(), 1u);
    store->send(TransferListF::editPresetDeepLinkRequested{id});
    EXPECT_TRUE(store->state().path.empty());
  }
  // The stack is empty after the loop, so the one page now on it comes from this link.
  store->send(TransferListF::editPresetDeepLinkRequested{trip.id});
  ASSERT_EQ(store->state().path.size(), 1u);
  EXPECT_EQ(page(store->state()).preset, trip);
  EXPECT_FALSE(page(store->state()).isNew);
}

TEST_F(TransferPresetListFeatureTest, APageMakesItsEditorOnItsFirstAppearanceOnly) {
  const TransferPreset trip = create("Trip");
  auto store = pane();
  store->send(TransferListF::editPresetDeepLinkRequested{trip.id});
  store->send(onPage(store->state(), TransferRow::onAppear{}));
  ASSERT_TRUE(page(store->state()).settings.has_value());
  store->send(onPage(store->state(), TransferRow::settings{Editor::nameChanged{"Trips"}}));
  // Making the editor again here would reset its name to "Trip", the name in the page's record,
  // and lose the rename that is still waiting.
  store->send(onPage(store->state(), TransferRow::onAppear{}));
  EXPECT_EQ(page(store->state()).settings->name.get(), "Trips") << "shown again, the editor keeps its state";
  EXPECT_EQ(page(store->state()).preset.name, "Trip");

  // Leaving the page ends its editor, the waiting write included.
  store->send(TransferListF::path{TransferPath::popFrom(pageId(store->state()))});
  EXPECT_TRUE(store->state().path.empty());
  // Twice the delay of the name's write, so a write that had survived the pop would show in the
  // row.
  store->advance(200ms);
  store->skipReceivedActions();
  EXPECT_EQ(stored(trip.id)->name, "Trip");
}

TEST_F(TransferPresetListFeatureTest, ConfirmingTheOpenPresetsRemovalPopsItsPageThenDeletes) {
  const TransferPreset trip = create("Trip", "{original}", {"/Trips"});
  const TransferPreset keep = create("Keep");
  auto store = pane();
  store->send(TransferListF::editPresetDeepLinkRequested{trip.id});
  store->send(onPage(store->state(), TransferRow::onAppear{}));
  // A rename stored by the editor names the confirmation, once listed.
  store->send(onPage(store->state(), TransferRow::settings{Editor::nameChanged{"Trip 2025"}}));
  // The delay ends and the rename is stored; only a delivery then brings it into the list. The
  // check reads the last preset, so it relies on "Keep" being listed before "Trip".
  store->advance(100ms);
  deliverUntil(*store, [&] { return store->state().presets.get().back().name == "Trip 2025"; });
  store->send(onPage(store->state(), TransferRow::deleteButtonTapped{}));
  ASSERT_TRUE(store->state().deleteConfirmation);
  EXPECT_EQ(store->state().deleteConfirmation->title, "Remove Trip 2025?");
  EXPECT_EQ(store->state().deleteConfirmation->message, "This action cannot be undone.");
  ASSERT_EQ(store->state().deleteConfirmation->buttons.size(), 2u);
  EXPECT_EQ(store->state().deleteConfirmation->buttons[0].label, "Remove");
  EXPECT_EQ(store->state().deleteConfirmation->buttons[0].role, ButtonRole::destructive);
  EXPECT_EQ(store->state().deleteConfirmation->buttons[1].label, "Cancel");
  // The confirmation uses the preset as listed now, not the page's record, which still says
  // "Trip". Taken from the page, the title would ask about a name that is no longer shown in the
  // list.
  EXPECT_EQ(store->state().pendingDeletionPreset->name, "Trip 2025");
  EXPECT_EQ(page(store->state()).preset.name, "Trip");

  // A pending settings write must not outlive the deletion.
  store->send(onPage(store->state(), TransferRow::settings{Editor::settings{TransferSettingsFeature::templateTextChanged{"x"}}}));
  store->send(TransferListF::deleteConfirmation{PresentationAction<TransferListF::DeleteConfirmationAction>::presented(
      TransferListF::DeleteConfirmationAction::confirmDeleteButtonTapped)});
  // All of this holds as soon as the send returns: the page is gone, the confirmation is closed
  // and the row is deleted, along with its folder's registration.
  EXPECT_TRUE(store->state().path.empty());
  EXPECT_FALSE(store->state().deleteConfirmation);
  EXPECT_FALSE(store->state().pendingDeletionPreset);
  EXPECT_FALSE(stored(trip.id).has_value());
  EXPECT_EQ(count(R"(SELECT count(*) FROM "pathRegistrations")"), 0) << "nothing else used the folder";
  // Goes past the delay of the template change sent just before the confirmation. That write
  // belonged to the popped page, so "Keep" remains the only preset.
  store->advance(200ms);
  store->skipReceivedActions();
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"Keep"}));

  // From the list: the path stays empty; a confirmation without a pending
  // preset does nothing.
  store->send(TransferListF::deletePresetButtonTapped{keep});
  store->send(TransferListF::deleteConfirmation{PresentationAction<TransferListF::DeleteConfirmationAction>::presented(
      TransferListF::DeleteConfirmationAction::confirmDeleteButtonTapped)});
  EXPECT_TRUE(store->state().path.empty());
  EXPECT_TRUE(storedNames().empty());
  // The confirmation was already closed by the button before, so pressing it again reports an
  // issue and changes nothing.
  ExpectedIssues stray("presented nothing");
  store->send(TransferListF::deleteConfirmation{PresentationAction<TransferListF::DeleteConfirmationAction>::presented(
      TransferListF::DeleteConfirmationAction::confirmDeleteButtonTapped)});
  EXPECT_EQ(stray.matched(), 1);
  EXPECT_FALSE(store->state().pendingDeletionPreset);
}

TEST_F(TransferPresetListFeatureTest, DismissingDeletesNothingAndAPageOfAnUnlistedPresetAsksNothing) {
  const TransferPreset trip = create("Trip");
  auto store = pane();
  store->send(TransferListF::deletePresetButtonTapped{trip});
  EXPECT_EQ(store->state().deleteConfirmation->title, "Remove Trip?");
  // Dismissing clears the pending preset along with the dialog, so nothing stays marked for
  // deletion.
  store->send(TransferListF::deleteConfirmation{PresentationAction<TransferListF::DeleteConfirmationAction>::dismiss()});
  EXPECT_FALSE(store->state().pendingDeletionPreset);
  EXPECT_FALSE(store->state().deleteConfirmation);
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"Trip"}));

  // The row went elsewhere while its page stayed open.
  store->send(TransferListF::editPresetDeepLinkRequested{trip.id});
  database->write([&](Connection& c) { deleteTransferPreset(c, trip.id); });
  deliverUntil(*store, [&] { return store->state().presets.get().empty(); });
  // The page is still open, but its preset is no longer in the list, where the button looks it up,
  // so no confirmation appears.
  store->send(onPage(store->state(), TransferRow::deleteButtonTapped{}));
  EXPECT_FALSE(store->state().deleteConfirmation);
  EXPECT_FALSE(store->state().pendingDeletionPreset);
}

TEST_F(TransferPresetListFeatureTest, TheCameraCardPreferenceIsOnUntilTurnedOffAndEveryHolderSeesIt) {
  auto store = pane();
  EXPECT_TRUE(store->state().openTransferWhenCameraCardDetected.get());
  // A second holder of the same key, made apart from the pane but with the same dependencies, so
  // both refer to one stored value. It sees each change without a delivery.
  const Shared<bool> transferWindow = here([] { return SharedReaderKey::openTransferWhenCameraCardDetected(); });
  EXPECT_TRUE(transferWindow.get());
  store->send(TransferListF::openTransferWhenCameraCardDetectedChanged{false});
  EXPECT_FALSE(store->state().openTransferWhenCameraCardDetected.get());
  EXPECT_FALSE(transferWindow.get());
  store->send(TransferListF::openTransferWhenCameraCardDetectedChanged{true});
  EXPECT_TRUE(transferWindow.get());
}

TEST_F(TransferPresetListFeatureTest, AFailedInsertIsAnIssueAndLeavesTheStack) {
  const TransferPreset trip = create("Trip");
  auto store = pane();
  store->send(TransferListF::editPresetDeepLinkRequested{trip.id});
  // Added after "Trip" is stored and its page is open, so the refusal hits only the insert to
  // come.
  database->write([](Connection& c) {
    c.execute("CREATE TRIGGER refused BEFORE INSERT ON transferPresets BEGIN SELECT RAISE(ABORT, 'full'); END");
  });
  ExpectedIssues issue("SettingsFeature/TransferPresetListFeature");
  store->send(TransferListF::addPresetButtonTapped{});
  EXPECT_EQ(issue.matched(), 1);
  // In the tests above a successful add replaces the open page. Here the page for "Trip" is still
  // there, so the stack may change only once the insert has succeeded.
  ASSERT_EQ(store->state().path.size(), 1u);
  EXPECT_EQ(page(store->state()).preset, trip);
}

}  // namespace
}  // namespace pelora
