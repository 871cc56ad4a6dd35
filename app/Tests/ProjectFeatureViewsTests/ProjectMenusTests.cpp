// A project window's menu bar: its menus in order, the items' titles,
// shortcuts and enabled states with and without a window, and the number
// row's keys in each mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "AppCommand/KeyboardLayoutModel.h"
#include "AppCommand/MenuCommandButton.h"
#include "FeatureStore/Store.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "ProjectFeature/MainMenu/MainMenu.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "SidebarFeature/SidebarFeature.h"
#include "ViewTestSupport.h"

namespace pelora {
namespace {

using F = ProjectFeature;

using viewtests::application;

// Records what the menus send, and applies the test's change of state on
// `pasteCommand` (which no menu item sends).
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  std::shared_ptr<std::function<void(State&)>> change = std::make_shared<std::function<void(State&)>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(action);
    if (std::holds_alternative<F::pasteCommand>(action) && *change) (*change)(state);
    return {};
  }
};

void apply(Store<Recorder>& store, const Recorder& recorder, std::function<void(F::State&)> change) {
  *recorder.change = std::move(change);
  store.send(F::pasteCommand{});
}

QMenu* submenu(const QList<QAction*>& actions, const QString& title) {
  for (QAction* action : actions) {
    if (action->menu() && action->text() == title) return action->menu();
  }
  ADD_FAILURE() << "no menu " << title.toStdString();
  static QMenu none;
  return &none;
}
QMenu* submenu(QMenuBar& bar, const QString& title) { return submenu(bar.actions(), title); }
QMenu* submenu(QMenu* menu, const QString& title) { return submenu(menu->actions(), title); }

QAction* item(QMenu* menu, const QString& title) {
  for (QAction* action : menu->actions()) {
    if (action->text() == title) return action;
  }
  ADD_FAILURE() << "no item " << title.toStdString() << " in " << menu->title().toStdString();
  return menu->addAction(QStringLiteral("?"));
}

// The visible items: "-" for a separator.
QStringList texts(QMenu* menu) {
  QStringList result;
  for (QAction* action : menu->actions()) {
    if (action->isVisible()) result << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  return result;
}
// The visible items with their shortcuts, separators left out.
QStringList keyed(QMenu* menu) {
  QStringList result;
  for (QAction* action : menu->actions()) {
    if (action->isVisible() && !action->isSeparator())
      result << action->text() + " " + action->shortcut().toString(QKeySequence::PortableText);
  }
  return result;
}

// Positional keys read as on a U.S. keyboard, whatever the machine's.
KeyboardLayoutModel& usKeyboard() {
  static KeyboardLayoutModel model(KeyboardLayoutClient{.current = [] { return KeyboardLayout::us(); }});
  return model;
}

void collect(const QList<QAction*>& actions, std::vector<QAction*>& into) {
  for (QAction* action : actions) {
    into.push_back(action);
    if (action->menu()) collect(action->menu()->actions(), into);
  }
}

const QStringList kEditItems{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete", "Select All", "Select None", "-",
                             "Copy Adjustments", "Paste Adjustments", "Adjust From Previous Photo",
                             "Select Adjustments…", "-", "Paste Balance", "Balance From Previous Photo", "-",
                             "Reset Balance", "Reset All Adjustments"};
const QStringList kPhotoItems{"Grid",       "Develop", "Crop", "View",  "-", "Stars", "Looks",
                              "-",          "Rotate Right", "Rotate Left", "-", "Update Metadata from Files", "-",
                              "Remove",     "Reject",  "Remove from Project", "-", "Move Files to Trash"};

TEST(ProjectMenus, WithoutAWindowEveryCommandIsThereAndDisabled) {
  application();
  QMenuBar bar;
  ProjectFeatureMainMenu{}.addMenus(&bar, usKeyboard());
  QStringList titles;
  for (QAction* menu : bar.actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"Edit", "View", "Photo", "Organize"}));

  EXPECT_EQ(texts(submenu(bar, "Edit")), kEditItems);
  EXPECT_EQ(texts(submenu(bar, "View")),
            (QStringList{"All", "Starred", "Rejected", "Group", "-", "Zoom In", "Zoom Out", "Image Size", "-", "Before Edits", "-", "Darker Surround Color",
                         "Lighter Surround Color", "Show Metadata", "-", "Show Organizer", "Show Inspector", "-",
                         "Open Lightbox", "Lightbox Screen", "-", "Enter Full Screen"}));
  EXPECT_EQ(texts(submenu(bar, "Photo")), kPhotoItems);
  EXPECT_EQ(texts(submenu(bar, "Organize")), (QStringList{"Collect into Group\u2026", "-", "Filter", "Show Filters"}));
  EXPECT_EQ(keyed(submenu(submenu(bar, "Organize"), "Filter")),
            (QStringList{"Reset Filters Ctrl+Alt+Shift+F", "★ Ctrl+Alt+1", "★★ Ctrl+Alt+2", "★★★ Ctrl+Alt+3",
                         "★★★★ Ctrl+Alt+4", "★★★★★ Ctrl+Alt+5", "No Stars Ctrl+Alt+0"}));
  // No look items without the project's looks; the steps have no keys.
  EXPECT_EQ(keyed(submenu(submenu(bar, "Photo"), "Looks")),
            (QStringList{"Base Look ", "Previous Look ", "Next Look "}));
  // Ratings take the digits, as while ratings own the number row.
  EXPECT_EQ(keyed(submenu(submenu(bar, "Photo"), "Stars")),
            (QStringList{"★ 1", "★★ 2", "★★★ 3", "★★★★ 4", "★★★★★ 5", "No Stars 0"}));
  EXPECT_TRUE(item(submenu(submenu(bar, "View"), "Lightbox Screen"), "Same as Project")->isChecked());

  std::vector<QAction*> all;
  collect(bar.actions(), all);
  int commands = 0;
  for (QAction* action : all) {
    if (!dynamic_cast<MenuCommandButton*>(action)) continue;
    ++commands;
    EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
  }
  EXPECT_GE(commands, 40);
  // The kit's standard items stay usable.
  EXPECT_TRUE(item(submenu(bar, "Edit"), "Select All")->isEnabled());
}

