// The project window's key handler: which presses the window claims in which
// state, and what each one sends. Presses are built directly, as the
// window-wide key monitor hands them over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <functional>
#include <memory>
#include <vector>

#include "FeatureStore/Store.h"
#include "Logging/Logger.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeature/ProjectKeys/ProjectKeys.h"

namespace pelora {
namespace {

using F = ProjectFeature;
using Panel = PhotoEditorPanelFeature;
using Phase = GlobalKeyPress::Phase;

// Stands in for the window's reducer: records what the handler sends.
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  // Held by pointer so that a copy of a Recorder appends to the same list: the test reads
  // `recorder.sent` after handing `recorder` to the store, whichever copy the store reduces with.
  // It also lets the const `reduce` below add to the list.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  // The state is left as it was set up and no effect is returned, so an action has no consequences
  // here: the list holds what the handler itself sent, without follow-up actions of the real
  // reducer.
  Effect<Action> reduce(State&, const Action& action) const {
    sent->push_back(action);
    return {};
  }
};

// Key positions of the key-position table, and the characters the monitor
// gives the named keys.
namespace code {
// 0 is a real position, the A key, so it cannot double as "no position"; the second test depends
// on that. These are not X11 key codes either: 38 is J in this table, while in the second test 38
// is the X11 code of A.
constexpr std::uint16_t a = 0, q = 12, j = 38, minus = 27, rightBracket = 30, leftBracket = 33, backslash = 42,
                        grave = 50, isoExtra = 10, space = 49, returnKey = 36, escape = 53, backspace = 51,
                        forwardDelete = 117, left = 123, right = 124, up = 126;
}

// Character and position are given separately because Shift changes the first and not the second:
// Shift+Q is passed as U'Q' with position 12, plain Q as U'q' with 12. A key of nullopt leaves the
// press's `key` at its default.
GlobalKeyPress press(std::optional<char32_t> key, std::uint16_t keyCode, EventModifiers modifiers = {},
                     Phase phase = Phase::down, bool isRepeat = false) {
  GlobalKeyPress p;
  p.phase = phase;
  if (key) p.key = KeyEquivalent{*key};
  p.keyCode = keyCode;
  p.modifiers = modifiers;
  p.isRepeat = isRepeat;
  return p;
}
// In these modifiers `command` is the Ctrl key, `option` is Alt and `control` is the Meta key, as
// the case names show: "Ctrl+Backspace" passes M::command and "Meta+Backspace" M::control.
GlobalKeyPress backspace(EventModifiers modifiers = {}) {
  return press(KeyEquivalent::deleteKey, code::backspace, modifiers);
}
GlobalKeyPress escape() { return press(KeyEquivalent::escape, code::escape); }
GlobalKeyPress left() { return press(KeyEquivalent::leftArrow, code::left); }
GlobalKeyPress right() { return press(KeyEquivalent::rightArrow, code::right); }
GlobalKeyPress letter(char32_t c, std::uint16_t keyCode, EventModifiers modifiers = {}, Phase phase = Phase::down,
                      bool isRepeat = false) {
  return press(c, keyCode, modifiers, phase, isRepeat);
}

// State changes the cases combine.
using Change = std::function<void(F::State&)>;
// Photos 7 and 8 are shown, with 7 both selected and primary. The value is put straight into the
// state, so no project database is opened for these cases.
void selection(F::State& s) { s.workingSet = SharedFetch<WorkingSet::Value>(WorkingSet::Value({7, 8}, {7}, 7)); }
// Plain Backspace is claimed only when this is combined with `selection`; each of the two alone
// has a case that expects the press to be ignored.
void group(F::State& s) {
  NavConfig config;
  config.sidebarItemId = SidebarItemID::group(3);
  s.navConfig = SharedFetch<NavConfig>(config);
}
// Both cases that use this add a state in which the key would otherwise be claimed (single mode
// for Escape, a selection in a group for Backspace), so an ignored press there can only be due to
// the sheet.
void sheet(F::State& s) {
  s.primary->destination = PrimaryFeature::Destination::State(PasteConfigEditorFeature::State());
}
// Like the other factories here, this returns a change that runs later, in the test's loop, so the
// argument is captured by value. A case that sets no mode counts on the initial state being the
// grid.
Change mode(ProjectMode m) {
  return [m](F::State& s) { s.navSession.withLock([m](NavSession& n) { n.setMode(m); }); };
}
// nullopt stands for no pane having the focus, in which case the arrows still go to the sidebar.
// Cases that leave the focus alone rely on the sidebar having it at first.
Change focus(std::optional<AppWindowFocus> f) {
  return [f](F::State& s) { s.appWindow.withLock([f](AppWindow& w) { w.focus = f; }); };
}
// The placement decides about Escape in the grid: a lightbox in the project window claims it, one
// on a display leaves it unclaimed.
Change lightbox(LightboxState::Placement placement) {
  return [placement](F::State& s) {
    s.appWindow.withLock([&](AppWindow& w) { w.lightbox = LightboxState{true, placement}; });
  };
}
const LightboxState::Placement inWindow{LightboxState::ProjectWindow{}};
const LightboxState::Placement onDisplay{LightboxState::Display{2}};
// The balance, look and "-" keys need at least one targeted item; cases without this change expect
// those keys to be ignored.
Change targeted(std::int64_t count) {
  return [count](F::State& s) { s.primary->photoEditorPanel->targetedItemsCount = SharedFetch<std::int64_t>(count); };
}
// Ids run from 1 to `count`, so looks(2) holds looks 1 and 2. The bracket keys need a second look
// to move to: with looks(1) the press is ignored.
Change looks(int count) {
  return [count](F::State& s) {
    LooksList::Value value;
    for (int id = 1; id <= count; ++id) value.items.emplace_back(id, std::nullopt,
                               LookDocument(lookDocumentId(id), "Look", std::nullopt, std::nullopt, std::nullopt));
    s.primary->photoEditorPanel->looks = SharedFetch<LooksList::Value>(value);
  };
}
// Matters for "-", which clears the look in split mode and is left alone when the row prefers
// ratings.
Change numberRow(NumberRowMode m) {
  return [m](F::State& s) { s.primary->numberRowMode = Shared<NumberRowMode>(m); };
}

F::Action key(FixedKeyAction k) { return F::keyAction{{ProjectKeyAction::fixed{k}}}; }
// A panel action reaches the window wrapped twice, in the primary area's action and then in the
// window's own, so the expected values are built with the same nesting.
F::Action panel(Panel::Action a) { return F::primary{PrimaryFeature::photoEditorPanel{std::move(a)}}; }
F::Action step(BalanceID id, BalanceDirection direction, BalanceModifier modifier) {
  return panel(Panel::stepBalanceCommand{id, direction, modifier});
}

// `sent` is compared whole and in order, so an empty list demands that nothing was sent. That is
// separate from `result`: the repeated backslash press is handled and yet sends nothing.
struct Case {
  const char* name;
  std::vector<Change> setup;
  GlobalKeyPress press;
  KeyPressResult result;
  std::vector<F::Action> sent;
  // Independent of `result`: Escape in the grid is ignored but still logged, whereas a removing
  // Backspace is handled without a log message.
  bool logged;
};

TEST(ProjectKeys, EachPressInEachStateIsHandledOrLeftToTheWindow) {
  using K = FixedKeyAction;
  using R = KeyPressResult;
  using M = EventModifiers;
  const auto ignored = R::ignored, handled = R::handled;
  // Neighbouring rows often differ in one condition, so a failing name points at one rule. Shift
  // and Alt together show this for the balance keys: Shift alone gives a large step, Alt alone a
  // small one, and both a normal one.
  const std::vector<Case> cases = {
      // The sheet takes every key, Delete too.
      {"sheet open, Escape", {sheet, mode(ProjectMode::single)}, escape(), ignored, {}, false},
      {"sheet open, Backspace", {sheet, selection, group}, backspace(), ignored, {}, false},
      // Delete: Alt rejects, Ctrl is the menu's, the rest removes.
      {"Alt+Backspace, no selection", {}, backspace(M::option), ignored, {}, false},
      {"Alt+Backspace", {selection}, backspace(M::option), handled, {F::rejectCommand{}}, false},
      {"Ctrl+Alt+Backspace", {selection}, backspace(M::command | M::option), handled, {F::rejectCommand{}}, false},
      {"Ctrl+Backspace", {selection, group}, backspace(M::command), ignored, {}, false},
      {"Backspace in a group", {selection, group}, backspace(), handled, {F::removeCommand{}}, false},
      {"Shift+Backspace", {selection, group}, backspace(M::shift), handled, {F::removeCommand{}}, false},
      {"Meta+Backspace", {selection, group}, backspace(M::control), handled, {F::removeCommand{}}, false},
      {"Backspace outside a group", {selection}, backspace(), ignored, {}, false},
      {"Backspace in a group, nothing selected", {group}, backspace(), ignored, {}, false},
      {"the Delete key", {selection, group}, press(deleteForwardKey, code::forwardDelete), handled,
       {F::removeCommand{}}, false},
      // Ctrl and Meta leave every other key to the menus, unlogged.
      {"Ctrl+A", {selection}, letter(U'a', code::a, M::command), ignored, {}, false},
      {"Meta+A", {selection, targeted(1)}, letter(U'a', code::a, M::control), ignored, {}, false},
      {"Ctrl+Space", {}, press(KeyEquivalent::space, code::space, M::command), ignored, {}, false},
      // Fixed keys; Shift and Alt do not keep them off.
      {"Shift+Space", {}, press(KeyEquivalent::space, code::space, M::shift), handled, {key(K::spacePressed)}, true},
      {"Return", {}, press(KeyEquivalent::returnKey, code::returnKey), handled, {key(K::returnPressed)}, true},
      {"Escape in the grid", {}, escape(), ignored, {}, true},
      {"Escape in the grid, lightbox on a display", {lightbox(onDisplay)}, escape(), ignored, {}, true},
      {"Escape in the grid, lightbox in the window", {lightbox(inWindow)}, escape(), handled,
       {key(K::escapePressed)}, true},
      {"Escape in single", {mode(ProjectMode::single)}, escape(), handled, {key(K::escapePressed)}, true},
      // Arrows by pane focus.
      {"Left, detail focus", {focus(AppWindowFocus::detail), mode(ProjectMode::single)}, left(), ignored, {}, true},
      {"Right, inspector focus", {focus(AppWindowFocus::inspector)}, right(), ignored, {}, true},
      {"Left, stage focus in the grid", {focus(AppWindowFocus::stage)}, left(), ignored, {}, true},
      {"Left, stage focus in develop", {focus(AppWindowFocus::stage), mode(ProjectMode::develop)}, left(), handled,
       {key(K::primarySingleLeftArrowPressed)}, true},
      {"Right, stage focus in crop", {focus(AppWindowFocus::stage), mode(ProjectMode::crop)}, right(), handled,
       {key(K::primarySingleRightArrowPressed)}, true},
      {"Left, no focus", {focus(std::nullopt)}, left(), handled, {key(K::sidebarLeftArrowPressed)}, true},
      {"Right, sidebar focus in single", {mode(ProjectMode::single)}, right(), handled,
       {key(K::sidebarRightArrowPressed)}, true},
      {"Up, sidebar focus", {}, press(KeyEquivalent::upArrow, code::up), ignored, {}, true},
      // The audition key: one press, repeats claimed, one release.
      {"backslash position down", {}, letter(U'\\', code::backslash), handled, {key(K::auditionHoldPressed)}, true},
      {"backslash position repeat", {}, letter(U'\\', code::backslash, {}, Phase::down, true), handled, {}, true},
      {"backslash position up", {}, letter(U'\\', code::backslash, {}, Phase::up), handled,
       {key(K::auditionHoldReleased)}, true},
      {"another key up", {}, letter(U'x', 7, {}, Phase::up), ignored, {}, true},
      // Left of "1" is 50 on every PC keyboard; 10 (the ISO extra key) is not it.
      {"left of 1", {}, letter(U'`', code::grave), handled, {key(K::graveKeyPressed)}, true},
      {"ISO extra key", {}, letter(U'<', code::isoExtra), ignored, {}, true},
      // Balance letters, on the panel.
      {"Q", {targeted(1)}, letter(U'q', code::q), handled,
       {step(BalanceID::exposure, BalanceDirection::up, BalanceModifier::normal)}, true},
      {"Shift+Q", {targeted(1)}, letter(U'Q', code::q, M::shift), handled,
       {step(BalanceID::exposure, BalanceDirection::up, BalanceModifier::large)}, true},
      {"Alt+Q", {targeted(1)}, letter(U'q', code::q, M::option), handled,
       {step(BalanceID::exposure, BalanceDirection::up, BalanceModifier::small)}, true},
      {"Shift+Alt+Q", {targeted(1)}, letter(U'Q', code::q, M::shift | M::option), handled,
       {step(BalanceID::exposure, BalanceDirection::up, BalanceModifier::normal)}, true},
      {"Q repeated", {targeted(2)}, letter(U'q', code::q, {}, Phase::down, true), handled,
       {step(BalanceID::exposure, BalanceDirection::up, BalanceModifier::normal)}, true},
      {"J", {targeted(1)}, letter(U'j', code::j), handled,
       {step(BalanceID::saturation, BalanceDirection::down, BalanceModifier::normal)}, true},
      {"Q, nothing targeted", {}, letter(U'q', code::q), ignored, {}, true},
      {"Q up", {targeted(1)}, letter(U'q', code::q, {}, Phase::up), ignored, {}, true},
      // Looks.
      {"] with two looks", {targeted(1), looks(2)}, letter(U']', code::rightBracket), handled,
       {panel(Panel::setNextLookCommand{})}, true},
      {"[ with two looks", {targeted(1), looks(2)}, letter(U'[', code::leftBracket), handled,
       {panel(Panel::setPreviousLookCommand{})}, true},
      {"] with one look", {targeted(1), looks(1)}, letter(U']', code::rightBracket), ignored, {}, true},
      {"] with two looks, nothing targeted", {looks(2)}, letter(U']', code::rightBracket), ignored, {}, true},
      {"Shift+] with two looks", {targeted(1), looks(2)}, letter(U'}', code::rightBracket, M::shift), ignored, {},
       true},
      {"- in split", {targeted(1), numberRow(NumberRowMode::split)}, letter(U'-', code::minus), handled,
       {panel(Panel::setLook{std::nullopt})}, true},
      {"- in split, nothing targeted", {numberRow(NumberRowMode::split)}, letter(U'-', code::minus), ignored, {},
       true},
      {"- preferring ratings", {targeted(1), numberRow(NumberRowMode::preferRatings)}, letter(U'-', code::minus),
       ignored, {}, true},
  };
  // Every case gets its own state, recorder, store and log capture, so neither actions nor
  // messages carry over from one row to the next.
  for (const Case& c : cases) {
    F::State state;
    // The changes have to be applied before the state is moved into the store; after that move
    // `state` must not be used.
    for (const Change& setup : c.setup) setup(state);
    Recorder recorder;
    Store<Recorder> store(std::move(state), recorder);
    // Begun after the store is made, so the messages counted below are those that come with the
    // key press.
    LogCapture log;
    EXPECT_EQ(handleProjectKeyPress(c.press, store.view()), c.result) << c.name;
    EXPECT_EQ(*recorder.sent, c.sent) << c.name;
    const auto messages = log.messages("PhotoEditor", "ProjectFeature");
    EXPECT_EQ(messages.size(), c.logged ? 1u : 0u) << c.name;
    // EXPECT_EQ does not stop the test, so a missing message still gets this far; the check for an
    // empty list keeps messages[0] from reading past its end.
    if (c.logged && !messages.empty()) {
      // The wording is the same whatever the result: a press that returns `ignored` is expected to
      // log this text too, as Up with the sidebar focused does.
      EXPECT_EQ(messages[0], "onKeyPress handled " + c.press.description()) << c.name;
    }
  }
}

// Keys without a position in the key-position table (Escape, the arrows, the
// function keys) reach the handler as the monitor reads them from X11
// events; they must not be taken for the A key, which steps exposure down.
TEST(ProjectKeys, KeysWithoutAPositionAreNotTakenForTheAKey) {
  // A process can have only one application object, so one is made only if nothing else has made
  // it.
  if (!QCoreApplication::instance()) {
    // Static because QApplication keeps references to argc and argv, which must stay valid as long
    // as it exists.
    static int argc = 1;
    static char name[] = "ProjectFeatureTests";
    static char* argv[] = {name, nullptr};
    // Set before the application is constructed, since the platform plugin is chosen then. A
    // platform already named in the environment is kept, and without one the test needs no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Not deleted: it lasts until the process ends, and later tests find it through instance().
    new QApplication(argc, argv);
  }
  using K = FixedKeyAction;
  struct Event {
    const char* name;
    Qt::Key key;
    quint32 scanCode;  // X11 key code
    QString text;
    std::vector<F::Action> sent;
  };
  // A is the counterpart to the others: its X11 code 38 must come out as position 0 and step
  // exposure down. F1 expects nothing at all, so taking it for position 0 would show as an
  // unexpected step.
  const std::vector<Event> events = {
      {"Escape", Qt::Key_Escape, 9, "\x1b", {key(K::escapePressed)}},
      {"Left", Qt::Key_Left, 113, "", {key(K::sidebarLeftArrowPressed)}},
      {"Right", Qt::Key_Right, 114, "", {key(K::sidebarRightArrowPressed)}},
      {"F1", Qt::Key_F1, 67, "", {}},
      {"A", Qt::Key_A, 38, "a", {step(BalanceID::exposure, BalanceDirection::down, BalanceModifier::normal)}},
  };
  for (const Event& e : events) {
    F::State state;
    // Chosen so that a mistake shows: a targeted item makes the A key send a step, and single mode
    // makes Escape claimed. The focus stays at its initial place, the sidebar, hence the sidebar
    // actions for Left and Right.
    for (const Change& setup : std::vector<Change>{selection, targeted(1), mode(ProjectMode::single)}) setup(state);
    Recorder recorder;
    Store<Recorder> store(std::move(state), recorder);
    // The two zeros are the native virtual key and native modifiers, so the scan code is the only
    // native key value the event carries.
    const QKeyEvent event(QEvent::KeyPress, e.key, Qt::NoModifier, e.scanCode, 0, 0, e.text);
    handleProjectKeyPress(GlobalKeyPress::fromEvent(event), store.view());
    EXPECT_EQ(*recorder.sent, e.sent) << e.name;
  }
}

TEST(ProjectKeys, BalanceKeysAreTheTwoLetterRowsByPosition) {
  // Seven balances with an up and a down key each. ASSERT, because the pairs checked below would
  // not cover a table of another size.
  ASSERT_EQ(Panel::balanceKeys.size(), 14u);
  const BalanceID order[] = {BalanceID::exposure, BalanceID::temperature, BalanceID::tint, BalanceID::contrast,
                             BalanceID::shadows,  BalanceID::highlights,  BalanceID::saturation};
  // The index ties the three arrays together: at i = 6, saturation goes up at 32 and down at 38.
  // The codes follow the order of the keys in the row, not their numbers (17 comes before 16, and
  // 5 before 4), so sorting them would pair shadows with the keys of highlights.
  const std::uint16_t upCodes[] = {12, 13, 14, 15, 17, 16, 32}, downCodes[] = {0, 1, 2, 3, 5, 4, 38};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(BalanceKeyMap::step(upCodes[i]), (BalanceKeyMap::Step{order[i], BalanceDirection::up})) << i;
    EXPECT_EQ(BalanceKeyMap::step(downCodes[i]), (BalanceKeyMap::Step{order[i], BalanceDirection::down})) << i;
  }
  // 6 lies between the mapped codes 5 and 12, so this fails if the lookup accepts a whole range of
  // codes instead of the listed ones.
  EXPECT_EQ(BalanceKeyMap::step(6), std::nullopt);  // Z
}

}  // namespace
}  // namespace pelora
