// The primary area's menu commands: titles, shortcuts, enabled and on states
// read from the area's current state, what performing sends, and the Edit
// menu's adjustments block.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FeatureStore/Store.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/ModeFeatures.h"
#include "ProjectFeature/Primary/PrimaryMainMenu.h"

namespace pelora {
namespace {

using F = PrimaryFeature;

// Stands in for the area's reducer: records what the commands send and
// applies the test's change of state, if any.
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  // The log sits behind a shared_ptr, so copies of the recorder all append to one vector. That
  // lets a test read and clear through its own recorder what the store's reducer wrote, and lets
  // the const reduce write at all.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  // Shared for the same reason as the log, so a test can install a change after the store exists.
  // It starts as an empty std::function, which tests false, so reduce leaves the state alone until
  // one is assigned.
  std::shared_ptr<std::function<void(State&)>> change = std::make_shared<std::function<void(State&)>>();
  // Logs the action first, then applies the change whatever the action was. The returned effect is
  // empty, so no follow-up action comes from here.
  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(action);
    if (*change) (*change)(state);
    return {};
  }
};

using Commands = std::vector<std::pair<std::string, std::shared_ptr<AppCommand>>>;

// Erases the concrete command type: each command is moved into a shared_ptr of its own type, which
// then converts to a pointer to AppCommand. This lets commands of different classes share one
// list, and isEnabled and perform are reached through the base.
template <class C>
std::pair<std::string, std::shared_ptr<AppCommand>> named(std::string name, C command) {
  return {std::move(name), std::make_shared<C>(std::move(command))};
}

// All twenty-three, as the window's menus build them.
Commands allCommands(const std::optional<PrimaryStoreView>& store) {
  namespace c = primaryMenuCommands;
  // The two background colour commands take this narrower store, derived from the area's, instead
  // of the area's store itself. It is derived from an absent store too, since the first test
  // passes nullopt.
  const auto picker = canvasColorPickerStore(store);
  return {named("Escape", c::escape(store)),
          named("Return", c::returnKey(store)),
          named("CropMode", c::cropMode(store)),
          named("Space", c::space(store)),
          named("SetRating", SetRatingCommand(store, Rating::three)),
          named("RotateCropOrientation", RotateCropOrientation(store, true)),
          named("ZoomIn", c::zoomIn(store)),
          named("ZoomOut", c::zoomOut(store)),
          named("ZoomToContentNative", c::zoomToContentNative(store)),
          named("ZoomToFit", c::zoomToFit(store)),
          named("ZoomToFill", c::zoomToFill(store)),
          named("Audition", c::audition(store)),
          named("PreviousBackgroundColor", c::previousBackgroundColor(picker)),
          named("NextBackgroundColor", c::nextBackgroundColor(picker)),
          named("ToggleGridMode", c::toggleGridMode(store)),
          named("CopyAdjustments", c::copyAdjustments(store)),
          named("PasteSelectedAdjustments", c::pasteSelectedAdjustments(store)),
          named("ApplySelectedAdjustmentsFromPreviousPhoto", c::applySelectedAdjustmentsFromPreviousPhoto(store)),
          named("SelectAdjustments", c::selectAdjustments(store)),
          named("PasteBalance", c::pasteBalance(store)),
          named("ApplyBalanceFromPreviousPhoto", c::applyBalanceFromPreviousPhoto(store)),
          named("ResetContextualEdits", c::resetContextualEdits(store)),
          named("ResetAllEdits", c::resetAllEdits(store))};
}

// Builds a fresh set of commands for the given store and asks each one once. Results are keyed by
// name, so the names in allCommands must stay unique; a repeated name would overwrite the earlier
// answer and hide it.
std::map<std::string, bool> enabledStates(const std::optional<PrimaryStoreView>& store) {
  std::map<std::string, bool> enabled;
  for (const auto& [name, command] : allCommands(store)) enabled[name] = command->isEnabled();
  return enabled;
}

