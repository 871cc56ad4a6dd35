// A project window's menu bar and content over its primary area and the
// photo editor's panel: the number row's keys in each mode, the looks, the
// zoom, the balance letters and the lightbox.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

#include "AppCommand/KeyboardLayoutModel.h"
#include "FeatureStore/Store.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "ProjectFeature/MainMenu/MainMenu.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeatureViews/Primary/PrimaryViews.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "ProjectMenusSupport.h"
#include "ProjectViewFixture.h"

namespace pelora::projectmenutests {
namespace {

// One mode and the exact lists that `keyed` must give in it: title, a space, then the shortcut as
// portable text. Hidden items and separators are left out of those lists, so an item that should
// be hidden shows up as an extra entry. `name` is printed when a comparison fails.
struct NumberRowCase {
  const char* name;
  NumberRowMode mode;
  QStringList stars;
  QStringList looks;
};

// One look per kind of title: named, unnamed, and (in split mode, the third
// shortcut on "8") a shortcut no look holds.
LooksList::Value twoLooks() {
  // The looks hold the first two shortcuts, not the keys 1 and 2: in split mode the first shortcut
  // is on 6 and the second on 7. The third, which no look holds, is titled after its key, so it
  // reads "Look 8" in split mode and "Look 3" in the other two.
  LooksList::Value looks;
  looks.shortcuts = {
      LookListItem(1, LookShortcut::one, LookDocument(lookDocumentId(1), "Warm", std::nullopt, std::nullopt, std::nullopt)),
      LookListItem(2, LookShortcut::two, LookDocument(lookDocumentId(2), std::nullopt, ResolvedLook{})),
  };
  return looks;
}

TEST(ProjectMenus, TheNumberRowModeSharesTheDigitsBetweenStarsAndLooks) {
  application();
  // Split mode gives 1 to 5 to the stars and 6 to 0 to the looks, which leaves keys for five
  // looks; "No Stars" and "Base Look" move to the backtick and the minus. In the other modes one
  // menu has all ten plain digits and the other has the same digits with Ctrl, so nine looks are
  // listed. The brackets stay the same throughout.
  const std::vector<NumberRowCase> cases{
      {"split",
       NumberRowMode::split,
       {"★ 1", "★★ 2", "★★★ 3", "★★★★ 4", "★★★★★ 5", "No Stars `"},
       {"Warm 6", "Untitled 7", "Look 8 8", "Look 9 9", "Look 0 0", "Base Look -", "Previous Look [",
        "Next Look ]"}},
      {"preferRatings",
       NumberRowMode::preferRatings,
       {"★ 1", "★★ 2", "★★★ 3", "★★★★ 4", "★★★★★ 5", "No Stars 0"},
       {"Warm Ctrl+1", "Untitled Ctrl+2", "Look 3 Ctrl+3", "Look 4 Ctrl+4", "Look 5 Ctrl+5", "Look 6 Ctrl+6",
        "Look 7 Ctrl+7", "Look 8 Ctrl+8", "Look 9 Ctrl+9", "Base Look Ctrl+0", "Previous Look [", "Next Look ]"}},
      {"preferLooks",
       NumberRowMode::preferLooks,
       {"★ Ctrl+1", "★★ Ctrl+2", "★★★ Ctrl+3", "★★★★ Ctrl+4", "★★★★★ Ctrl+5", "No Stars Ctrl+0"},
       {"Warm 1", "Untitled 2", "Look 3 3", "Look 4 4", "Look 5 5", "Look 6 6", "Look 7 7", "Look 8 8", "Look 9 9",
        "Base Look 0", "Previous Look [", "Next Look ]"}},
  };
  Recorder recorder;
  F::State state;
  state.primary->photoEditorPanel->looks = SharedFetch<LooksList::Value>(twoLooks());
  // One targeted photo lets the looks be chosen; the end of the test sets this to zero to see them
  // all disabled.
  state.primary->photoEditorPanel->targetedItemsCount = SharedFetch<std::int64_t>(std::int64_t{1});
  Store<Recorder> store(std::move(state), recorder);
  QMenuBar bar;
  ProjectFeatureMainMenu{store.view()}.addMenus(&bar, usKeyboard());
  QMenu* stars = submenu(submenu(bar, "Photo"), "Stars");
  QMenu* looks = submenu(submenu(bar, "Photo"), "Looks");
  // One bar goes through the modes in turn, so each case also checks that nothing is left over
  // from the mode before.
  for (const NumberRowCase& c : cases) {
    // One preference: the area and its panel read the same value in a window.
    apply(store, recorder, [&](F::State& s) {
      s.primary->numberRowMode.withLock([&](NumberRowMode& m) { m = c.mode; });
      s.primary->photoEditorPanel->numberRowMode.withLock([&](NumberRowMode& m) { m = c.mode; });
    });
    // The menu is never opened here, so the signal that Qt emits just before showing a menu is
    // emitted by hand.
    emit looks->aboutToShow();
    EXPECT_EQ(keyed(stars), c.stars) << c.name;
    EXPECT_EQ(keyed(looks), c.looks) << c.name;
  }
  // Only a shortcut that a look holds can be chosen; it names its shortcut.
  EXPECT_TRUE(item(looks, "Warm")->isEnabled());
  // The mode is still the last case's, preferLooks, so the empty third shortcut is found as "Look
  // 3". It is listed with its key, yet disabled.
  EXPECT_TRUE(item(looks, "Untitled")->isEnabled());
  EXPECT_FALSE(item(looks, "Look 3")->isEnabled());
  EXPECT_TRUE(item(looks, "Next Look")->isEnabled());
  item(looks, "Untitled")->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::primary{PrimaryFeature::photoEditorPanel{PhotoEditorPanelFeature::setLookCommand{LookShortcut::two}}}));
  // Taking the look away goes by another action than choosing one: `setLook` with no value, where
  // a look's item sends `setLookCommand` with its shortcut.
  item(looks, "Base Look")->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::primary{PrimaryFeature::photoEditorPanel{PhotoEditorPanelFeature::setLook{std::nullopt}}}));

  // Nothing targeted: no look can be set.
  apply(store, recorder, [](F::State& s) {
    s.primary->photoEditorPanel->targetedItemsCount = SharedFetch<std::int64_t>(std::int64_t{0});
  });
  emit looks->aboutToShow();
  // This walks all the menu's actions, so "Base Look" and the previous and next items must be
  // disabled too, as must any hidden item.
  for (QAction* action : looks->actions()) {
    if (!action->isSeparator()) {
      EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
  }
}