struct NumberRowCase {
  const char* name;
  NumberRowMode mode;
  QStringList stars;
  QStringList looks;
};

// One look per kind of title: named, unnamed, and (in split mode, the third
// shortcut on "8") a shortcut no look holds.
LooksList::Value twoLooks() {
  LooksList::Value looks;
  looks.shortcuts = {
      LookListItem(1, LookShortcut::one, LookDocument(lookDocumentId(1), "Warm", std::nullopt, std::nullopt, std::nullopt)),
      LookListItem(2, LookShortcut::two, LookDocument(lookDocumentId(2), std::nullopt, ResolvedLook{})),
  };
  return looks;
}

TEST(ProjectMenus, TheNumberRowModeSharesTheDigitsBetweenStarsAndLooks) {
  application();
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
  state.primary->photoEditorPanel->targetedItemsCount = SharedFetch<std::int64_t>(std::int64_t{1});
  Store<Recorder> store(std::move(state), recorder);
  QMenuBar bar;
  ProjectFeatureMainMenu{store.view()}.addMenus(&bar, usKeyboard());
  QMenu* stars = submenu(submenu(bar, "Photo"), "Stars");
  QMenu* looks = submenu(submenu(bar, "Photo"), "Looks");
  for (const NumberRowCase& c : cases) {
    // One preference: the area and its panel read the same value in a window.
    apply(store, recorder, [&](F::State& s) {
      s.primary->numberRowMode.withLock([&](NumberRowMode& m) { m = c.mode; });
      s.primary->photoEditorPanel->numberRowMode.withLock([&](NumberRowMode& m) { m = c.mode; });
    });
    emit looks->aboutToShow();
    EXPECT_EQ(keyed(stars), c.stars) << c.name;
    EXPECT_EQ(keyed(looks), c.looks) << c.name;
  }
  // Only a shortcut that a look holds can be chosen; it names its shortcut.
  EXPECT_TRUE(item(looks, "Warm")->isEnabled());
  EXPECT_TRUE(item(looks, "Untitled")->isEnabled());
  EXPECT_FALSE(item(looks, "Look 3")->isEnabled());
  EXPECT_TRUE(item(looks, "Next Look")->isEnabled());
  item(looks, "Untitled")->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::primary{PrimaryFeature::photoEditorPanel{PhotoEditorPanelFeature::setLookCommand{LookShortcut::two}}}));
  item(looks, "Base Look")->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::primary{PrimaryFeature::photoEditorPanel{PhotoEditorPanelFeature::setLook{std::nullopt}}}));

  // Nothing targeted: no look can be set.
  apply(store, recorder, [](F::State& s) {
    s.primary->photoEditorPanel->targetedItemsCount = SharedFetch<std::int64_t>(std::int64_t{0});
  });
  emit looks->aboutToShow();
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
  setMode(NumberRowMode::split);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new QMenuBar(&window);
  layout->setMenuBar(bar);
  ProjectFeatureMainMenu{store.view()}.addMenus(bar, usKeyboard());
  QAction* cool = item(submenu(submenu(*bar, "Photo"), "Looks"), "Cool");
  EXPECT_FALSE(cool->isVisible());

  setMode(NumberRowMode::preferLooks);
  EXPECT_TRUE(cool->isVisible());
  EXPECT_EQ(cool->shortcut(), QKeySequence(Qt::Key_7));
  window.show();
  window.activateWindow();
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
  EXPECT_EQ(keyed(submenu(view, "Image Size")),
            (QStringList{"1:1 Pixels Ctrl+Shift++", "Fit Window Ctrl+Shift+-", "Fill Window Ctrl+Shift+0"}));
  EXPECT_EQ(item(view, "Before Edits")->shortcut(), QKeySequence(Qt::Key_Backslash));
  EXPECT_TRUE(item(view, "Before Edits")->isCheckable());

  // Items send their actions to the window's primary area.
  QMenu* photo = submenu(bar, "Photo");
  EXPECT_EQ(keyed(photo).mid(0, 4), (QStringList{"Grid Esc", "Develop Return", "Crop K", "View Space"}));
  item(photo, "Develop")->trigger();
  EXPECT_EQ(recorder.sent->back(), F::Action(F::primary{PrimaryFeature::returnKeyCommand{}}));
  EXPECT_EQ(item(photo, "Rotate Right")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
  EXPECT_EQ(item(photo, "Rotate Left")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
  EXPECT_EQ(item(submenu(bar, "Edit"), "Reset Balance")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
}

// A window's commands follow its state after each change, without the menu
// being shown: a selection enables the rating items and "Select None"; the
// grid's layout names the metadata item.
TEST(ProjectMenus, ItemsFollowTheWindowsStateAfterEachChange) {
  application();
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  QMenuBar bar;
  ProjectFeatureMainMenu{store.view()}.addMenus(&bar, usKeyboard());
  QAction* oneStar = item(submenu(submenu(bar, "Photo"), "Stars"), "★");
  QAction* selectNone = item(submenu(bar, "Edit"), "Select None");
  EXPECT_FALSE(oneStar->isEnabled());
  EXPECT_FALSE(selectNone->isEnabled());

  QAction* metadata = item(submenu(bar, "View"), "Hide Metadata");  // the grid's extended layout
  EXPECT_TRUE(metadata->isEnabled());

  apply(store, recorder, [](F::State& s) {
    const WorkingSet::Value selected({7}, {7}, 7);
    s.primary->workingSet = SharedFetch<WorkingSet::Value>(selected);
    s.workingSet = SharedFetch<WorkingSet::Value>(selected);
    s.primary->manyPhoto->gridMode.withLock([](PhotoGridMode& mode) { mode = PhotoGridMode::regular; });
  });
  EXPECT_TRUE(oneStar->isEnabled());
  EXPECT_TRUE(selectNone->isEnabled());
  EXPECT_EQ(metadata->text(), "Show Metadata");
  oneStar->trigger();
  EXPECT_EQ(recorder.sent->back(), F::Action(F::primary{PrimaryFeature::setRatingCommand{Rating::one}}));
}

TEST(ProjectMenus, TheFilterItemsNeedPhotosAndFollowWhetherFilteringIsOn) {
  application();
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  QMenuBar bar;
  ProjectFeatureMainMenu{store.view()}.addMenus(&bar, usKeyboard());
  QAction* toggle = item(submenu(bar, "Organize"), "Show Filters");
  QAction* reset = item(submenu(submenu(bar, "Organize"), "Filter"), "Reset Filters");
  EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  EXPECT_EQ(reset->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F));
  EXPECT_FALSE(toggle->isEnabled());  // no photo in the project
  EXPECT_FALSE(reset->isEnabled());

  struct Case {
    bool isFilteringDisabled;
    QString title;
  };
  for (const Case& c : {Case{false, "Hide Filters"}, Case{true, "Show Filters"}}) {
    apply(store, recorder, [&](F::State& s) {
      s.primary->manyPhoto->filters.projectItemsCount = SharedReader<std::int64_t>::constant(3);
      NavConfig config;
      config.isFilteringDisabled = c.isFilteringDisabled;
      s.primary->manyPhoto->filters.navConfig = SharedFetch<NavConfig>(config);
    });
    EXPECT_EQ(toggle->text(), c.title);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(reset->isEnabled());
  }
  using Many = PrimaryFeature::manyPhoto;
  QAction* three = item(submenu(submenu(bar, "Organize"), "Filter"), "★★★");
  EXPECT_TRUE(three->isEnabled());
  three->trigger();
  EXPECT_EQ(recorder.sent->back(), F::Action(F::primary{Many{ManyFeature::filters{
                                       FiltersFeature::ratings{RatingsFeature::ratingButtonTapped{Rating::three}}}}}));
  toggle->trigger();
  EXPECT_EQ(recorder.sent->back(), F::Action(F::primary{Many{ManyFeature::filters{FiltersFeature::toggleVisibleCommand{}}}}));
  reset->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::primary{Many{ManyFeature::filters{FiltersFeature::resetFiltersButtonTapped{}}}}));
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// The View menu's sidebar jumps on Control chords, which take Ctrl+Alt on
// Linux (Super belongs to the desktop), apart from the command-key chords
// (Ctrl) of the other items; the Group item follows the project's groups.
TEST(ProjectMenus, TheSidebarJumpsTakeControlChordsAndTheGroupFollowsTheGroups) {
  application();
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  QMenuBar bar;
  ProjectFeatureMainMenu{store.view()}.addMenus(&bar, usKeyboard());
  QMenu* view = submenu(bar, "View");
  EXPECT_EQ(keyed(view).mid(0, 4),
            (QStringList{"All Ctrl+Alt+A", "Starred Ctrl+Alt+S", "Rejected Ctrl+Alt+D", "Group Ctrl+Alt+G"}));
  EXPECT_TRUE(item(view, "All")->isEnabled());
  EXPECT_FALSE(item(view, "Group")->isEnabled());  // no groups yet

  apply(store, recorder, [](F::State& s) {
    s.sidebar->groups.rows = SharedFetch<std::vector<GroupsFeature::Row>>(
        {{.id = 4, .name = "A"}, {.id = 9, .name = "B", .isTarget = true}, {.id = 2, .name = "C"}});
  });
  ASSERT_TRUE(item(view, "Group")->isEnabled());
  item(view, "Group")->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::sidebar{SidebarFeature::selectSidebarItemCommand{SidebarItemID::group(9)}}));
  item(view, "Starred")->trigger();
  EXPECT_EQ(recorder.sent->back(),
            F::Action(F::sidebar{SidebarFeature::selectSidebarItemCommand{{SidebarItemID::Starred{}}}}));
}

// No two visible items of the bar share a key, with or without a window: a
// shared key would fire only one of them.
TEST(ProjectMenus, NoTwoVisibleItemsShareAShortcut) {
  application();
  Recorder recorder;
  Store<Recorder> store(F::State(), recorder);
  for (bool withStore : {false, true}) {
    QMenuBar bar;
    ProjectFeatureMainMenu{withStore ? std::optional(store.view()) : std::nullopt}.addMenus(&bar, usKeyboard());
    std::vector<QAction*> all;
    collect(bar.actions(), all);
    std::map<QString, QString> owners;
    for (QAction* action : all) {
      if (!action->isVisible() || action->shortcut().isEmpty()) continue;
      const QString key = action->shortcut().toString(QKeySequence::PortableText);
      const auto [at, inserted] = owners.emplace(key, action->text());
      EXPECT_TRUE(inserted) << key.toStdString() << ": " << at->second.toStdString() << " and "
                            << action->text().toStdString();
    }
  }
}

}  // namespace
}  // namespace pelora