// State changes the cases combine.
using Change = std::function<void(F::State&)>;
// Replaces the whole working set: every id, the selected ids and the shown photo, which may be
// absent. The three are independent, so a case can show a photo that isn't selected, or one such
// as 9 that isn't among {1, 2}.
Change photos(WorkingSetIds all, WorkingSetIds selected, std::optional<std::int64_t> primary) {
  return [=](F::State& s) { s.workingSet = SharedFetch<WorkingSet::Value>(WorkingSet::Value(all, selected, primary)); };
}
// Edits the existing navigation session under its lock, so anything else already set in the
// session stays. Most of the other helpers swap in a new Shared value instead.
Change mode(ProjectMode m) {
  return [m](F::State& s) { s.navSession.withLock([m](NavSession& n) { n.setMode(m); }); };
}
Change lightbox(LightboxState::Placement placement) {
  return [placement](F::State& s) {
    s.appWindow.withLock([&](AppWindow& w) { w.lightbox = LightboxState{true, placement}; });
  };
}
const LightboxState::Placement inWindow{LightboxState::ProjectWindow{}};
// Leaving out the maximum doesn't remove the upper bound: the case with 12 columns and no maximum
// still expects ZoomOut to be disabled. Zooming in means fewer columns, so 2 is the end of the
// range for ZoomIn.
Change columns(std::int64_t count, std::optional<std::int64_t> max = std::nullopt) {
  return [=](F::State& s) { s.manyPhoto->gridColumns = Shared<PhotoGridColumns>(PhotoGridColumns(count, max)); };
}
// Sets the zoom of the ordinary photo editors only. The lightbox's editors hold their own
// settings, which the lightbox case below sets separately.
Change editorsZoom(ZoomSettings zoom) {
  return [zoom](F::State& s) { s.photoEditors->zoomSettings = Shared<ZoomSettings>(zoom); };
}
// A plain function with the signature of Change, so the cases list it by name without calling it.
// A default-constructed value is enough to count as something copied.
void copied(F::State& s) { s.copiedEditingComponents = EditingComponents(); }
// Options and current colour are set independently, so the current colour may be missing from the
// options. The last enabled-state case uses this, and then neither previous nor next is available.
Change surround(std::vector<CanvasColor> options, CanvasColor current) {
  return [=](F::State& s) {
    s.canvasColorPicker.options = options;
    s.canvasColorPicker.currentColor = Shared<CanvasColor>(current);
  };
}
ZoomSettings pixels(ZoomSettings::Pixels p) {
  ZoomSettings zoom;
  zoom.mode = ZoomSettings::Mode::pixels;
  zoom.pixels = p;
  return zoom;
}
ZoomSettings fill() {
  ZoomSettings zoom;
  zoom.mode = ZoomSettings::Mode::fill;
  return zoom;
}

// Owns a store with a given starting state and keeps the recorder at hand. The setup changes run
// in list order on a default state before the store exists, so they bypass reduce and leave
// nothing in the log.
struct Store_ {
  Recorder recorder;
  std::unique_ptr<Store<Recorder>> store;
  explicit Store_(const std::vector<Change>& setup) {
    F::State state;
    for (const Change& s : setup) s(state);
    // The recorder handed over here shares its log and its change with the member above, which is
    // what connects the tests to the store.
    store = std::make_unique<Store<Recorder>>(std::move(state), recorder);
  }
  PrimaryStoreView view() const { return store->view(); }
};

TEST(PrimaryCommands, WithoutAStoreEveryCommandIsDisabledAndDoesNothing) {
  for (const auto& [name, command] : allCommands(std::nullopt)) {
    EXPECT_FALSE(command->isEnabled()) << name;
    // Nothing can be recorded without a store, so the check is that performing simply returns.
    command->perform();
  }
  EXPECT_EQ(primaryMenuCommands::resetContextualEdits(std::nullopt).title(), "Reset Balance");
  EXPECT_EQ(primaryMenuCommands::toggleGridMode(std::nullopt).title(), "Show Metadata");
  EXPECT_FALSE(primaryMenuCommands::audition(std::nullopt).isOn());
  for (int stars = 0; stars <= 5; ++stars) {
    // Zero stars becomes nullopt, the command's form for no rating, and 1 to 5 are cast to Rating.
    // With no store the shortcut is the bare digit: for 3, U'0' + 3 gives U'3'.
    const auto rating = stars ? std::optional(static_cast<Rating>(stars)) : std::nullopt;
    const AppShortcut shortcut = SetRatingCommand(std::nullopt, rating).shortcut();
    // An assertion that ends the test, because the next line dereferences the result.
    ASSERT_TRUE(shortcut.asCharacter()) << stars;
    EXPECT_EQ(shortcut.asCharacter()->key.character, U'0' + static_cast<char32_t>(stars)) << stars;
    EXPECT_TRUE(shortcut.modifiers().isEmpty()) << stars;
  }
}