// The window is made in split mode, where looks six to nine have no key and
// are hidden. The preference then gives them the digits: their keys work at
// once, without the Looks menu being opened first (a hidden item's key never
// fires).
TEST(ProjectMenus, LooksGainingAKeyFromTheNumberRowModeTakeItWithoutTheMenuOpened) {
  application();
  Recorder recorder;
  F::State state;
  LooksList::Value looks;
  // The look sits on the seventh shortcut, beyond the five that split mode has keys for.
  looks.shortcuts = {LookListItem(
      7, LookShortcut::seven, LookDocument(lookDocumentId(7), "Cool", std::nullopt, std::nullopt, std::nullopt))};
  state.primary->photoEditorPanel->looks = SharedFetch<LooksList::Value>(looks);
  state.primary->photoEditorPanel->targetedItemsCount = SharedFetch<std::int64_t>(std::int64_t{1});
  Store<Recorder> store(std::move(state), recorder);
  auto setMode = [&](NumberRowMode mode) {
    apply(store, recorder, [&](F::State& s) {
      s.primary->numberRowMode.withLock([&](NumberRowMode& m) { m = mode; });
      s.primary->photoEditorPanel->numberRowMode.withLock([&](NumberRowMode& m) { m = mode; });
    });
  };
  // The mode is set before the menus are built, so the item starts out without a key.
  setMode(NumberRowMode::split);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new QMenuBar(&window);
  layout->setMenuBar(bar);
  ProjectFeatureMainMenu{store.view()}.addMenus(bar, usKeyboard());
  // `item` searches hidden actions as well, unlike `keyed`, so the look is found although it isn't
  // visible.
  QAction* cool = item(submenu(submenu(*bar, "Photo"), "Looks"), "Cool");
  EXPECT_FALSE(cool->isVisible());

  setMode(NumberRowMode::preferLooks);
  EXPECT_TRUE(cool->isVisible());
  EXPECT_EQ(cool->shortcut(), QKeySequence(Qt::Key_7));
  window.show();
  window.activateWindow();
  // Qt matches a window's shortcuts only while that window is active. Without this wait the key
  // press below could go unanswered for a reason that has nothing to do with the menu.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_7);
  EXPECT_EQ(recorder.sent->back(), F::Action(F::primary{PrimaryFeature::photoEditorPanel{
                                       PhotoEditorPanelFeature::setLookCommand{LookShortcut::seven}}}));

  // Back in split mode the item has no key and goes out of the list.
  setMode(NumberRowMode::split);
  EXPECT_FALSE(cool->isVisible());
}

