// The window-wide key monitor, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStringListModel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "GlobalKeyPress/GlobalKeyPress.h"
#include "Logging/Logger.h"

namespace pelora {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "GlobalKeyPressTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A button that counts the key presses that reach it.
class KeyCountingButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  int presses = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++presses;
    QPushButton::keyPressEvent(event);
  }
};

// A window with a focusable button deep inside the monitored view, a text
// field, and a menu-like action with the Escape shortcut.
struct Window {
  QWidget window;
  QWidget* view = new QWidget(&window);
  KeyCountingButton* button = new KeyCountingButton("button", view);
  QLineEdit* field = new QLineEdit(view);
  QAction* escapeAction = new QAction("Grid", &window);
  int actionTriggers = 0;
  std::vector<GlobalKeyPress> presses;
  KeyPressResult answer = KeyPressResult::handled;
  QPointer<GlobalKeyEvents> monitor;

  Window() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    auto* inner = new QVBoxLayout(view);
    inner->addWidget(button);
    inner->addWidget(field);
    escapeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    window.addAction(escapeAction);
    QObject::connect(escapeAction, &QAction::triggered, [this] { ++actionTriggers; });
    monitor = onGlobalKeyPress(view, [this](const GlobalKeyPress& press) {
      presses.push_back(press);
      return answer;
    });
    window.show();
    activate();
    button->setFocus();
  }
  void activate() {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

TEST(GlobalKeyPressTests, AHandledPressReachesNeitherTheFocusedWidgetNorAShortcut) {
  application();
  Window w;
  QTest::keyClick(w.button, Qt::Key_Escape);
  ASSERT_EQ(w.presses.size(), 2u);  // down and up, once each
  EXPECT_EQ(w.presses[0].phase, GlobalKeyPress::Phase::down);
  EXPECT_EQ(w.presses[0].key, KeyEquivalent{KeyEquivalent::escape});
  EXPECT_EQ(w.presses[1].phase, GlobalKeyPress::Phase::up);
  EXPECT_EQ(w.actionTriggers, 0);
  EXPECT_EQ(w.button->presses, 0);

  w.answer = KeyPressResult::ignored;
  QTest::keyClick(w.button, Qt::Key_Escape);
  EXPECT_EQ(w.actionTriggers, 1);  // an ignored press goes on to the shortcut
  w.escapeAction->setEnabled(false);
  QTest::keyClick(w.button, Qt::Key_Escape);
  EXPECT_EQ(w.button->presses, 1);  // and, with no shortcut taking it, to the focused widget
  EXPECT_EQ(w.presses.size(), 6u);
}

TEST(GlobalKeyPressTests, TypingOrComposingInATextFieldIsLeftToTheField) {
  application();
  Window w;
  w.field->setFocus();
  LogCapture log;
  QTest::keyClicks(w.field, "ab");
  EXPECT_TRUE(w.presses.empty());
  EXPECT_EQ(w.field->text(), "ab");
  auto messages = log.messages("GlobalKeyPress", "GlobalKeyPress");
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Ignoring key event due to text input focus");

  QInputMethodEvent composing(QStringLiteral("ka"), {});
  QApplication::sendEvent(w.field, &composing);
  QTest::keyClick(w.field, Qt::Key_A);
  EXPECT_TRUE(w.presses.empty());
  messages = log.messages("GlobalKeyPress", "GlobalKeyPress");
  EXPECT_EQ(messages.back(), "Ignoring key event due to IME composition");

  QInputMethodEvent committed;
  committed.setCommitString(QStringLiteral("か"));
  QApplication::sendEvent(w.field, &committed);
  QTest::keyClick(w.field, Qt::Key_A);
  messages = log.messages("GlobalKeyPress", "GlobalKeyPress");
  EXPECT_EQ(messages.back(), "Ignoring key event due to text input focus");
}

TEST(GlobalKeyPressTests, AHeldKeyGivesADownRepeatedDownsAndAnUp) {
  application();
  Window w;
  for (bool repeat : {false, true, true}) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q", repeat);
    QApplication::sendEvent(w.button, &down);
  }
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q");
  QApplication::sendEvent(w.button, &up);
  ASSERT_EQ(w.presses.size(), 4u);
  const std::vector<std::pair<GlobalKeyPress::Phase, bool>> expected = {{GlobalKeyPress::Phase::down, false},
                                                                        {GlobalKeyPress::Phase::down, true},
                                                                        {GlobalKeyPress::Phase::down, true},
                                                                        {GlobalKeyPress::Phase::up, false}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(w.presses[i].phase, expected[i].first) << i;
    EXPECT_EQ(w.presses[i].isRepeat, expected[i].second) << i;
    EXPECT_EQ(w.presses[i].keyCode, 12) << i;  // the Q position, from the U.S. layout without a scan code
  }
}