TEST(PrimaryCommands, EnabledStatesFollowTheAreasState) {
  struct Case {
    const char* name;
    std::vector<Change> setup;
    // Commands left out of this map aren't checked for the case, so a case says nothing about
    // them.
    std::map<std::string, bool> expected;  // the commands this case is about
  };
  // Two photos with the first or the second both selected and shown. The pair separates having a
  // previous photo from having none: photo 2 has photo 1 before it, photo 1 has nothing.
  const auto one = photos({1, 2}, {1}, 1), second = photos({1, 2}, {2}, 2);
  const std::vector<Case> cases = {
      {"crop", {one, mode(ProjectMode::crop)},
       {{"ZoomIn", false}, {"ZoomOut", false}, {"ZoomToFit", false}, {"ToggleGridMode", false}, {"Escape", true}}},
      {"crop, lightbox in the window", {one, mode(ProjectMode::crop), lightbox(inWindow)},
       {{"ZoomToContentNative", true}, {"ZoomToFit", true}, {"ZoomToFill", true}}},
      {"lightbox in the window zooms its own way",
       {one, mode(ProjectMode::single), lightbox(inWindow), editorsZoom(fill()),
        [](F::State& s) {
          // The two zooms are made to disagree on purpose. Filling in single mode would leave
          // ZoomIn enabled, while 400% disables it, so the expected false shows that the
          // lightbox's own setting was read.
          s.lightboxEditors->zoomSettings = Shared<ZoomSettings>(pixels(ZoomSettings::Pixels::pct400));
        }},
       {{"ZoomIn", false}, {"ZoomOut", true}}},
      {"grid at 2 columns", {one, columns(2)}, {{"ZoomIn", false}, {"ZoomOut", true}, {"ToggleGridMode", true}}},
      {"grid at 12 columns", {one, columns(12)}, {{"ZoomIn", true}, {"ZoomOut", false}}},
      {"grid at 8 of at most 8", {one, columns(8, 8)}, {{"ZoomIn", true}, {"ZoomOut", false}}},
      {"grid at 2 of at most 2", {one, columns(2, 2)}, {{"ZoomIn", false}, {"ZoomOut", false}}},
      {"grid: no fitting", {one}, {{"ZoomToFit", false}}},
      {"lightbox in the window, no photo", {lightbox(inWindow)},
       {{"ZoomToFit", true}, {"ZoomIn", false}, {"ZoomOut", false}}},
      {"single, filling", {one, mode(ProjectMode::single), editorsZoom(fill())},
       {{"ZoomIn", true}, {"ZoomOut", true}, {"ZoomToFill", true}}},
      {"single at 400%", {one, mode(ProjectMode::single), editorsZoom(pixels(ZoomSettings::Pixels::pct400))},
       {{"ZoomIn", false}, {"ZoomOut", true}}},
      {"develop at 25%", {one, mode(ProjectMode::develop), editorsZoom(pixels(ZoomSettings::Pixels::pct25))},
       {{"ZoomIn", true}, {"ZoomOut", false}}},
      {"single without a photo", {mode(ProjectMode::single), editorsZoom(fill())},
       {{"ZoomIn", false}, {"ZoomToFit", false}}},
      {"first photo shown", {one},
       {{"ApplySelectedAdjustmentsFromPreviousPhoto", false}, {"ApplyBalanceFromPreviousPhoto", false}}},
      {"second photo shown", {second},
       {{"ApplySelectedAdjustmentsFromPreviousPhoto", true}, {"ApplyBalanceFromPreviousPhoto", true}}},
      {"shown photo outside the working set", {photos({1, 2}, {9}, 9)},
       {{"ApplySelectedAdjustmentsFromPreviousPhoto", false}, {"ApplyBalanceFromPreviousPhoto", false}}},
      {"nothing copied", {one}, {{"PasteSelectedAdjustments", false}, {"PasteBalance", false}}},
      {"copied, selection", {one, copied}, {{"PasteSelectedAdjustments", true}, {"PasteBalance", true}}},
      {"copied, no selection", {photos({1}, {}, std::nullopt), copied},
       {{"PasteSelectedAdjustments", false}, {"PasteBalance", false}}},
      {"shown photo, nothing selected", {photos({1}, {}, 1)},
       {{"CopyAdjustments", true}, {"RotateCropOrientation", true}, {"ResetAllEdits", false},
        {"ResetContextualEdits", false}, {"SetRating", false}}},
      {"selection", {one},
       {{"ResetAllEdits", true}, {"ResetContextualEdits", true}, {"SetRating", true}, {"SelectAdjustments", true}}},
      {"surround at the first option", {surround({CanvasColor::black, CanvasColor::white}, CanvasColor::black)},
       {{"PreviousBackgroundColor", false}, {"NextBackgroundColor", true}}},
      {"surround at the last option", {surround({CanvasColor::black, CanvasColor::white}, CanvasColor::white)},
       {{"PreviousBackgroundColor", true}, {"NextBackgroundColor", false}}},
      {"surround not offered", {surround({CanvasColor::darkGray, CanvasColor::white}, CanvasColor::black)},
       {{"PreviousBackgroundColor", false}, {"NextBackgroundColor", false}}},
  };
  for (const Case& c : cases) {
    // A new store for each case, so no state carries over from one case to the next.
    Store_ s(c.setup);
    const auto enabled = enabledStates(s.view());
    // Looking up with at makes a misspelled command name throw, where operator[] would quietly
    // insert false and could match the expectation.
    for (const auto& [name, expected] : c.expected) EXPECT_EQ(enabled.at(name), expected) << c.name << ": " << name;
  }
}

