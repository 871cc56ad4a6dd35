// Widgets bound to stores, offscreen.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FeatureStoreQt/IdentifiedListModel.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "FeatureStoreQt/WidgetBindings.h"

namespace pelora {
namespace {

// Qt widgets need a QApplication, so the tests call this first; the static pointer makes it once,
// and later calls return the same object. It is never deleted, so its teardown does not run among
// the static destructors.
QApplication& bindingApplication() {
  // Static because QApplication refers to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "FeatureStoreQtTests";
  static char* argv[] = {name, nullptr};
  // Must run before the application is made, since that is when the platform is chosen. A value
  // already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct Row {
  int id = 0;
  std::string title;
  PELORA_RECORD(Row, id, title)
};

// The feature under test. Its actions separate what a user does in a widget from changes that come
// from elsewhere, and userChanges counts the former, so a widget that echoed a store write back as
// an action would raise the count.
struct Panel {
  enum class AlertAction { confirm };
  struct State {
    double amount = 0.2;
    bool isOn = false;
    int userChanges = 0;
    IdentifiedArray<Row> rows;
    Presentation<AlertState<AlertAction>> alert;
    Presentation<Row> editor;
    bool confirmed = false;
    PELORA_RECORD(State, amount, isOn, userChanges, rows, alert, editor, confirmed)
  };
  struct amountChanged {
    double amount = 0;
    PELORA_CASE(amountChanged, "amountChanged", amount)
  };
  struct isOnChanged {
    bool isOn = false;
    PELORA_CASE(isOnChanged, "isOnChanged", isOn)
  };
  struct resetFromElsewhere {
    double amount = 0;
    PELORA_CASE(resetFromElsewhere, "resetFromElsewhere", amount)
  };
  struct setRows {
    IdentifiedArray<Row> rows;
    PELORA_CASE(setRows, "setRows", rows)
  };
  struct showAlert {
    PELORA_EMPTY_CASE(showAlert, "showAlert")
  };
  struct showEditor {
    int id = 0;
    PELORA_CASE(showEditor, "showEditor", id)
  };
  struct alert {
    PresentationAction<AlertAction> action;
    PELORA_CASE(alert, "alert", action)
  };
  struct editor {
    PresentationAction<std::variant<isOnChanged>> action;
    PELORA_CASE(editor, "editor", action)
  };
  using Action = std::variant<amountChanged, isOnChanged, resetFromElsewhere, setRows, showAlert, showEditor, alert, editor>;

