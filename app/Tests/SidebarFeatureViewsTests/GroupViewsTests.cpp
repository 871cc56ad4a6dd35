// The Groups section's menus and naming alert, read as tables of items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "AppCommand/KeyboardLayoutModel.h"
#include "FeatureStore/Store.h"
#include "SidebarFeatureViews/GroupMenus.h"
#include "SidebarFeatureViews/NewGroupAlert.h"

namespace pelora {
namespace {

using G = GroupsFeature;
using Ids = std::vector<std::int64_t>;

// Hands back the running application if another test has made one, since Qt allows a single
// instance per process. The argument count and array are static because QApplication keeps
// references to them for as long as it lives.
QApplication& groupsApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "SidebarFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // A platform chosen in the environment is kept; otherwise no display is needed. This has to be
  // set before the application is constructed, because Qt picks its platform plugin there.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Created on the first call and never deleted, so its destructor does not run among the other
  // statics at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Fixed to the US layout, the same one collectKey uses, so the shortcuts in the menus can be
// compared whatever keyboard the machine has. One model is shared by the tests that build menus.
KeyboardLayoutModel& usKeyboard() {
  static KeyboardLayoutModel model(KeyboardLayoutClient{.current = [] { return KeyboardLayout::us(); }});
  return model;
}

// A section state with these rows, target members and selection (the scope
// is the selection).
G::State groupsState(std::vector<G::Row> rows, Ids members = {}, Ids selected = {}) {
  G::State state;
  state.rows = SharedFetch<std::vector<G::Row>>(std::move(rows));
  state.targetGroupMemberIds = SharedFetch<Ids>(std::move(members));
  // The second argument is the first selected id, or none when the selection is empty: {6, 5}
  // gives 6.
  state.workingSetSelection = SharedFetch<WorkingSetSelectionValue>(
      WorkingSetSelectionValue(selected, selected.empty() ? std::nullopt : std::optional(selected.front())));
  return state;
}

// Records what the views send; `renameBegan` (which no menu sends) puts the
// test's next state in place, and the alert's actions do what the section
// does with `newGroup`.
struct Recorder {
  using State = G::State;
  using Action = G::Action;
  // Held by pointer so that the const reduce can write to it and a copy of the Recorder shares the
  // same vector with the test's own.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  std::shared_ptr<State> next = std::make_shared<State>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // Returns before the recording below, so swapping in a new state never shows up in `sent`.
    if (std::holds_alternative<G::renameBegan>(action)) {
      state = *next;
      return {};
    }
    sent->push_back(action);
    // An empty value counts as a change too: it clears the proposal, which is what the alert's
    // Cancel button relies on.
    if (const auto* changed = std::get_if<G::newGroupChanged>(&action)) state.newGroup = changed->value;
    if (std::holds_alternative<G::newGroupConfirmationButtonTapped>(action)) state.newGroup.reset();
    return {};
  }
};

void applyGroups(Store<Recorder>& store, const Recorder& recorder, G::State state) {
  *recorder.next = std::move(state);
  // `next` has to be filled before this send, because the reducer copies it into the store's state
  // while handling the action.
  store.send(G::renameBegan{});
}

const QKeySequence& collectKey() {
  static const QKeySequence key = collectGroupShortcut().keySequence(KeyboardLayout::us());
  return key;
}

// One line per visible item: title, then "[off]" when disabled, "[x]" when
// checked, "[key]" when it holds the collect key; "-" for a separator;
// a submenu's items follow it indented.
void describe(QMenu* menu, std::vector<std::string>& lines, const std::string& indent) {
  for (QAction* action : menu->actions()) {
    // Hidden items leave no line, so an expected list names just what a user would see.
    if (!action->isVisible()) continue;
    if (action->isSeparator()) {
      lines.push_back(indent + "-");
      continue;
    }
    std::string line = indent + action->text().toStdString();
    if (!action->isEnabled()) line += " [off]";
    if (action->isCheckable() && action->isChecked()) line += " [x]";
    // An unexpected shortcut gets its own mark, so a wrong key shows up in the failure text
    // instead of passing as no key.
    if (!action->shortcut().isEmpty()) line += action->shortcut() == collectKey() ? " [key]" : " [other key]";
    lines.push_back(line);
    if (action->menu()) describe(action->menu(), lines, indent + "  ");
  }
}
std::vector<std::string> describe(QMenu* menu) {
  // Emits the signal Qt sends when a menu opens, on the menu first and then on its submenus, so
  // that anything done on opening has happened before the items are read. The children are looked
  // up after the first emit and so include submenus made by it.
  emit menu->aboutToShow();
  for (QMenu* child : menu->findChildren<QMenu*>()) emit child->aboutToShow();
  std::vector<std::string> lines;
  describe(menu, lines, "");
  return lines;
}

// Follows a path of item texts: "Collect into/Trip" is split at the slash, the submenu "Collect
// into" is found, and the search goes on inside it for "Trip". Hidden items do not match. A miss
// records a failure without ending the test and returns null. Unlike describe, it emits no
// aboutToShow.
QAction* find(QMenu* menu, const std::string& path) {
  const auto slash = path.find('/');
  for (QAction* action : menu->actions()) {
    if (!action->isVisible()) continue;
    if (slash == std::string::npos && action->text().toStdString() == path) return action;
    if (slash != std::string::npos && action->menu() && action->text().toStdString() == path.substr(0, slash))
      return find(action->menu(), path.substr(slash + 1));
  }
  ADD_FAILURE() << "no item " << path;
  return nullptr;
}

// The last field marks the target group, so Trip is the target here and Family is not.
const std::vector<G::Row> twoGroups = {{1, "Trip", 0, 4, true}, {2, "Family", 1, 0, false}};

TEST(GroupMenus, TheContextMenusOfTheSectionAndOfARow) {
  const auto state = groupsState(twoGroups);
  const auto section = groupSectionMenu(state);
  ASSERT_EQ(section.size(), 1u);
  EXPECT_EQ(section[0].title, "New Group\u2026");
  EXPECT_EQ(section[0].action, G::Action{G::newGroupButtonTapped{}});

  struct Case {
    std::int64_t groupId;
    bool checked;
  };
  // Id 9 has no row in the state. Its menu still has the four items, unchecked, and its actions
  // carry the 9 as given.
  for (const auto& c : {Case{1, true}, Case{2, false}, Case{9, false}}) {
    SCOPED_TRACE(c.groupId);
    const auto items = groupRowMenu(state, c.groupId);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].title, "Rename Group");
    EXPECT_EQ(items[0].action, G::Action{G::renameGroupButtonTapped{c.groupId}});
    EXPECT_EQ(items[1].title, "Collect Here");
    EXPECT_EQ(items[1].checked, c.checked);
    EXPECT_EQ(items[1].action, G::Action{G::setTargetGroupButtonTapped{c.groupId}});
    EXPECT_TRUE(items[2].isSeparator);
    EXPECT_EQ(items[3].title, "Remove Group");
    EXPECT_EQ(items[3].action, G::Action{G::removeGroupButtonTapped{c.groupId}});
    for (const auto& item : items) EXPECT_TRUE(item.enabled && item.shortcut.isEmpty());
  }
}

