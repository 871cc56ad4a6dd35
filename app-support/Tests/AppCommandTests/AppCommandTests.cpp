/*
 * Exercises keyboard shortcuts from their values up to live Qt widgets: how a shortcut and a
 * keyboard layout give a key sequence, a label and a tooltip, and how menus, buttons and help
 * texts renew themselves when the layout changes. The small commands here read their title,
 * enabled state and on state from a plain Feature struct, so a test changes the struct and then
 * triggers one of the refresh paths. Layouts enter through a KeyboardLayoutClient, which a
 * KeyboardLayoutModel reads; tests then switch layouts with setLayout or through the client's
 * change callback. Tests with widgets depend on the fixture having created the QApplication first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "AppCommand/AppCommand.h"
#include "AppCommand/Help.h"
#include "AppCommand/KeyboardLayoutModel.h"
#include "AppCommand/KeyboardShortcutView.h"
#include "AppCommand/MenuCommandButton.h"
#include "ObservableValue/ObservableValue.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {
namespace {

// QApplication keeps a reference to argc and uses argv for its whole life, so both are static. The
// application itself is created on the first call and never deleted, which keeps its destructor
// out of static destruction at exit.
QApplication& application() {
  static int argc = 1;
  static char name[] = "AppCommandTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A command over a little feature state, as the features write theirs.
struct Feature {
  // Counts the calls of perform, so a test can tell one run from several and a refused run from a
  // silent one.
  int performed = 0;
  bool on = false;
  bool enabled = true;
  QString title = "Rotate";
};

// Holds a bare pointer to the feature, so the feature must outlive the command and whatever keeps
// a copy of it. Title and enabled state are read from the feature on each call; nothing is cached
// here, so an outdated menu text can only come from the menu side.
struct TestCommand : AppCommand {
  Feature* feature;
  AppShortcut shortcutValue;
  TestCommand(Feature* f, AppShortcut s) : feature(f), shortcutValue(s) {}
  QString title() const override { return feature->title; }
  AppShortcut shortcut() const override { return shortcutValue; }
  bool isEnabled() const override { return feature->enabled; }
  void perform() override { ++feature->performed; }
};

// Performing flips the state, and the title follows it: after one perform from off, isOn is true
// and the title is "Hide Info". An even number of performs ends where it began, which is why tests
// check the count as well as the state.
struct TestToggle : AppCommandToggle {
  Feature* feature;
  AppShortcut shortcutValue;
  TestToggle(Feature* f, AppShortcut s) : feature(f), shortcutValue(s) {}
  QString title() const override { return feature->on ? "Hide Info" : "Show Info"; }
  AppShortcut shortcut() const override { return shortcutValue; }
  bool isEnabled() const override { return feature->enabled; }
  bool isOn() const override { return feature->on; }
  void perform() override {
    ++feature->performed;
    feature->on = !feature->on;
  }
};

// Sets only current and leaves observeChanges empty, so a model built on this client hears of no
// changes by itself; tests move it to another layout with setLayout.
KeyboardLayoutClient fixedClient(KeyboardLayout layout) {
  KeyboardLayoutClient client;
  client.current = [layout] { return layout; };
  return client;
}

// Loaded once and shared, since several tests compare against it or switch to it.
const KeyboardLayout& de() {
  static const KeyboardLayout layout = KeyboardLayout::named("de");
  return layout;
}

// The U.S. layout with key code 37 made a dead key that shows ^.
KeyboardLayout usWithDead37() {
  KeyboardLayout layout = KeyboardLayout::us();
  // The glyph and the dead-key mark are set apart because they serve different ends: the label
  // still shows ^, while a dead key yields no key sequence.
  layout.glyphs[37] = "^";
  layout.deadKeys.insert(37);
  return layout;
}

// These modifiers appear in Qt terms as Ctrl+Shift: command maps to Qt::CTRL, not to the Meta key.
constexpr EventModifiers kCommandShift = EventModifiers::command | EventModifiers::shift;
constexpr auto layoutCap = KeyEquivalentTranslationMode::layoutCap;
constexpr auto usCap = KeyEquivalentTranslationMode::usCap;

class AppCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    // The layouts come from the system's keymap data. A fatal failure in SetUp makes googletest
    // skip the test body, so a machine without that data reports this one cause instead of many
    // wrong glyphs.
    ASSERT_FALSE(KeyboardLayout::us().glyphs.empty()) << "xkb-data lacks the U.S. layout";
  }
};

TEST_F(AppCommandTest, KeyGlyphsAndModifierWords) {
  const std::pair<char32_t, QString> glyphs[] = {
      {KeyEquivalent::returnKey, "\u23CE"}, {KeyEquivalent::escape, "\u238B"}, {KeyEquivalent::tab, "\u21E5"},
      {KeyEquivalent::space, "Space"},      {KeyEquivalent::upArrow, "\u2191"}, {KeyEquivalent::downArrow, "\u2193"},
      {KeyEquivalent::leftArrow, "\u2190"}, {KeyEquivalent::rightArrow, "\u2192"},
      {KeyEquivalent::deleteKey, "\u232B"}, {U'k', "K"}, {U'\u00E9', "\u00C9"}, {U'1', "1"},
  };
  // Letters are shown in upper case, accented ones included (é gives É), while digits stay as they
  // are. The key is printed as a number because some of these keys are control characters.
  for (const auto& [key, glyph] : glyphs) EXPECT_EQ(KeyEquivalent{key}.glyph(), glyph) << int(key);

  // The words come in a fixed order, Meta, Ctrl, Alt, Shift, whatever the order in which the flags
  // are combined. The control flag is the one written as Meta, as command already takes Ctrl.
  EXPECT_EQ(EventModifiers(EventModifiers::command | EventModifiers::option).symbols(), "Ctrl+Alt+");
  EXPECT_EQ(EventModifiers().symbols(), "");
  EXPECT_EQ(EventModifiers(EventModifiers::command | EventModifiers::option | EventModifiers::shift |
                           EventModifiers::control)
                .symbols(),
            "Meta+Ctrl+Alt+Shift+");
}

TEST_F(AppCommandTest, TooltipTexts) {
  struct Case {
    AppShortcut shortcut;
    KeyboardLayout layout;
    QString expected;
  };
  // The dash appears only when there is a key to show after it; otherwise the text is the bare
  // title. Key code 0 shows the contrast with labels: on the empty layout its tooltip is just "T",
  // though its label would be "A".
  const Case cases[] = {
      {AppShortcut::character(KeyEquivalent{U'k'}, kCommandShift), KeyboardLayout::us(), "T \u2013 Ctrl+Shift+K"},
      {AppShortcut::character(KeyEquivalent{KeyEquivalent::deleteKey}, EventModifiers::command),
       KeyboardLayout::us(), "T \u2013 Ctrl+\u232B"},
      {AppShortcut::positional(6, layoutCap), de(), "T \u2013 Y"},
      // The translation mode does not change what the tooltip shows.
      {AppShortcut::positional(6, usCap), de(), "T \u2013 Y"},
      {AppShortcut::positional(36, layoutCap), KeyboardLayout::us(), "T"},  // no glyph
      // No fallback to the U.S. layout for tooltips.
      {AppShortcut::positional(0, layoutCap), KeyboardLayout::empty(), "T"},
      {AppShortcut::positional(60, layoutCap), KeyboardLayout::us(), "T"},
      {AppShortcut::none(), KeyboardLayout::us(), "T"},
  };
  for (const Case& c : cases) EXPECT_EQ(helpText("T", c.shortcut, c.layout), c.expected);
}

TEST_F(AppCommandTest, ShortcutKeyEquivalentsAndLabels) {
  struct Case {
    const char* name;
    AppShortcut shortcut;
    KeyboardLayout layout;
    QKeySequence sequence;
    std::optional<QString> label;
  };
  // Sequence and label can differ for one shortcut. Key code 6 with usCap under the German layout
  // binds Z, taken from the U.S. layout, yet is labelled Y, the glyph on the user's own keyboard.
  // With layoutCap both are Y. A shortcut may also have a label and no sequence, as the dead key
  // and the empty layout show.
  const Case cases[] = {
      {"character", AppShortcut::character(KeyEquivalent{U'k'}, kCommandShift), KeyboardLayout::us(),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), "K"},
      {"positional l", AppShortcut::positional(37, layoutCap), KeyboardLayout::us(), QKeySequence(Qt::Key_L), "L"},
      {"dead key", AppShortcut::positional(37, layoutCap), usWithDead37(), QKeySequence(), "^"},
      {"usCap under de", AppShortcut::positional(6, usCap), de(), QKeySequence(Qt::Key_Z), "Y"},
      {"layoutCap under de", AppShortcut::positional(6, layoutCap), de(), QKeySequence(Qt::Key_Y), "Y"},
      // Labels fall back to the U.S. glyphs when the layout has none.
      {"empty layout", AppShortcut::positional(0, layoutCap), KeyboardLayout::empty(), QKeySequence(), "A"},
      {"beyond the table", AppShortcut::positional(51, layoutCap), KeyboardLayout::us(), QKeySequence(),
       std::nullopt},
      {"none", AppShortcut::none(), KeyboardLayout::us(), QKeySequence(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sequence is printed as text on failure, since googletest has no readable form of its own
    // for a QKeySequence.
    EXPECT_EQ(c.shortcut.keySequence(c.layout), c.sequence) << c.shortcut.keySequence(c.layout).toString().toStdString();
    EXPECT_EQ(c.shortcut.keyLabel(c.layout), c.label);
  }
}

TEST_F(AppCommandTest, MatchesOnlyPositionalShortcutsOnTheirKey) {
  EXPECT_TRUE(AppShortcut::positional(37, layoutCap).matches(37));
  EXPECT_FALSE(AppShortcut::positional(37, layoutCap).matches(38));
  // A character shortcut does not match by key code even where its character sits on that key: l
  // is on key code 37 in the U.S. layout.
  EXPECT_FALSE(AppShortcut::character(KeyEquivalent{U'l'}).matches(37));
  // Key code 0 is a real key, so an absent shortcut must not be taken for it.
  EXPECT_FALSE(AppShortcut::none().matches(0));
  EXPECT_EQ(AppShortcut::positional(3, usCap).modifiers(), EventModifiers());
  EXPECT_FALSE(AppShortcut::positional(3, usCap).keyEquivalent());
}

TEST_F(AppCommandTest, KeyEventsMapToKeyCodes) {
  // The three numbers are the native scan code, virtual key and modifiers. The scan code decides:
  // the event says ^, as a German keyboard would, and is still recognised as the key left of 1.
  const QKeyEvent tilde(QEvent::KeyPress, Qt::Key_AsciiCircum, Qt::NoModifier, 49, 0, 0, "^");
  EXPECT_EQ(keyCodeOfEvent(tilde), AppCommand::keyCodeLeftOfOne);
  // Without a scan code the Qt key is used instead, so K gives key code 40. Escape, below, has
  // neither a scan code nor a key code found from its Qt key, and the result is empty.
  const QKeyEvent synthesised(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, "k");
  EXPECT_EQ(keyCodeOfEvent(synthesised), 40);
  const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_FALSE(keyCodeOfEvent(escape));
}

TEST_F(AppCommandTest, PerformIfEnabled) {
  Feature feature;
  TestCommand command(&feature, AppShortcut::none());
  EXPECT_EQ(command.performIfEnabled(), KeyPressResult::handled);
  EXPECT_EQ(feature.performed, 1);
  feature.enabled = false;
  // A refused command reports ignored, which lets the caller pass the key press on, and perform
  // must not have run: the count stays at 1.
  EXPECT_EQ(command.performIfEnabled(), KeyPressResult::ignored);
  EXPECT_EQ(feature.performed, 1);
}

TEST_F(AppCommandTest, MenuButtonsFollowTheirCommandsAndTheLayout) {
  KeyboardLayoutModel keyboard(fixedClient(KeyboardLayout::us()));
  QMenu menu;
  Feature feature;
  Feature toggleFeature;
  // The number in the store means nothing to the commands; writing it is only the signal to read
  // them again. With onEveryWrite the signal does not hang on the value having changed.
  ObservableValue<int> store(0, ObservableNotification::onEveryWrite);
  // The builder is given a way to subscribe instead of the store itself, so it needs no knowledge
  // of the store's type.
  MenuCommandButtonBuilder builder(&menu, [&store](std::function<void()> f) { return store.observe(std::move(f)); },
                                   keyboard);
  builder.add(TestCommand(&feature, AppShortcut::positional(6, layoutCap)))
      .add(TestToggle(&toggleFeature, AppShortcut::character(KeyEquivalent{U'i'}, EventModifiers::command)))
      .add(TestCommand(&feature, AppShortcut::none()));
  // Fatal, because the lines below index into the list of actions.
  ASSERT_EQ(menu.actions().size(), 3);
  QAction* positional = menu.actions()[0];
  QAction* toggle = menu.actions()[1];
  EXPECT_EQ(positional->text(), "Rotate");
  EXPECT_EQ(positional->shortcut(), QKeySequence(Qt::Key_Z));
  EXPECT_FALSE(positional->isCheckable());
  EXPECT_TRUE(toggle->isCheckable());
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  EXPECT_TRUE(menu.actions()[2]->shortcut().isEmpty());

  // A new layout renews the shortcuts of the existing actions.
  keyboard.setLayout(de());
  EXPECT_EQ(positional->shortcut(), QKeySequence(Qt::Key_Y));

  // Triggering performs; the toggle's state and title are read back.
  toggle->trigger();
  EXPECT_EQ(toggleFeature.performed, 1);
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_EQ(toggle->text(), "Hide Info");

  // A store change is read again; a disabled command keeps its shortcut.
  feature.enabled = false;
  feature.title = "Rotate Left";
  store.set(1);
  EXPECT_FALSE(positional->isEnabled());
  EXPECT_EQ(positional->text(), "Rotate Left");
  EXPECT_EQ(positional->shortcut(), QKeySequence(Qt::Key_Y));
  positional->trigger();
  EXPECT_EQ(feature.performed, 0);

  // And so is the state when the menu is about to show.
  feature.enabled = true;
  emit menu.aboutToShow();
  EXPECT_TRUE(positional->isEnabled());
}

TEST_F(AppCommandTest, EqualLayoutsNotifyNobodyAndMissingKeymapsGiveTheEmptyLayout) {
  KeyboardLayoutModel keyboard(fixedClient(KeyboardLayout::us()));
  int notified = 0;
  auto token = keyboard.observe([&] { ++notified; });
  // Loaded by name, this layout equals the current one by value, and setting an equal layout is
  // not a change. Only the German one below raises the count, to 1.
  keyboard.setLayout(KeyboardLayout::named("us"));
  EXPECT_EQ(notified, 0);
  keyboard.setLayout(de());
  EXPECT_EQ(notified, 1);

  KeyboardLayoutModel missing(fixedClient(KeyboardLayout::named("no-such-layout-xyz")));
  EXPECT_EQ(missing.layout(), KeyboardLayout::empty());
  Feature feature;
  // With the empty layout, key code 0 has a fallback label but no sequence, so the button must not
  // register a shortcut that the user's keyboard may not have.
  MenuCommandButton button(std::make_shared<TestCommand>(&feature, AppShortcut::positional(0, layoutCap)), nullptr,
                           missing);
  EXPECT_TRUE(button.shortcut().isEmpty());
}

TEST_F(AppCommandTest, ClientChangesReachTheModel) {
  // The client's functions capture this by reference, so assigning to it later is how the test
  // plays a system layout change.
  KeyboardLayout current = KeyboardLayout::us();
  std::function<void()> changed;
  KeyboardLayoutClient client;
  client.current = [&] { return current; };
  // Keeps the model's callback in a local, so that the test can fire it, and returns a token whose
  // ending clears it again.
  client.observeChanges = [&](std::function<void()> f) {
    changed = std::move(f);
    return ObservationToken([&] { changed = nullptr; });
  };
  {
    KeyboardLayoutModel keyboard(client);
    current = de();
    ASSERT_TRUE(changed);
    // The callback carries no layout; the model must ask the client for the current one again.
    changed();
    EXPECT_EQ(keyboard.layout(), de());
  }
  EXPECT_FALSE(changed);  // the model ends its registration with itself
}

TEST_F(AppCommandTest, KeyCodeTooltipsFollowTheWindowLayout) {
  KeyboardLayoutModel keyboard(fixedClient(KeyboardLayout::us()));
  QWidget root;
  auto* button = new QPushButton(&root);
  // Registers the root as the source of the layout for the widgets below it, so the button finds
  // it through its parent.
  observeKeyboardLayout(&root, keyboard);
  setHelp(button, "Reject", 6);
  EXPECT_EQ(button->toolTip(), "Reject \u2013 Z");
  keyboard.setLayout(de());
  EXPECT_EQ(styleEnvironment(button).keyboardLayout, de());
  EXPECT_EQ(button->toolTip(), "Reject \u2013 Y");

  // A widget outside any observed root reads the empty layout.
  QPushButton lone;
  // Even with usCap the tooltip needs a glyph from the widget's own layout, and here there is
  // none.
  setHelp(&lone, "Reject", AppShortcut::positional(6, usCap));
  EXPECT_EQ(lone.toolTip(), "Reject");
  // Moving it under the root renews it.
  lone.setParent(&root);
  EXPECT_EQ(lone.toolTip(), "Reject \u2013 Y");
  // A later character help replaces the key-code one for good.
  setHelp(&lone, "Reject", KeyEquivalent{KeyEquivalent::deleteKey}, {});
  keyboard.setLayout(KeyboardLayout::us());
  EXPECT_EQ(lone.toolTip(), "Reject \u2013 \u232B");
  lone.setParent(nullptr);
}

TEST_F(AppCommandTest, HeldToggleKeyPerformsOnceWhilePlainCommandsRepeat) {
  KeyboardLayoutModel keyboard(fixedClient(KeyboardLayout::us()));
  QMainWindow window;
  auto* menu = window.menuBar()->addMenu("View");
  Feature toggleFeature;
  Feature plainFeature;
  // The empty function means there is no store to follow; the commands are still read when they
  // are performed.
  MenuCommandButtonBuilder(menu, {}, keyboard)
      .add(TestToggle(&toggleFeature, AppShortcut::character(KeyEquivalent{U'i'}, EventModifiers::command)))
      .add(TestCommand(&plainFeature, AppShortcut::character(KeyEquivalent{U'k'}, EventModifiers::command)));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Qt delivers window shortcuts only to the active window, so the window is shown and activated
  // before keys are sent.
  window.activateWindow();
  QApplication::setActiveWindow(&window);

  // Plays a held key: one press, three auto-repeated presses and a release, so four presses in
  // all. The modifier is Ctrl throughout.
  const auto hold = [&](Qt::Key key, const QString& text) {
    QTest::simulateEvent(&window, true, key, Qt::ControlModifier, text, false, -1);
    for (int i = 0; i < 3; ++i) QTest::simulateEvent(&window, true, key, Qt::ControlModifier, text, true, -1);
    QTest::simulateEvent(&window, false, key, Qt::ControlModifier, text, false, -1);
  };
  hold(Qt::Key_I, "i");
  EXPECT_EQ(toggleFeature.performed, 1);
  // The state alone proves the point too: had all four presses counted, the toggle would have
  // flipped back to off.
  EXPECT_TRUE(toggleFeature.on);
  hold(Qt::Key_K, "k");
  EXPECT_EQ(plainFeature.performed, 4);
}

TEST_F(AppCommandTest, ShortcutViewKeepsItsIdealSizeOnOneLine) {
  QWidget parent;
  // Far narrower than the text, so a view that could shrink, wrap or elide would do so here.
  parent.setFixedWidth(12);
  auto* layout = new QHBoxLayout(&parent);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new KeyboardShortcutView("K", kCommandShift);
  layout->addWidget(view);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  const QSize ideal = view->sizeHint();
  const QFontMetrics metrics(view->font());
  // A width above part of the text and a height below two lines together rule out wrapping,
  // without fixing exact pixel sizes that vary with the font.
  EXPECT_GT(ideal.width(), metrics.horizontalAdvance("Shift+K"));
  EXPECT_LT(ideal.height(), 2 * metrics.height());
  EXPECT_EQ(view->width(), ideal.width());
  EXPECT_EQ(view->height(), ideal.height());

  // Something is drawn in the foreground, left to right up to the key.
  view->resize(ideal);
  QImage image(ideal, QImage::Format_ARGB32_Premultiplied);
  // Starts fully transparent, so a pixel with any alpha afterwards was drawn by the view.
  image.fill(Qt::transparent);
  view->render(&image);
  // Stays at -1 if nothing is drawn. Columns are visited from left to right, so the last
  // assignment is the rightmost drawn column.
  int rightmostInk = -1;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (qAlpha(image.pixel(x, y)) > 0) rightmostInk = x;
  // The ink must reach into the last letter: text cut off before the K would end at least one K's
  // width from the right edge. The 2 pixels allow for rounding and side bearing.
  EXPECT_GT(rightmostInk, ideal.width() - metrics.horizontalAdvance("K") - 2);
}

}  // namespace
}  // namespace pelora
