// What each toast says and shows, over one table of events: counts that agree
// with their nouns, the middle dot and the two kinds of apostrophe exactly,
// the stars of a rating, and the label of a reset.
#include <gtest/gtest.h>

#include "ProjectFeature/ToastTexts.h"

namespace pelora {
namespace {

using Import = ToastEvent::ImportOutcome;
using Locate = ToastEvent::LocateOutcome;
using Item = ToastEvent::ProjectItemEvent;

// The ids run from 1 to n, so the size of the set is the count a toast has to report: photos(3) is
// {1, 2, 3}. A zero or negative n gives an empty set.
std::set<std::int64_t> photos(std::int64_t n) {
  std::set<std::int64_t> ids;
  for (std::int64_t i = 1; i <= n; ++i) ids.insert(i);
  return ids;
}
// Lets the table vary the number of photos while the kind of event stays the same, as in the
// MoveToTrash rows for one and for three photos.
ToastEvent item(std::int64_t n, Item event) { return ToastEvent::projectItem(photos(n), std::move(event)); }
// One photo is the default because it adds no count to the text: the exposure row reads "Reset
// Exposure", while the crop row for two photos reads "Reset (2 photos)".
ToastEvent reset(EditingScopes scopes, std::int64_t n = 1) { return item(n, Item{Item::ResetAdjustments{std::move(scopes)}}); }

// Each row goes through toastContent, and every field of the result is compared, so a row also
// fixes what a toast must not show.
TEST(ToastTexts, EveryEventSaysWhatHappened) {
  struct Case {
    ToastEvent event;
    // An empty optional expects a toast without a symbol. It equals only another empty optional,
    // so a toast with an empty symbol name would fail.
    std::optional<std::string> symbol;
    std::string text;
    // Stands last with a default so that rows can leave it out. Only filing existing photos into a
    // group and the two look events set it.
    bool monochrome = false;
  };
  // Some rows rest on arithmetic. imported(1, -1) has no positive number to report, so no
  // "skipped" part follows. reImporting({0, 2, 1}) adds 2 offline and 1 other unreadable file to
  // "skipped 3", whereas a re-import with no update and one kind of failure warns about that kind.
  // MoveToTrash{1} counts failures: of 3 photos, 3 - 1 = 2 were moved, and with 3 of 3 failed the
  // text becomes an error. The refusal's reason continues a sentence after a colon, so it loses
  // its capital and its full stop.
  const Case cases[] = {
      {ToastEvent::exportCompleted(1), "square.and.arrow.down", "Export Completed"},
      {ToastEvent::exportCompleted(4), "square.and.arrow.down", "Export Completed (4 photos)"},
      {ToastEvent::importing(Import::imported(5, 0)), "tray.and.arrow.down", "Added 5 images"},
      {ToastEvent::importing(Import::imported(1, -1)), "tray.and.arrow.down", "Added 1 image"},
      {ToastEvent::importing(Import::imported(5, 2)), "tray.and.arrow.down", "Added 5 images \u00B7 skipped 2"},
      {ToastEvent::importing(Import::importedAndFiled(2, 1, "Birds")), "tray.and.arrow.down",
       "Added 2 images \u00B7 1 photo in Birds"},
      {ToastEvent::importing(Import::allAlreadyImported(7)), "tray.full", "No new images to add (skipped 7)"},
      {ToastEvent::importing(Import::filedExisting(0, "Birds")), "square.stack.3d.down.right", "Added 0 photos to Birds",
       true},
      {ToastEvent::importing(Import::allAlreadyInGroup(3, "Birds")), "tray.full", "Already in Birds"},
      {ToastEvent::importing(Import::importedPartly(1, 2)), "exclamationmark.triangle",
       "Added 1 image \u00B7 couldn\u2019t read 2 folders"},
      {ToastEvent::importing(Import::nothingFound()), "tray", "No images to add"},
      {ToastEvent::importing(Import::nothingReadable()), "exclamationmark.triangle", "Couldn\u2019t read any files"},
      {ToastEvent::importing(Import::failed()), "exclamationmark.triangle", "Couldn\u2019t add images"},
      {ToastEvent::importing(Import::diskFull()), "exclamationmark.triangle",
       "Couldn\u2019t add images: the disk is full"},
      {ToastEvent::importing(Import::refused("The system refused to start a helper program.")),
       "exclamationmark.triangle", "Couldn\u2019t add images yet: the system refused to start a helper program"},
      {ToastEvent::locating(Locate::located(1)), "folder", "Updated location of 1 file"},
      {ToastEvent::locating(Locate::locatedPartly(3, 1)), "folder",
       "Updated location of 3 files \u00B7 1 folder not found"},
      {ToastEvent::locating(Locate::nothingFound()), "folder.badge.questionmark", "No matching files in that folder"},
      {ToastEvent::reImporting({0, 0, 0}), "arrow.clockwise", "Updated metadata of 0 images"},
      {ToastEvent::reImporting({1, 0, 0}), "arrow.clockwise", "Updated metadata of 1 image"},
      {ToastEvent::reImporting({0, 2, 0}), "exclamationmark.triangle", "Couldn\u2019t read 2 offline files"},
      {ToastEvent::reImporting({0, 1, 0}), "exclamationmark.triangle", "Couldn\u2019t read 1 offline file"},
      {ToastEvent::reImporting({0, 0, 3}), "exclamationmark.triangle", "Couldn\u2019t read 3 files"},
      {ToastEvent::reImporting({0, 2, 1}), "arrow.clockwise", "Updated metadata of 0 images \u00B7 skipped 3"},
      {ToastEvent::reImporting({4, 1, 0}), "arrow.clockwise", "Updated metadata of 4 images \u00B7 skipped 1"},
      {ToastEvent::undo("Set Rating"), "arrow.uturn.backward", "Set Rating"},
      {ToastEvent::redo("Move to Trash"), "arrow.uturn.forward", "Move to Trash"},
      {item(2, Item{Item::AddToGroup{"Birds"}}), std::nullopt, "Added to Birds (2 photos)"},
      {item(1, Item{Item::RemoveFromGroup{"Birds"}}), std::nullopt, "Removed from Birds"},
      {item(1, Item{Item::MoveToTrash{0}}), std::nullopt, "Moved File to Trash"},
      {item(3, Item{Item::MoveToTrash{0}}), std::nullopt, "Moved Files to Trash (3 photos)"},
      {item(3, Item{Item::MoveToTrash{1}}), std::nullopt, "Moved 2 of 3 photos to Trash"},
      {item(3, Item{Item::MoveToTrash{3}}), std::nullopt, "Couldn't Move to Trash (3 photos)"},
      {item(1, Item{Item::PasteAdjustments{}}), std::nullopt, "Pasted Adjustments"},
      {item(2, Item{Item::PasteAdjustments{}}), std::nullopt, "Pasted Adjustments (2 photos)"},
      {item(5, Item{Item::PasteAdjustmentsFromPrevious{}}), std::nullopt, "Adjusted from Previous Photo (5 photos)"},
      {item(2, Item{Item::CopyAdjustments{}}), std::nullopt, "Copied Adjustments (2 photos)"},
      {item(2, Item{Item::SetLook{4, "Velvia"}}), "photo.badge.plus", "Velvia (2 photos)", true},
      {item(1, Item{Item::SetDefaultLook{}}), "photo.badge.minus", "Base", true},
      {item(2, Item{Item::SetRating{std::nullopt}}), std::nullopt, "No Stars (2 photos)"},
      {item(1, Item{Item::SetRejected{}}), std::nullopt, "Rejected"},
      {item(2, Item{Item::RemoveFromRejected{}}), std::nullopt, "Removed from Rejected (2 photos)"},
      {item(1, Item{Item::RemoveFromStarred{}}), std::nullopt, "Removed from Starred"},
      {item(6, Item{Item::RemoveFromProject{}}), std::nullopt, "Removed from Project (6 photos)"},
      {reset({EditingScope::balance(BalanceID::exposure)}), std::nullopt, "Reset Exposure"},
      {reset({EditingScope::crop()}, 2), std::nullopt, "Reset (2 photos)"},
  };
  for (const Case& c : cases) {
    // The expectations below are the same source lines for every row, so the expected text in the
    // trace is what tells which row failed.
    SCOPED_TRACE(c.text);
    const ToastContent content = toastContent(c.event);
    EXPECT_EQ(content.symbol, c.symbol);
    EXPECT_EQ(content.text, c.text);
    EXPECT_EQ(content.isMonochrome, c.monochrome);
    // The outer optional stays empty even for SetRating{std::nullopt}: a cleared rating is told in
    // words, as "No Stars", and not as a rating without a value.
    EXPECT_FALSE(content.rating);
  }
}

// With stars to show, the text has no words of its own. It holds just the count, so for a single
// photo it is empty.
TEST(ToastTexts, ARatingShowsItsStarsAndACountFromTwoPhotos) {
  const auto one = toastContent(item(1, Item{Item::SetRating{Rating::two}}));
  // The type is written out because the optionals are nested: the outer one says that the toast
  // shows a rating, the inner one which rating.
  EXPECT_EQ(one.rating, std::optional<std::optional<Rating>>(Rating::two));
  EXPECT_FALSE(one.symbol);
  EXPECT_EQ(one.text, "");
  // No words come before the count here, so the text must not begin with a space.
  EXPECT_EQ(toastContent(item(3, Item{Item::SetRating{Rating::five}})).text, "(3 photos)");
  // The suffix itself carries no space; joining it to words adds one, as in "Pasted Adjustments (2
  // photos)". A count of 0 is treated like 1, so "(0 photos)" never trails the words.
  EXPECT_EQ(countedSuffix(2), "(2 photos)");
  EXPECT_EQ(countedSuffix(0), "");
  EXPECT_EQ(countedText("Pasted Adjustments", 0), "Pasted Adjustments");
}

// A set equal to the default or to the balance scopes gets a name for the whole. Otherwise one
// balance scope in the set gives the name, and a set without any reads plain "Reset".
TEST(ToastTexts, AResetIsNamedByWhatItCovers) {
  // One scope more than the balance set breaks the exact match, so the label falls back to a
  // single scope, "Reset Contrast", instead of "Reset Balance".
  EditingScopes balanceAndCrop = EditingScope::balanceScopes();
  balanceAndCrop.insert(EditingScope::crop());
  // One scope fewer than the default set must likewise not claim "Reset All Adjustments".
  EditingScopes allButOne = EditingScope::defaultScopes();
  allButOne.erase(EditingScope::lensCorrections());
  struct Case {
    EditingScopes scopes;
    std::string label;
  };
  // The order within the braces has no effect: tint is written before exposure and the label is
  // still "Reset Exposure". Crop adds nothing to a label, whether alone or beside shadows.
  const Case cases[] = {
      {EditingScope::defaultScopes(), "Reset All Adjustments"},
      {EditingScope::balanceScopes(), "Reset Balance"},
      {{EditingScope::balance(BalanceID::contrast)}, "Reset Contrast"},
      {{EditingScope::balance(BalanceID::highlights)}, "Reset Highlights"},
      {{EditingScope::balance(BalanceID::saturation)}, "Reset Saturation"},
      {{EditingScope::balance(BalanceID::shadows)}, "Reset Shadows"},
      {{EditingScope::balance(BalanceID::temperature)}, "Reset Temperature"},
      {{EditingScope::balance(BalanceID::tint)}, "Reset Tint"},
      // Several scopes: the first in the declared order decides.
      {{EditingScope::balance(BalanceID::tint), EditingScope::balance(BalanceID::exposure)}, "Reset Exposure"},
      {{EditingScope::crop(), EditingScope::balance(BalanceID::shadows)}, "Reset Shadows"},
      {balanceAndCrop, "Reset Contrast"},
      {allButOne, "Reset Contrast"},
      {{EditingScope::crop()}, "Reset"},
      {{EditingScope::imageStack()}, "Reset"},
      {{EditingScope::input(), EditingScope::inputType()}, "Reset"},
      {{EditingScope::lensCorrections()}, "Reset"},
      {{}, "Reset"},
  };
  for (const Case& c : cases) EXPECT_EQ(resetLabel(c.scopes), c.label) << c.label;
}

}  // namespace
}  // namespace pelora
