// The window-wide key monitor, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "GlobalKeyPress/GlobalKeyPress.h"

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
// field, and a menu-like action with the Backspace shortcut.
struct Window {
  QWidget window;
  QWidget* view = new QWidget(&window);
  KeyCountingButton* button = new KeyCountingButton("button", view);
  QLineEdit* field = new QLineEdit(view);
  QAction* removeAction = new QAction("Remove", &window);
  int actionTriggers = 0;
  std::vector<GlobalKeyPress> presses;
  KeyPressResult answer = KeyPressResult::handled;

  Window() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    auto* inner = new QVBoxLayout(view);
    inner->addWidget(button);
    inner->addWidget(field);
    removeAction->setShortcut(QKeySequence(Qt::Key_Backspace));
    window.addAction(removeAction);
    QObject::connect(removeAction, &QAction::triggered, [this] { ++actionTriggers; });
    onGlobalKeyPress(view, [this](const GlobalKeyPress& press) {
      presses.push_back(press);
      return answer;
    });
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
  }
};

TEST(GlobalKeyPressTests, AHandledPressReachesNeitherTheFocusedWidgetNorAShortcut) {
  application();
  Window w;
  QTest::keyClick(w.button, Qt::Key_Backspace);
  ASSERT_EQ(w.presses.size(), 2u);  // down and up, once each
  EXPECT_EQ(w.presses[0].phase, GlobalKeyPress::Phase::down);
  EXPECT_TRUE(w.presses[0].isDelete());
  EXPECT_EQ(w.presses[1].phase, GlobalKeyPress::Phase::up);
  EXPECT_EQ(w.actionTriggers, 0);
  EXPECT_EQ(w.button->presses, 0);

  w.answer = KeyPressResult::ignored;
  QTest::keyClick(w.button, Qt::Key_Backspace);
  EXPECT_EQ(w.actionTriggers, 1);  // an ignored press goes on to the shortcut
  QTest::keyClick(w.button, Qt::Key_X);
  EXPECT_EQ(w.button->presses, 1);  // and to the focused widget
  EXPECT_EQ(w.presses.size(), 6u);
}

TEST(GlobalKeyPressTests, TypingInATextFieldIsLeftToTheField) {
  application();
  Window w;
  w.field->setFocus();
  QTest::keyClicks(w.field, "ab");
  EXPECT_TRUE(w.presses.empty());
  EXPECT_EQ(w.field->text(), "ab");
}

TEST(GlobalKeyPressTests, OtherWindowsAndAGoneViewAreNotMonitored) {
  application();
  Window w;
  QWidget other;
  auto* otherButton = new QPushButton("other", &other);
  other.show();
  otherButton->setFocus();
  QTest::keyClick(otherButton, Qt::Key_A);
  EXPECT_TRUE(w.presses.empty());

  delete w.view;
  QTest::keyClick(&w.window, Qt::Key_A);
  EXPECT_TRUE(w.presses.empty());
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