TEST(PrimaryCommands, TitlesAndTheAuditionFollowTheState) {
  Store_ crop({mode(ProjectMode::crop)});
  EXPECT_EQ(primaryMenuCommands::resetContextualEdits(crop.view()).title(), "Reset Crop");
  Store_ grid({[](F::State& s) { s.manyPhoto->gridMode = Shared<PhotoGridMode>(PhotoGridMode::extended); }});
  EXPECT_EQ(primaryMenuCommands::toggleGridMode(grid.view()).title(), "Hide Metadata");
  Store_ regular({[](F::State& s) { s.manyPhoto->gridMode = Shared<PhotoGridMode>(PhotoGridMode::regular); }});
  EXPECT_EQ(primaryMenuCommands::toggleGridMode(regular.view()).title(), "Show Metadata");
  EXPECT_EQ(primaryMenuCommands::resetContextualEdits(regular.view()).title(), "Reset Balance");
  // Either trigger counts as auditioning, so the item is on and stays enabled in both.
  for (const auto trigger : {AuditionTrigger::hold, AuditionTrigger::toggle}) {
    Store_ auditioning({[trigger](F::State& s) {
      s.audition = Shared<std::optional<Audition>>(std::optional(Audition{trigger}));
    }});
    EXPECT_TRUE(primaryMenuCommands::audition(auditioning.view()).isOn());
    EXPECT_TRUE(primaryMenuCommands::audition(auditioning.view()).isEnabled());
  }
  EXPECT_FALSE(primaryMenuCommands::audition(regular.view()).isOn());
  // A rating's title comes from the rating alone and needs no store: one star character for each
  // star, and words when there is no rating.
  EXPECT_EQ(SetRatingCommand(std::nullopt, Rating::five).title(), "★★★★★");
  EXPECT_EQ(SetRatingCommand(std::nullopt, Rating::one).title(), "★");
  EXPECT_EQ(SetRatingCommand(std::nullopt, std::nullopt).title(), "No Stars");
  EXPECT_EQ(RotateCropOrientation(std::nullopt, false).title(), "Rotate Left");
}