// Qt marks a list whose current item is editable as an input-method client,
// yet the list edits no text until an editor opens: the window's keys must
// still reach the handler while such a list has the focus (a sidebar of
// renamable items). Only widgets that edit text keep them.
TEST(GlobalKeyPressTests, OnlyWidgetsThatEditTextKeepTheKeys) {
  application();
  struct Case {
    const char* name;
    QWidget* widget;
    bool handlerCalled;
  };
  Window w;
  auto* list = new QListView(w.view);
  auto* names = new QStringListModel({"Keepers", "Maybe"}, list);
  list->setModel(names);
  list->setCurrentIndex(names->index(0));
  auto* readOnlyText = new QPlainTextEdit(w.view);
  readOnlyText->setReadOnly(true);
  const std::vector<Case> cases = {
      {"list of editable items", list, true},
      {"read-only text view", readOnlyText, true},
      {"text view", new QPlainTextEdit(w.view), false},
      {"spin box", new QSpinBox(w.view), false},
      {"line edit", w.field, false},
  };
  for (const auto& c : cases) {
    w.view->layout()->addWidget(c.widget);
    c.widget->show();
    c.widget->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), c.widget) << c.name;
    w.presses.clear();
    QTest::keyClick(c.widget, Qt::Key_Backspace);
    EXPECT_EQ(!w.presses.empty(), c.handlerCalled) << c.name;
  }
}

TEST(GlobalKeyPressTests, OtherWindowsAndAGoneViewAreNotMonitored) {
  application();
  Window w;
  // Another monitored window in front: its keys are its own, and an event
  // sent to this window while it is not the key window is left alone.
  Window front;
  front.activate();
  front.button->setFocus();
  QTest::keyClick(front.button, Qt::Key_A);
  QTest::keyClick(w.button, Qt::Key_A);
  EXPECT_TRUE(w.presses.empty());
  EXPECT_EQ(front.presses.size(), 2u);

  w.activate();
  QTest::keyClick(w.button, Qt::Key_A);
  EXPECT_EQ(w.presses.size(), 2u);

  delete w.view;
  EXPECT_TRUE(w.monitor.isNull());  // the monitor went with its view: no filter is left
  QTest::keyClick(&w.window, Qt::Key_A);
  EXPECT_EQ(w.presses.size(), 2u);
}

// A view that is not yet shown in a window claims no key, whichever window
// is the key window at that moment: the key of another project window must
// not act on this one.
TEST(GlobalKeyPressTests, AViewNotYetInAWindowClaimsNothing) {
  application();
  Window front;
  int calls = 0;
  QWidget pending;  // made, not yet placed in a window on screen
  onGlobalKeyPress(&pending, [&](const GlobalKeyPress&) { return ++calls, KeyPressResult::handled; });
  front.answer = KeyPressResult::ignored;
  QTest::keyClick(front.button, Qt::Key_Escape);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(front.actionTriggers, 1);
}

TEST(GlobalKeyPressTests, PressesCarryTheirKeyModifiersAndRepeat) {
  application();
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers qtModifiers;
    QString text;
    bool autoRepeat;
    char32_t expectedKey;
    EventModifiers expectedModifiers;
  };
  const std::vector<Case> cases = {
      {Qt::Key_Delete, Qt::AltModifier, "", false, deleteForwardKey, EventModifiers::option},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", false, KeyEquivalent::deleteKey, {}},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", false, KeyEquivalent::escape, {}},
      {Qt::Key_Right, Qt::NoModifier, "", true, KeyEquivalent::rightArrow, {}},
      {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "\x01", false, U'a',
       EventModifiers(EventModifiers::command | EventModifiers::shift)},
      {Qt::Key_BracketRight, Qt::MetaModifier, "]", false, U']', EventModifiers::control},
  };
  for (const auto& c : cases) {
    QKeyEvent event(QEvent::KeyPress, c.key, c.qtModifiers, c.text, c.autoRepeat);
    const GlobalKeyPress press = GlobalKeyPress::fromEvent(event);
    ASSERT_TRUE(press.key) << c.key;
    EXPECT_EQ(press.key->character, c.expectedKey) << c.key;
    EXPECT_EQ(press.modifiers, c.expectedModifiers) << c.key;
    EXPECT_EQ(press.isRepeat, c.autoRepeat) << c.key;
  }
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, "", true);
  EXPECT_FALSE(GlobalKeyPress::fromEvent(release).isRepeat);
}

TEST(GlobalKeyPressTests, ModifierKeysGoToTheModifierHandlerEvenInATextField) {
  application();
  QWidget window;
  auto* field = new QLineEdit(&window);
  std::vector<std::pair<EventModifiers, bool>> changes;
  int presses = 0;
  onGlobalKeyPress(
      &window, [&](const GlobalKeyPress&) { return ++presses, KeyPressResult::handled; },
      [&](EventModifiers modifiers, bool any) { changes.emplace_back(modifiers, any); });
  window.show();
  field->setFocus();
  // As X11 reports them: each event carries the modifiers from before it.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  QApplication::sendEvent(field, &press);
  QApplication::sendEvent(field, &release);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], std::make_pair(EventModifiers(EventModifiers::option), true));
  EXPECT_EQ(changes[1], std::make_pair(EventModifiers(), false));
  EXPECT_EQ(presses, 0);
}

}  // namespace
}  // namespace pelora
