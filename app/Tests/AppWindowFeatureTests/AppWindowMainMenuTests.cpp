// The View menu's window-state block, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "AppWindowFeature/AppWindowController.h"
#include "AppWindowFeature/AppWindowMainMenu.h"
#include "FeatureStore/Store.h"

namespace pelora {
namespace {

using F = AppWindowFeature;

// The view tests of this program may have made the application already.
void ensureApplication() {
  // Static because QApplication goes on using argc and argv after this function returns.
  static int argc = 1;
  static char name[] = "AppWindowMainMenuTests";
  static char* argv[] = {name, nullptr};
  // A platform chosen in the environment wins. The variable has to be set before the application
  // is constructed to have an effect.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt allows one application object per process, hence the check. It is not deleted here.
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// The fixed US layout makes the expected shortcuts independent of the machine's keyboard. The
// model is static because it is handed out by reference and has to outlive the menus built with
// it.
KeyboardLayoutModel& usKeyboard() {
  static KeyboardLayoutModel model(KeyboardLayoutClient{.current = [] { return KeyboardLayout::us(); }});
  return model;
}

// Builds the menu block for a store, or for no window when the optional is empty, and gives access
// to its entries.
struct Block {
  QMenu menu;
  explicit Block(const std::optional<AppWindowStore>& store) {
    // The buttons value is a temporary that is gone after this statement, so later updates of the
    // items depend on what `addTo` set up on the menu.
    AppWindowMainMenu::UIStateButtons{store}.addTo(&menu, appWindowChanges(store), usKeyboard());
  }
  // Separators count: 0 is the organizer, 1 the inspector, 2 a separator, 3 the lightbox and 4 the
  // placement submenu. The index is not checked.
  QAction* item(int index) const { return menu.actions()[index]; }
  QMenu* placements() const { return menu.actions().back()->menu(); }
  // Returns a list rather than one text, so that no mark and more than one mark both show up in a
  // comparison.
  QStringList marked() const {
    QStringList texts;
    for (QAction* entry : placements()->actions())
      if (entry->isChecked()) texts << entry->text();
    return texts;
  }
};

// With no window there is no state to read, so the panes are titled "Show ...", although a new
// window has both of them open.
TEST(WindowStateItems, WithoutAWindowEverythingIsDisabledInItsClosedForm) {
  ensureApplication();
  Block block(std::nullopt);
  QStringList titles;
  for (QAction* item : block.menu.actions()) {
    titles << (item->isSeparator() ? QString("-") : item->text());
    if (!item->isSeparator()) EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
  }
  EXPECT_EQ(titles, (QStringList{"Show Organizer", "Show Inspector", "-", "Open Lightbox", "Lightbox Screen"}));
  EXPECT_EQ(block.item(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
  EXPECT_EQ(block.item(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_I));
  EXPECT_EQ(block.item(3)->shortcut(), QKeySequence(Qt::Key_L));  // the L position, as the layout labels it
  EXPECT_EQ(block.marked(), QStringList{"Same as Project"});
  // Two entries come before the screens, so the first screen is at index 2.
  EXPECT_EQ(block.placements()->actions().size(), 2 + QGuiApplication::screens().size());
}

TEST(WindowStateItems, TheItemsToggleThePanesAndTheLightboxAndFollowTheWindow) {
  ensureApplication();
  // Declared before the block so that it is destroyed after the menu that uses its view.
  Store<F> store(F::State{});
  Block block(store.view());
  EXPECT_EQ(block.item(0)->text(), "Hide Organizer");
  // The title is compared right after the trigger with no queue run in between, so the items have
  // to follow a sent action at once.
  block.item(0)->trigger();
  EXPECT_TRUE(store.state().window.get().isSidebarCollapsed);
  EXPECT_EQ(block.item(0)->text(), "Show Organizer");
  block.item(0)->trigger();
  EXPECT_EQ(block.item(0)->text(), "Hide Organizer");

  block.item(1)->trigger();
  EXPECT_EQ(block.item(1)->text(), "Show Inspector");
  EXPECT_EQ(block.item(3)->text(), "Open Lightbox");
  block.item(3)->trigger();
  EXPECT_TRUE(store.state().window.get().lightbox.isVisible);
  EXPECT_EQ(block.item(3)->text(), "Close Lightbox");
  // A change made elsewhere reaches the items as well.
  store.send(F::toggleLightboxButtonTapped{});
  EXPECT_EQ(block.item(3)->text(), "Open Lightbox");
}

TEST(WindowStateItems, ThePlacementPickerMarksTheWindowsScreenAndSetsIt) {
  ensureApplication();
  Store<F> store(F::State{});
  Block block(store.view());
  ASSERT_TRUE(block.placements()->isEnabled());
  EXPECT_EQ(block.marked(), QStringList{"Same as Project"});

  // A display no longer connected marks nothing.
  store.send(F::setLightboxPlacement{LightboxState::Placement{LightboxState::Display{0xDEAD}}});
  // The stored number stays valid state without a matching screen; it must not fall back to
  // marking "Same as Project".
  EXPECT_TRUE(block.marked().isEmpty());

  QScreen* screen = QGuiApplication::screens().front();
  // Nothing opens the menu in this test, so the signal is emitted by hand. Entries are fetched
  // after it, since reading the screens again may replace the old actions.
  emit block.placements()->aboutToShow();  // the screens are read again
  QAction* entry = block.placements()->actions()[2];
  EXPECT_EQ(entry->text(), screen->name());
  entry->trigger();
  const LightboxState placed = store.state().window.get().lightbox;
  // The entry shows the screen's name but stores its number, the same `screenNumber` the
  // controller tests use.
  EXPECT_EQ(placed.placement, LightboxState::Placement{LightboxState::Display{screenNumber(screen)}});
  EXPECT_FALSE(placed.isVisible);  // choosing a screen leaves the lightbox hidden
  EXPECT_EQ(block.marked(), QStringList{screen->name()});

  // The first entry is "Same as Project", and what it stores equals a default-constructed
  // placement.
  block.placements()->actions()[0]->trigger();
  EXPECT_EQ(store.state().window.get().lightbox.placement, LightboxState::Placement{});
  EXPECT_EQ(block.marked(), QStringList{"Same as Project"});
}

}  // namespace
}  // namespace pelora