TEST(GroupMenus, TheCollectKeyIsThePositionOfB) {
  const auto key = collectGroupShortcut();
  // Fatal, because the lines below dereference the pointer; a shortcut that is not positional
  // would give null.
  ASSERT_NE(key.asPositional(), nullptr);
  EXPECT_EQ(key.asPositional()->keyCode, 11);
  EXPECT_EQ(key.asPositional()->translation, KeyEquivalentTranslationMode::layoutCap);
  // Read through the US layout the position yields a plain B, with no modifier.
  EXPECT_EQ(collectKey(), QKeySequence(Qt::Key_B));
}

TEST(GroupMenus, TheWindowMenusFollowTheGroupsTheTargetAndTheScope) {
  groupsApplication();
  struct Case {
    const char* name;
    G::State state;
    std::vector<std::string> items;
  };
  // The target's item depends on the scope. With members {5} and scope {5, 6}, photo 6 is missing,
  // so it still collects; with members {5, 6, 7} and scope {6, 5} nothing is missing, so it turns
  // into the remove item, whatever the order or the extra 7. An empty scope does not count as all
  // collected: it disables the item. The collect key appears once in each list and moves to New
  // Group when no group is the target.
  const std::vector<Case> cases = {
      {"no group", groupsState({}), {"Collect into Group\u2026 [key]", "-"}},
      {"groups, nothing in scope",
       groupsState(twoGroups),
       {"Collect into", "  Trip [off] [key]", "  -", "  Family", "  -", "  New Group\u2026", "Add to",
        "  Trip [off]", "  Family [off]", "  -", "  New Group\u2026", "-"}},
      {"some of the scope in the target",
       groupsState(twoGroups, {5}, {5, 6}),
       {"Collect into", "  Trip [key]", "  -", "  Family", "  -", "  New Group\u2026", "Add to", "  Trip",
        "  Family", "  -", "  New Group\u2026", "-"}},
      {"all of the scope in the target",
       groupsState(twoGroups, {5, 6, 7}, {6, 5}),
       {"Collect into", "  Remove from \u201CTrip\u201D [key]", "  -", "  Family", "  -", "  New Group\u2026",
        "Add to", "  Trip", "  Family", "  -", "  New Group\u2026", "-"}},
      {"only the target", groupsState({{1, "Trip", 0, 0, true}}),
       {"Collect into", "  Trip [off] [key]", "  -", "  -", "  New Group\u2026", "Add to", "  Trip [off]", "  -",
        "  New Group\u2026", "-"}},
      {"groups without a target",
       groupsState({{2, "Family", 0, 0, false}}, {}, {5}),
       {"Collect into", "  Family", "  -", "  New Group\u2026 [key]", "Add to", "  Family", "  -", "  New Group\u2026",
        "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    // The store is declared before the menu, so the menu built on its view is destroyed first.
    Store<Recorder> store(c.state, recorder);
    QMenu menu;
    addGroupWindowMenus(&menu, store.view(), {}, usKeyboard());
    EXPECT_EQ(describe(&menu), c.items);
  }

  // Without a project the single item is there, disabled.
  QMenu none;
  // The disabled item keeps the collect key.
  addGroupWindowMenus(&none, std::nullopt, {}, usKeyboard());
  EXPECT_EQ(describe(&none), (std::vector<std::string>{"Collect into Group\u2026 [off] [key]", "-"}));
}

// Qt takes a lone "&" in an item's text as the mark of a mnemonic; the
// user sees the text as Qt strips it.
TEST(GroupMenus, GroupNamesWithAnAmpersandReadAsTyped) {
  groupsApplication();
  // One ampersand sits between letters and one between spaces. If the names went in unescaped,
  // "R&D" would be stripped to "RD".
  const std::vector<G::Row> rows = {{1, "R&D", 0, 2, true}, {2, "Tom & Ann", 1, 0, false}};
  Recorder recorder;
  Store<Recorder> store(groupsState(rows, {5}, {5}), recorder);
  QMenu menu;
  addGroupWindowMenus(&menu, store.view(), {}, usKeyboard());
  // The outer menu is opened before its submenus are looked up, and each submenu before its items
  // are read, in the order a user would open them.
  emit menu.aboutToShow();
  std::vector<std::string> shown;
  for (const char* submenu : {"Collect into", "Add to"}) {
    QAction* entry = find(&menu, submenu);
    ASSERT_NE(entry, nullptr);
    emit entry->menu()->aboutToShow();
    for (QAction* item : entry->menu()->actions())
      if (!item->isSeparator()) shown.push_back(item->iconText().toStdString());
  }
  // Photo 5 is both the whole scope and a member of Trip, so the first entry is the remove text,
  // which must carry the group's ampersand as well.
  EXPECT_EQ(shown, (std::vector<std::string>{"Remove from \u201CR&D\u201D", "Tom & Ann", "New Group\u2026", "R&D",
                                             "Tom & Ann", "New Group\u2026"}));
}

TEST(GroupMenus, TheWindowMenusSendTheSectionsActionsAndFollowChanges) {
  groupsApplication();
  Recorder recorder;
  Store<Recorder> store(groupsState({}, {}, {5}), recorder);
  QMenu menu;
  // An item that was in the menu beforehand; it has to stay in first place through the changes
  // below.
  menu.addAction(QStringLiteral("Filter"));
  addGroupWindowMenus(&menu, store.view(), {}, usKeyboard());
  // Triggered while there are no groups, so its action comes first in the list checked below.
  find(&menu, "Collect into Group\u2026")->trigger();

  applyGroups(store, recorder, groupsState(twoGroups, {}, {5}));
  EXPECT_EQ(describe(&menu)[0], "Filter");
  find(&menu, "Collect into/Trip")->trigger();
  find(&menu, "Collect into/Family")->trigger();
  find(&menu, "Collect into/New Group\u2026")->trigger();
  find(&menu, "Add to/Family")->trigger();
  find(&menu, "Add to/New Group\u2026")->trigger();
  // One action per trigger. The target, Trip, sends the collect command without an id, while
  // Family sends its id 2. The two New Group items differ: the one under Collect into asks for a
  // new target, the one under Add to for a plain group.
  EXPECT_EQ(*recorder.sent, (std::vector<G::Action>{G::newTargetGroupButtonTapped{}, G::collectCommand{},
                                                    G::collectIntoButtonTapped{2}, G::newTargetGroupButtonTapped{},
                                                    G::addToGroupButtonTapped{2}, G::newGroupButtonTapped{}}));

  // The groups went away: the single item is back, the submenus gone.
  applyGroups(store, recorder, groupsState({}));
  EXPECT_EQ(describe(&menu), (std::vector<std::string>{"Filter", "Collect into Group\u2026 [key]", "-"}));
}

// Member order matters: the application must exist before the window, and the recorder before the
// store built from it. Destruction runs backwards, so the window and the host inside it go before
// the store whose view the alert uses.
struct AlertFixture {
  AlertFixture() : store(G::State(), recorder) {
    window.resize(400, 300);
    host = new QWidget(&window);
    new NewGroupAlertModifier(store.view(), host);
    window.show();
  }
  QDialog* dialog() {
    // Pending events run first, so an alert that is opening or closing has settled before the
    // lookup. The result is null when no alert is up.
    QCoreApplication::processEvents();
    return window.findChild<QDialog*>("textFieldAlert");
  }
  // The proposal passes through the recorder like any other action, so it is entry 0 of `sent` in
  // the tests below.
  void propose(G::NewGroupState proposal) { store.send(G::newGroupChanged{std::move(proposal)}); }

  QApplication& app = groupsApplication();
  Recorder recorder;
  Store<Recorder> store;
  QWidget window;
  QWidget* host = nullptr;
};

TEST(NewGroupAlert, TitleAndButtonSayWhetherTheProposalCollects) {
  struct Case {
    bool setsTarget;
    Ids photos;
    std::string title, button;
  };
  // The collect wording needs both a proposal that sets the target and at least one photo; with
  // either missing the alert offers a plain new group.
  const std::vector<Case> cases = {
      {true, {4, 5}, "Collect into Group", "Collect"},
      {true, {}, "New Group", "Add"},
      {false, {4}, "New Group", "Add"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + " " + std::to_string(c.photos.size()));
    AlertFixture f;
    f.propose({"New Group 2", c.photos, c.setsTarget});
    QDialog* dialog = f.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->findChild<QLabel*>("title")->text().toStdString(), c.title);
    EXPECT_EQ(dialog->findChild<QPushButton*>("confirmButton")->text().toStdString(), c.button);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("textField")->text(), "New Group 2");
  }
}