TEST(PrimaryCommands, EachCommandSendsItsOneAction) {
  // Nothing is set up, so nothing has been copied, for example, yet PasteBalance is still expected
  // to send. Performing doesn't consult isEnabled; that check is left to whoever offers the
  // command.
  Store_ s({});
  // Keyed by the names used in allCommands. A command added there needs an entry here as well, or
  // the lookup in the loop throws.
  const std::map<std::string, F::Action> expected = {
      {"Escape", F::escapeKeyCommand{}},
      {"Return", F::returnKeyCommand{}},
      {"CropMode", F::cropModeCommand{}},
      {"Space", F::spacebarCommand{}},
      {"SetRating", F::setRatingCommand{Rating::three}},
      {"RotateCropOrientation", F::cropOrientationCommand{true}},
      {"ZoomIn", F::zoomInCommand{}},
      {"ZoomOut", F::zoomOutCommand{}},
      {"ZoomToContentNative", F::zoomToContentNativeCommand{}},
      {"ZoomToFit", F::zoomToFitCommand{}},
      {"ZoomToFill", F::zoomToFillCommand{}},
      {"Audition", F::auditionToggleCommand{}},
      {"PreviousBackgroundColor", F::canvasColorPicker{CanvasColorPickerFeature::previousColorCommand{}}},
      {"NextBackgroundColor", F::canvasColorPicker{CanvasColorPickerFeature::nextColorCommand{}}},
      {"ToggleGridMode", F::toggleGridModeCommand{}},
      {"CopyAdjustments", F::copyAdjustmentsCommand{}},
      {"PasteSelectedAdjustments", F::pasteSelectedAdjustmentsCommand{}},
      {"ApplySelectedAdjustmentsFromPreviousPhoto", F::applySelectedAdjustmentsFromPreviousPhotoCommand{}},
      {"SelectAdjustments", F::selectAdjustmentsCommand{}},
      {"PasteBalance", F::pasteBalanceCommand{}},
      {"ApplyBalanceFromPreviousPhoto", F::applyBalanceFromPreviousPhotoCommand{}},
      {"ResetContextualEdits", F::resetContextualEditsCommand{}},
      {"ResetAllEdits", F::resetAllEditsCommand{}},
  };
  for (const auto& [name, command] : allCommands(s.view())) {
    // All commands share one log, so it is emptied before each is performed. Comparing the whole
    // vector then catches a command that sends twice as well as one that sends nothing.
    s.recorder.sent->clear();
    command->perform();
    EXPECT_EQ(*s.recorder.sent, std::vector<F::Action>{expected.at(name)}) << name;
  }
  // The loop covers only one rating and one direction. This covers the absent rating and the other
  // direction, and checks that the two actions arrive in the order performed.
  s.recorder.sent->clear();
  SetRatingCommand(s.view(), std::nullopt).perform();
  RotateCropOrientation(s.view(), false).perform();
  EXPECT_EQ(*s.recorder.sent,
            (std::vector<F::Action>{F::setRatingCommand{std::nullopt}, F::cropOrientationCommand{false}}));
}