  // Handles the panel's own part of an action. Amount and on/off actions raise userChanges;
  // resetFromElsewhere sets the same amount without counting. No branch empties alert or editor,
  // so their dismissal rests on the ifLet layers in reduce.
  static Effect<Action> reduceOwn(State& state, const Action& action) {
    if (const auto* a = std::get_if<amountChanged>(&action)) {
      state.amount = a->amount;
      ++state.userChanges;
    } else if (const auto* o = std::get_if<isOnChanged>(&action)) {
      state.isOn = o->isOn;
      ++state.userChanges;
    } else if (const auto* r = std::get_if<resetFromElsewhere>(&action)) {
      state.amount = r->amount;
    } else if (const auto* rows = std::get_if<setRows>(&action)) {
      state.rows = rows->rows;
    } else if (std::holds_alternative<showAlert>(action)) {
      state.alert = AlertState<AlertAction>{"Reset?", "", {{"Reset", ButtonRole::destructive, AlertAction::confirm}}};
    } else if (const auto* e = std::get_if<showEditor>(&action)) {
      state.editor = Row{e->id, "editor"};
    } else if (const auto* a = std::get_if<alert>(&action); a && a->action.presentedAction()) {
      // AlertAction has a single value, so any presented action means confirm and need not be
      // inspected.
      state.confirmed = true;
    }
    return Effect<Action>::none();
  }
  struct EditorFeature {
    using State = Row;
    using Action = std::variant<isOnChanged>;
    Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
  };
  Effect<Action> reduce(State& state, const Action& action) const {
    // Built on the first call and shared by later ones, which works because the state is passed in
    // with each call.
    static const auto body = reducer<Panel>(&Panel::reduceOwn)
                                 .ifLet(&State::alert, &alert::action)
                                 .ifLet(&State::editor, &editor::action, EditorFeature{});
    return body.reduce(state, action);
  }
};

// Rounds instead of truncating: 0.29 * 100 is slightly under 29 in floating point and would be cut
// to 28.
int ticks(const Panel::State& s) { return static_cast<int>(std::lround(s.amount * 100)); }

TEST(BindingTests, ASliderShowsTheStateSendsOnlyUserChangesAndDoesNotLoop) {
  bindingApplication();
  Store<Panel> store(Panel::State{});
  QSlider slider(Qt::Horizontal);
  slider.setRange(0, 100);
  QSignalSpy valueChanges(&slider, &QSlider::valueChanged);
  WidgetBindings bindings;
  bindings.sliderValue(&slider, store.view(), ticks, [](int t) { return Panel::Action{Panel::amountChanged{t / 100.0}}; });
  EXPECT_EQ(slider.value(), 20);
  EXPECT_EQ(valueChanges.count(), 0);  // the store writes with signals blocked

  slider.triggerAction(QAbstractSlider::SliderSingleStepAdd);  // what a key press or a drag does
  // One step from 20 gives 21, sent as 21 / 100.0, which is the same double as 0.21, so the exact
  // comparison holds.
  EXPECT_EQ(store.state().amount, 0.21);
  EXPECT_EQ(store.state().userChanges, 1);

  store.send(Panel::resetFromElsewhere{0.5});
  EXPECT_EQ(slider.value(), 50);
  EXPECT_EQ(store.state().userChanges, 1);

  // setValue emits valueChanged too, so the binding cannot treat that signal alone as user input.
  // The slider now shows 70 while the state stays at 0.5.
  slider.setValue(70);  // another program part moving the slider is no user action
  EXPECT_EQ(store.state().userChanges, 1);
  EXPECT_EQ(store.state().amount, 0.5);
}

TEST(BindingTests, ACheckBoxSendsItsClicksAndFollowsTheState) {
  bindingApplication();
  Store<Panel> store(Panel::State{});
  auto box = std::make_unique<QCheckBox>();
  WidgetBindings bindings;
  bindings.checked(box.get(), store.view(), [](const Panel::State& s) { return s.isOn; },
                   [](bool on) { return Panel::Action{Panel::isOnChanged{on}}; });
  // Two bindings drive the same box. With amount 0.2 it starts disabled, and it must be enabled
  // before the click below, because Qt ignores click() on a disabled button.
  bindings.enabled(box.get(), store.view(), [](const Panel::State& s) { return s.amount > 0.3; });
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(box->isEnabled());
  store.send(Panel::resetFromElsewhere{0.5});
  EXPECT_TRUE(box->isEnabled());
  box->click();
  EXPECT_TRUE(store.state().isOn);
  EXPECT_EQ(store.state().userChanges, 1);
  box.reset();  // a widget that goes away first is no longer written
  // Amount falls back under 0.3, so the enabled binding has a new value to write and would touch
  // the deleted box if it still held on to it.
  store.send(Panel::resetFromElsewhere{0.1});
}

TEST(BindingTests, TheListModelDiffsByIdAndStaysConsistent) {
  bindingApplication();
  Store<Panel> store(Panel::State{});
  IdentifiedListModel<Row> model([](const Row& row, int role) {
    return role == Qt::DisplayRole ? QVariant(QString::fromStdString(row.title)) : QVariant();
  });
  // Checks the model as its signals arrive and aborts on the first inconsistency, so a wrong step
  // shows up even if the final rows are right.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  auto token = model.bind(store.view(), [](const Panel::State& s) { return s.rows; });
  // The spies start after binding and count over the whole test, so the two insertions expected
  // below are the first fill plus row 4.
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

  store.send(Panel::setRows{{{1, "a"}, {2, "b"}, {3, "c"}}});
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(inserted.count(), 1);  // one run of three rows

  store.send(Panel::setRows{{{3, "c"}, {1, "a"}, {4, "d"}}});  // 2 removed, 3 moved up, 4 added
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(moved.count(), 1);
  EXPECT_EQ(inserted.count(), 2);
  store.send(Panel::setRows{{{3, "c"}, {1, "A"}, {4, "d"}}});
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(reset.count(), 0);
  std::vector<std::string> titles;
  for (int row = 0; row < model.rowCount(); ++row) titles.push_back(model.element(row)->title);
  EXPECT_EQ(titles, (std::vector<std::string>{"c", "A", "d"}));
}

// Rows 0..count-1 with ids `ids` and titles from their ids.
IdentifiedArray<Row> rowsWithIDs(const std::vector<int>& ids, const std::string& suffix = "") {
  IdentifiedArray<Row> rows;
  for (int id : ids) rows.append(Row{id, std::to_string(id) + suffix});
  return rows;
}

// A menu of the rows: a disabled header, a submenu with one entry per row,
// and a destructive entry with a shortcut.
std::vector<MenuItem<Panel::Action>> rowsMenu(const Panel::State& s) {
  using Item = MenuItem<Panel::Action>;
  Item header;
  header.title = std::to_string(s.rows.size()) + " rows";
  header.enabled = false;
  std::vector<Item> open;
  for (const Row& row : s.rows) open.push_back(Item{row.title, Panel::Action{Panel::showEditor{row.id}}});
  Item clear{"Clear", Panel::Action{Panel::setRows{}}};
  clear.role = MenuItemRole::destructive;
  clear.shortcut = QKeySequence(Qt::CTRL | Qt::Key_Backspace);
  // The submenu is disabled while there are no rows but keeps its place, so Open stays at position
  // 2 and Clear at 3. The test below finds the entries by these positions.
  return {header, Item::separator(), Item::menu("Open", std::move(open), !s.rows.empty()), clear};
}

QStringList titles(const QMenu& menu) {
  QStringList out;
  for (const QAction* action : menu.actions()) out << (action->isSeparator() ? "-" : action->text());
  return out;
}

TEST(BindingTests, AMenuFollowsTheStateWithSubmenusRolesAndShortcuts) {
  bindingApplication();
  Store<Panel> store(Panel::State{});
  QMenu menu;
  WidgetBindings bindings;
  bindings.menu(&menu, store.view(), rowsMenu);
  EXPECT_EQ(titles(menu), (QStringList{"0 rows", "-", "Open", "Clear"}));
  EXPECT_FALSE(menu.actions()[0]->isEnabled());
  ASSERT_TRUE(menu.actions()[2]->menu());
  EXPECT_FALSE(menu.actions()[2]->isEnabled());
  EXPECT_EQ(menu.actions()[3]->property("entryRole").toString(), "destructive");
  EXPECT_EQ(menu.actions()[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
  EXPECT_FALSE(menu.actions()[0]->property("entryRole").isValid());

  store.send(Panel::setRows{rowsWithIDs({4, 7})});
  ASSERT_EQ(titles(menu), (QStringList{"2 rows", "-", "Open", "Clear"}));
  QMenu* open = menu.actions()[2]->menu();
  ASSERT_TRUE(open);
  EXPECT_TRUE(menu.actions()[2]->isEnabled());
  EXPECT_EQ(titles(*open), (QStringList{"4", "7"}));
  open->actions()[1]->trigger();
  ASSERT_TRUE(store.state().editor.get());
  EXPECT_EQ(store.state().editor.get()->id, 7);

  // A rebuild replaces the submenus; the old ones go once events run.
  QPointer<QMenu> old = open;
  // Clear empties the rows, so the menu is rebuilt while the trigger of one of its own entries is
  // still running.
  menu.actions()[3]->trigger();
  EXPECT_EQ(titles(menu).front(), "0 rows");
  // No event loop runs here, so deferred deletions have to be delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(old);
  // Only the current Open submenu may remain, so rebuilds do not pile up old menus.
  EXPECT_EQ(menu.findChildren<QMenu*>().size(), 1);
}


// Large and scattered changes: the model ends with the new rows, Qt's model
// checks hold at every signal, and persistent indexes (a view's selection)
// follow their rows by id or go away with them.
TEST(BindingTests, TheListModelFollowsScatteredChangesAndKeepsPersistentIndexesOnTheirRows) {
  bindingApplication();
  struct Case {
    const char* name;
    std::vector<int> before;
    std::vector<int> after;
    bool oneRowMoves = false;  // a single rowsMoved instead of a layout change
  };
  std::vector<int> hundred(100);
  for (int i = 0; i < 100; ++i) hundred[static_cast<std::size_t>(i)] = i;
  std::vector<int> reversed(hundred.rbegin(), hundred.rend());
  std::vector<int> everyOtherGoneAndNewBetween;
  for (int i = 0; i < 100; i += 2) {
    // Gives 0, 1000, 2, 1002 and so on: the odd ids are gone and new ones sit between the even
    // ones.
    everyOtherGoneAndNewBetween.push_back(i);
    everyOtherGoneAndNewBetween.push_back(1000 + i);
  }
  std::vector<int> lastToFirst = hundred;
  // Puts 99 in front of 0 to 98. The other rows all shift by one place, so it takes matching by id
  // to see that a single row moved.
  std::rotate(lastToFirst.begin(), lastToFirst.end() - 1, lastToFirst.end());
  std::vector<int> firstToLast = hundred;
  std::rotate(firstToLast.begin(), firstToLast.begin() + 1, firstToLast.end());
  std::vector<int> shuffledWithChanges;  // a fixed shuffle, some gone, some new
  for (int i = 0; i < 100; ++i) {
    // 37 and 100 share no factor, so each id from 0 to 99 comes up once: 0, 37, 74, 11 and so on.
    // The next two lines drop the 14 ids that leave remainder 3 when divided by 7 and add 10 new
    // ones, which makes 96 rows.
    const int id = (i * 37) % 100;
    if (id % 7 != 3) shuffledWithChanges.push_back(id);
    if (i % 11 == 0) shuffledWithChanges.push_back(2000 + i);
  }
  const std::vector<Case> cases = {
      {"reversed", hundred, reversed},
      {"every other gone, new between", hundred, everyOtherGoneAndNewBetween},
      {"last to first", hundred, lastToFirst, true},
      {"first to last", hundred, firstToLast, true},
      {"shuffled with changes", hundred, shuffledWithChanges},
      {"all replaced", hundred, {500, 501}},
      {"emptied", hundred, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    IdentifiedListModel<Row> model([](const Row& row, int role) {
      return role == Qt::DisplayRole ? QVariant(QString::fromStdString(row.title)) : QVariant();
    });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setElements(rowsWithIDs(test.before));
    std::vector<QPersistentModelIndex> held;
    for (int row = 0; row < model.rowCount(); ++row) held.emplace_back(model.index(row));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy relaidOut(&model, &QAbstractItemModel::layoutChanged);

    // The apostrophe gives every surviving row a new title, so the model must update contents as
    // well as order.
    const auto after = rowsWithIDs(test.after, "'");
    model.setElements(after);
    ASSERT_EQ(model.rowCount(), static_cast<int>(after.size()));
    for (int row = 0; row < model.rowCount(); ++row) EXPECT_EQ(*model.element(row), after[static_cast<std::size_t>(row)]);
    EXPECT_EQ(reset.count(), 0);
    // Only the flagged cases fix which signal is used; the others may reach the result by any mix
    // except a reset.
    if (test.oneRowMoves) {
      EXPECT_EQ(moved.count(), 1);
      EXPECT_EQ(relaidOut.count(), 0);
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
      // Index i was taken at row i, so it belongs to id before[i]. When the last row goes to the
      // front, the index held for id 99 must report row 0 and the one for id 0 must report row 1.
      const int id = test.before[i];
      const auto where = after.indexOf(id);
      if (where)
        EXPECT_EQ(held[i].row(), static_cast<int>(*where)) << "id " << id;
      else
        EXPECT_FALSE(held[i].isValid()) << "id " << id;
    }
  }
}

TEST(BindingTests, AnAlertBoxSendsItsButtonsActionAndGoesAwayWithTheAlert) {
  bindingApplication();
  Store<Panel> store(Panel::State{});
  auto host = makeAlertHost(store.view(), &Panel::State::alert, &Panel::alert::action, nullptr);
  EXPECT_EQ(host->widget(), nullptr);
  store.send(Panel::showAlert{});
  auto* box = qobject_cast<QMessageBox*>(host->widget());
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->buttons().size(), 1);
  // The click sends confirm through the alert's presentation action; the state then loses its
  // alert and the host its widget. box is not used after this, as it may be gone.
  box->buttons().front()->click();
  EXPECT_TRUE(store.state().confirmed);
  EXPECT_FALSE(store.state().alert.has_value());
  EXPECT_EQ(host->widget(), nullptr);
}

TEST(BindingTests, AUserCloseDismissesOnlyTheChildTheWindowShows) {
  bindingApplication();
  Store<Panel> store(Panel::State{});
  PresentationHost host(store.view(), &Panel::State::editor, &Panel::editor::action,
                        [](StoreView<Row, std::variant<Panel::isOnChanged>>) -> QWidget* { return new QDialog; });
  store.send(Panel::showEditor{1});
  auto* first = qobject_cast<QDialog*>(host.widget());
  ASSERT_NE(first, nullptr);
  // Ends the dialog as the Escape key would. The host has to turn this into a dismissal that
  // clears the editor state.
  first->reject();  // the user closes it
  EXPECT_FALSE(store.state().editor.has_value());

  store.send(Panel::showEditor{2});
  // QPointer becomes null when the dialog is deleted, so the check at the end never touches freed
  // memory.
  QPointer<QDialog> second = qobject_cast<QDialog*>(host.widget());
  ASSERT_TRUE(second);
  store.send(Panel::showEditor{3});  // replaced by the state: the old window goes, nothing is dismissed
  EXPECT_TRUE(store.state().editor.has_value());
  // Had the closing of window 2 been sent as a dismissal, it would have cleared editor 3, which is
  // already in the state.
  EXPECT_EQ(store.state().editor->id, 3);
  EXPECT_NE(host.widget(), second.data());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
}

TEST(BindingTests, MenuEntriesShowAmpersandsInNamesAndLiftedSubmenusSendTheParentsAction) {
  bindingApplication();
  MenuItem<int> child;
  child.title = "Tom & Ann";
  child.action = 7;
  const std::vector<MenuItem<int>> items{MenuItem<int>::menu("R&D", {child})};
  // Lifting turns the int action 7 into the string "14" and has to reach into submenus, since the
  // only action sits in one.
  const auto lifted = liftMenuItems<std::string>(items, [](int value) { return std::to_string(value * 2); });
  QMenu menu;
  std::vector<std::string> sent;
  fillMenu(&menu, lifted, [&](const std::string& action) { sent.push_back(action); });
  ASSERT_EQ(menu.actions().size(), 1);
  QAction* sub = menu.actions().front();
  // Qt takes a single ampersand in an action's text as a shortcut marker, and iconText() strips
  // it, so an unescaped "R&D" would read back as "RD".
  EXPECT_EQ(sub->iconText(), QStringLiteral("R&D"));
  ASSERT_NE(sub->menu(), nullptr);
  QAction* entry = sub->menu()->actions().front();
  EXPECT_EQ(entry->iconText(), QStringLiteral("Tom & Ann"));
  entry->trigger();
  EXPECT_EQ(sent, std::vector<std::string>{"14"});
}

}  // namespace
}  // namespace pelora