TEST(NewGroupAlert, ConfirmingSendsTheTextAndDismissingSendsNothing) {
  {
    AlertFixture f;
    f.propose({"New Group", {4}, false});
    ASSERT_NE(f.dialog(), nullptr);
    f.dialog()->findChild<QLineEdit*>("textField")->setText("Trip");
    QTest::mouseClick(f.dialog()->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    // Entry 0 is the proposal itself, so the confirmation is entry 1. It carries the edited text,
    // not the proposed name.
    EXPECT_EQ(f.recorder.sent->at(1), G::Action{G::newGroupConfirmationButtonTapped{"Trip"}});
    EXPECT_EQ(f.store.state().newGroup, std::nullopt);
    // The alert is gone once the reducer has cleared the proposal.
    EXPECT_EQ(f.dialog(), nullptr);
  }
  {
    AlertFixture f;
    f.propose({"New Group", {4}, false});
    ASSERT_NE(f.dialog(), nullptr);
    QTest::mouseClick(f.dialog()->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    // Cancelling sends the proposal back as empty and no confirmation, so two actions are
    // recorded: the proposal and its clearing.
    EXPECT_EQ(f.recorder.sent->back(), G::Action{G::newGroupChanged{std::nullopt}});
    EXPECT_EQ(f.recorder.sent->size(), 2u);
    EXPECT_EQ(f.store.state().newGroup, std::nullopt);
  }
}

}  // namespace
}  // namespace pelora