// Creates the application on the first call and returns the same one afterwards, as Qt allows only
// one at a time. The count and the argument array are static because QApplication keeps referring
// to them for as long as it lives.
QApplication& application() {
  static int argc = 1;
  static char name[] = "ProjectFeatureTests";
  static char* argv[] = {name, nullptr};
  // Has to happen before the application is constructed, since that is when the platform plugin is
  // chosen. A platform already set in the environment is kept; otherwise the offscreen one lets
  // the test run without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The shortcut's key text as a U.S. keyboard labels it, with its modifiers.
QString shown(const AppShortcut& shortcut) {
  // The modifiers' text already ends in its joining plus, so the label is simply appended: "Ctrl+"
  // and "1" give "Ctrl+1". A key without a label on this layout shows as "none".
  return shortcut.modifiers().symbols() + shortcut.keyLabel(KeyboardLayout::us()).value_or("none");
}

TEST(PrimaryCommands, ShortcutsFollowTheNumberRowModeAndTheKeyPositions) {
  auto numberRow = [](NumberRowMode m) {
    return Change([m](F::State& s) { s.numberRowMode = Shared<NumberRowMode>(m); });
  };
  // In split mode the ratings stay on bare digits, while no stars moves off 0 to the key left of
  // 1, which a U.S. keyboard labels with a backtick.
  Store_ split({numberRow(NumberRowMode::split)});
  const AppShortcut noStars = SetRatingCommand(split.view(), std::nullopt).shortcut();
  ASSERT_TRUE(noStars.asPositional());
  EXPECT_EQ(noStars.asPositional()->keyCode, AppCommand::keyCodeLeftOfOne);
  EXPECT_EQ(noStars.asPositional()->translation, KeyEquivalentTranslationMode::usCap);
  EXPECT_EQ(shown(noStars), "`");
  EXPECT_EQ(shown(SetRatingCommand(split.view(), Rating::two).shortcut()), "2");
  // In this mode the ratings take Ctrl, and no stars goes back to the digit 0.
  Store_ looks({numberRow(NumberRowMode::preferLooks)});
  EXPECT_EQ(shown(SetRatingCommand(looks.view(), Rating::one).shortcut()), "Ctrl+1");
  EXPECT_EQ(shown(SetRatingCommand(looks.view(), std::nullopt).shortcut()), "Ctrl+0");
  EXPECT_EQ(shown(RotateCropOrientation(std::nullopt, true).shortcut()), "Ctrl+]");
  EXPECT_EQ(shown(RotateCropOrientation(std::nullopt, false).shortcut()), "Ctrl+[");
  const AppShortcut crop = primaryMenuCommands::cropMode(std::nullopt).shortcut();
  ASSERT_TRUE(crop.asPositional());
  // Position and translation are compared as well as the label, because the label alone would also
  // match a shortcut bound to the character. This one translates by layoutCap, unlike the no-stars
  // key above, which uses usCap.
  EXPECT_EQ(crop.asPositional()->keyCode, 40);
  EXPECT_EQ(crop.asPositional()->translation, KeyEquivalentTranslationMode::layoutCap);
  EXPECT_EQ(shown(crop), "K");
  // The last plus is the key itself: "Ctrl+Shift+" comes from the modifiers and "+" is the label.
  EXPECT_EQ(shown(primaryMenuCommands::zoomToContentNative(std::nullopt).shortcut()), "Ctrl+Shift++");
  EXPECT_EQ(shown(primaryMenuCommands::audition(std::nullopt).shortcut()), "\\");
}

TEST(PrimaryCommands, TheAdjustmentsBlockAppendsItsTenEntriesInOrder) {
  // Widgets need an application object to exist first, so this must come before the menu.
  application();
  Store_ s({photos({1, 2}, {2}, 2), mode(ProjectMode::crop)});
  QMenu menu;
  // An entry already in the menu shows that the block is added after it and leaves it in place.
  // The mid(1) below skips it.
  menu.addAction("Select None");
  MenuCommandButtonBuilder builder(&menu, primaryCommandChanges(s.view()));
  PrimaryMainMenu::ApplyAdjustmentsButtons{s.view()}.appendTo(builder);
  QStringList entries;
  for (QAction* action : menu.actions().mid(1))
    entries << (action->isSeparator() ? QStringLiteral("-")
                                      : action->text() + " " + action->shortcut().toString(QKeySequence::PortableText));
  // Ten entries are eight commands and two separators, the separators written as "-". The portable
  // shortcut text keeps the comparison the same on every platform.
  EXPECT_EQ(entries, (QStringList{"Copy Adjustments Ctrl+Shift+C", "Paste Adjustments Ctrl+Shift+V",
                                  "Adjust From Previous Photo Ctrl+J", "Select Adjustments… Ctrl+Shift+J", "-",
                                  "Paste Balance Ctrl+Shift+B", "Balance From Previous Photo Ctrl+B", "-",
                                  "Reset Crop Ctrl+R", "Reset All Adjustments Ctrl+Shift+R"}));
  // The entries follow the store: nothing copied, so no pasting, until
  // something is; the contextual reset's title leaves crop with the mode.
  const auto& buttons = builder.buttons();
  // Separators have no button, so the indexes count commands only: 1 is Paste Adjustments, 2 is
  // Adjust From Previous Photo and 6 is the contextual reset. The size is asserted first because
  // the lines below index into the list.
  ASSERT_EQ(buttons.size(), 8u);
  EXPECT_FALSE(buttons[1]->isEnabled());
  // Enabled because photo 2 is shown and photo 1 comes before it.
  EXPECT_TRUE(buttons[2]->isEnabled());
  *s.recorder.change = [](F::State& state) {
    state.copiedEditingComponents = EditingComponents();
    state.navSession.withLock([](NavSession& n) { n.setMode(ProjectMode::single); });
  };
  // Which action is sent doesn't matter, as the recorder applies the installed change for whatever
  // arrives. The checks follow at once with no event loop run between, so the buttons must update
  // before send returns.
  s.store->send(F::copyAdjustmentsCommand{});
  EXPECT_TRUE(buttons[1]->isEnabled());
  // The mode went from crop to single in the same change, so the button that read "Reset Crop" now
  // has its other title without the menu being rebuilt.
  EXPECT_EQ(buttons[6]->text(), "Reset Balance");
}

}  // namespace
}  // namespace pelora