TEST(ProjectMenus, ZoomAndImageSizePairTheirKeysWithAndWithoutShift) {
  application();
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  QMenuBar bar;
  ProjectFeatureMainMenu{store.view()}.addMenus(&bar, usKeyboard());
  QMenu* view = submenu(bar, "View");
  EXPECT_EQ(item(view, "Zoom In")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Plus));
  EXPECT_EQ(item(view, "Zoom Out")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
  // Adding Shift to the zoom keys gives the image sizes: Ctrl with plus zooms in, and with Shift
  // as well it shows 1:1 pixels. In "Ctrl+Shift++" the last plus is the key itself.
  EXPECT_EQ(keyed(submenu(view, "Image Size")),
            (QStringList{"1:1 Pixels Ctrl+Shift++", "Fit Window Ctrl+Shift+-", "Fill Window Ctrl+Shift+0"}));
  EXPECT_EQ(item(view, "Before Edits")->shortcut(), QKeySequence(Qt::Key_Backslash));
  EXPECT_TRUE(item(view, "Before Edits")->isCheckable());

  // Items send their actions to the window's primary area.
  QMenu* photo = submenu(bar, "Photo");
  // Only the first four visible items are compared, so items further down can change without
  // touching this line.
  EXPECT_EQ(keyed(photo).mid(0, 4), (QStringList{"Grid Esc", "Develop Return", "Crop K", "View Space"}));
  // "Develop" sends the command of its Return key, not an action of its own.
  item(photo, "Develop")->trigger();
  EXPECT_EQ(recorder.sent->back(), F::Action(F::primary{PrimaryFeature::returnKeyCommand{}}));
  EXPECT_EQ(item(photo, "Rotate Right")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
  EXPECT_EQ(item(photo, "Rotate Left")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
  EXPECT_EQ(item(submenu(bar, "Edit"), "Reset Balance")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
}

}  // namespace
}  // namespace pelora::projectmenutests

namespace pelora::projectviewtests {
namespace {

TEST(ProjectView, BalanceLettersStepThePanelWhereverTheFocusIsButNotInAField) {
  Fixture f;
  f.apply([](F::State& s) {
    selectOnePhoto(s, SidebarItemID::allPhotos());
    s.primary->photoEditorPanel->targetedItemsCount = SharedFetch<std::int64_t>(std::int64_t{1});
  });
  // Both widgets are children of a view that is already shown, and Qt doesn't show children added
  // later by itself, hence the `show` calls. The view owns and deletes them.
  auto* plain = new KeyCounter(f.view.get());
  auto* field = new QLineEdit(f.view.get());
  plain->show();
  field->show();
  f.view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.view.get()));
  const F::Action exposureUp{F::primary{PrimaryFeature::photoEditorPanel{PhotoEditorPanelFeature::stepBalanceCommand{
      BalanceID::exposure, BalanceDirection::up, BalanceModifier::normal}}}};

  plain->setFocus();
  // Q alone steps the exposure up by the normal amount, and with Shift by the large one.
  QTest::keyClick(plain, Qt::Key_Q);
  EXPECT_EQ(f.recorder.sent->back(), exposureUp);
  EXPECT_EQ(plain->presses, 0);  // claimed before any widget
  QTest::keyClick(plain, Qt::Key_Q, Qt::ShiftModifier);
  EXPECT_EQ(f.recorder.sent->back(),
            F::Action(F::primary{PrimaryFeature::photoEditorPanel{PhotoEditorPanelFeature::stepBalanceCommand{
                BalanceID::exposure, BalanceDirection::up, BalanceModifier::large}}}));

  // Comparing the count shows that the key sent nothing at all, while the field's text shows that
  // it did arrive there.
  const auto sent = f.recorder.sent->size();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Q);
  EXPECT_EQ(field->text(), "q");
  EXPECT_EQ(f.recorder.sent->size(), sent);
}

TEST(ProjectView, TheLightboxShowsTheWindowsStateAndActsOnIt) {
  Fixture f;
  // Declared after the fixture, the lightbox is destroyed first, while the store it looks at still
  // exists.
  ProjectLightboxView lightbox(f.store->view());
  // The state changes after the lightbox is made, so reading 42 shows that it follows the window's
  // state and holds no early copy.
  f.apply([](F::State& s) { s.primary->projectId = 42; });
  EXPECT_EQ(lightbox.lightbox()->store().state().projectId, 42);
  // The addresses are compared, not the values: it must be the very same object.
  EXPECT_EQ(&lightbox.lightbox()->appWindowStore().state(), f.store->state().appWindowFeature.get());

  // This is the primary area's own `pasteCommand`. It reaches the recorder wrapped in
  // `F::primary`, so it doesn't run the stored change again as the window's `pasteCommand` would.
  lightbox.lightbox()->store().send(PrimaryFeature::pasteCommand{});
  ASSERT_FALSE(f.recorder.sent->empty());
  EXPECT_EQ(f.recorder.sent->back(), F::Action(F::primary{PrimaryFeature::pasteCommand{}}));
}

}  // namespace
}  // namespace pelora::projectviewtests
