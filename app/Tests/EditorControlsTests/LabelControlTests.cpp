/*
 * Tests the gesture by which a label previews its control's default: with Alt held on an enabled
 * label whose value differs from the default, a press writes the default and the end of the press
 * writes the old value back. Synthetic key and mouse events go to the widgets, and the tests then
 * read the recorded writes, the tint, the opacity and the dot. The Alt state is shared by the
 * whole application, so the fixture releases it before and after each test. The last test makes
 * applications of its own in a child process.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cstdlib>
#include <vector>

#include "EditorControls/LabelControl.h"
#include "EditorControlsTesting.h"
#include "ObservableValue/ObservableValue.h"
#include "PeloraStyles/ColorSchemes.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Sent straight to the widget, so no window needs the keyboard focus. The modifiers describe the
// state after the key: Alt on the press, none on the release.
void labelAltKey(QWidget& target, bool down) {
  QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt,
                  down ? Qt::AltModifier : Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// Fills in buttons as Qt does: a move has no button of its own but the left one held, and a
// release names the left button with none held. Alt is set by default, so a test of a plain press
// must pass NoModifier.
void labelMouse(QWidget& target, QEvent::Type type, Qt::KeyboardModifiers modifiers = Qt::AltModifier) {
  const QPointF at(2, 2);
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, target.mapToGlobal(at), button, held, modifiers);
  QApplication::sendEvent(&target, &event);
}

// Asks the shared interaction tracker and not the label, so it still answers once the label is
// gone.
bool isAuditioning() { return interactionTracker().get().isActive(auditioningInteraction()); }

// A label and a title over one value, in an editor-scheme panel.
struct LabelControlTest : ::testing::Test, testing::WithApplication {
  // Notifies on every write, so writing the default again during a move would add a second 0 to
  // writes instead of passing unseen.
  ObservableValue<int> value{0, ObservableNotification::onEveryWrite};
  std::vector<int> writes;
  // Declared after value and writes, so the observation ends before either is destroyed.
  ObservationToken token = value.observe([this] { writes.push_back(value.get()); });
  // Declared after value, so the panel and its labels are destroyed first; a label that goes
  // during a press still writes to value.
  QWidget panel;
  QLabel* label = new QLabel("Exposure");
  QLabel* title = new QLabel("Balance");
  LabelControlModifier<int>* labelControl;
  HeaderControlModifier<int>* header;

  LabelControlTest() {
    peloraEditorColorScheme(&panel, PeloraEditorColorScheme::dark);
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(label);
    labelControl = new LabelControlModifier<int>(label, ControlBinding<int>::observable(value), 0);
    // The title is laid out through the row that the modifier makes for it, which also holds the
    // dot.
    header = HeaderControlModifier<int>::make(title, ControlBinding<int>::observable(value), 0);
    layout->addWidget(header->row());
    panel.show();
    // Clears an Alt left down by earlier events; the next line then drops what the setup itself
    // may have written.
    labelAltKey(panel, false);
    writes.clear();
  }
  // Runs before the members are destroyed, and leaves Alt up for the next test, even when this one
  // failed halfway.
  ~LabelControlTest() override { labelAltKey(panel, false); }

  QColor labelColor() const { return label->palette().color(QPalette::WindowText); }
  QColor tint() const { return PeloraEditorColorSchemeTint(styleEnvironment(label)); }
};

// The tint and the dot need all three flags. Half opacity marks the opposite, Alt on an enabled
// label that is already at its default: {alt, enabled, not modified} gives 0.5 and no tint. A
// disabled panel looks plain whether Alt is down or not.
TEST_F(LabelControlTest, HighlightsByAltEnabledAndModified) {
  // Taken with Alt up and the value at its default, as the colour that every untinted case must
  // return to.
  const QColor plain = labelColor();
  struct Case {
    bool alt, enabled, modified;
    bool tinted;
    qreal opacity;
    bool dot;
  } cases[] = {
      {true, true, true, true, 1.0, true},     {true, true, false, false, 0.5, false},
      {false, true, true, false, 1.0, false},  {false, true, false, false, 1.0, false},
      {true, false, true, false, 1.0, false},  {true, false, false, false, 1.0, false},
  };
  for (const auto& c : cases) {
    // The default is 0, so 3 counts as modified.
    value.set(c.modified ? 3 : 0);
    panel.setEnabled(c.enabled);
    labelAltKey(panel, c.alt);
    const std::string name = std::to_string(c.alt) + std::to_string(c.enabled) + std::to_string(c.modified);
    EXPECT_EQ(labelControl->isTinted(), c.tinted) << name;
    EXPECT_EQ(labelColor() == tint(), c.tinted) << name;
    if (!c.tinted) {
      EXPECT_EQ(labelColor(), plain) << name;
    }
    EXPECT_EQ(labelControl->labelOpacity(), c.opacity) << name;
    // The title keeps its colour and shows the dot instead.
    EXPECT_EQ(header->isTinted(), false) << name;
    EXPECT_EQ(header->labelOpacity(), c.opacity) << name;
    EXPECT_EQ(header->dot()->isVisibleTo(header->row()), c.dot) << name;
    // This flag follows Alt alone: it is true in the disabled cases too, where nothing is
    // highlighted.
    EXPECT_EQ(isAuditioningOptionKeyPressed(label), c.alt) << name;
    EXPECT_TRUE(isAuditioningInstalled(label));
  }
  // The mark sits on the label and doesn't spread up to the panel around it.
  EXPECT_FALSE(isAuditioningInstalled(&panel));
}

TEST_F(LabelControlTest, APressShowsTheDefaultUntilTheRelease) {
  value.set(7);
  writes.clear();
  labelAltKey(panel, true);
  labelMouse(*label, QEvent::MouseButtonPress);
  EXPECT_EQ(writes, std::vector<int>{0}) << "the default at mouse-down, before any movement";
  EXPECT_TRUE(labelControl->isActive());
  EXPECT_TRUE(isAuditioning());
  // The value is now 0, its default, so the label looks like an unmodified one under Alt.
  EXPECT_EQ(labelControl->labelOpacity(), 0.5);
  // Still live at the default: its own press keeps the gesture.
  EXPECT_TRUE(labelControl->isPressUnmasked());
  // Moves during the press must not write again.
  labelMouse(*label, QEvent::MouseMove);
  labelMouse(*label, QEvent::MouseMove);
  EXPECT_EQ(writes, std::vector<int>{0});
  labelMouse(*label, QEvent::MouseButtonRelease);
  EXPECT_EQ(writes, (std::vector<int>{0, 7}));
  EXPECT_FALSE(labelControl->isActive());
  EXPECT_FALSE(isAuditioning());
  // Alt is still down and the value is 7 again, so the label goes back to its modified look: full
  // opacity and tint.
  EXPECT_EQ(labelControl->labelOpacity(), 1.0);
  EXPECT_TRUE(labelControl->isTinted());
}

TEST_F(LabelControlTest, NothingHappensWithoutAltOnADefaultValueOrWhenDisabled) {
  struct Case {
    bool alt;
    int start;
    // Each case takes away one condition of the gesture and keeps the other two: Alt, a value off
    // the default, an enabled panel.
    bool enabled;
  } cases[] = {{false, 7, true}, {true, 0, true}, {true, 7, false}};
  for (const auto& c : cases) {
    value.set(c.start);
    panel.setEnabled(c.enabled);
    labelAltKey(panel, c.alt);
    // After the setup, because value.set() is recorded as well.
    writes.clear();
    // The modifiers must agree with the case, since a press that carries Alt counts as Alt held
    // even without a key event.
    labelMouse(*label, QEvent::MouseButtonPress, c.alt ? Qt::AltModifier : Qt::NoModifier);
    labelMouse(*label, QEvent::MouseButtonRelease, c.alt ? Qt::AltModifier : Qt::NoModifier);
    EXPECT_TRUE(writes.empty()) << c.alt << c.start << c.enabled;
    EXPECT_FALSE(isAuditioning());
  }
}

// Whatever ends a press early has to write the value back, or the control would be left at its
// default. In every case the writes run 0, then 7.
TEST_F(LabelControlTest, APressCutOffEndsAsAReleaseDoes) {
  struct Cut {
    const char* name;
    std::function<void(LabelControlTest&)> cut;
  } cuts[] = {
      {"Alt released first", [](LabelControlTest& t) { labelAltKey(t.panel, false); }},
      {"label hidden", [](LabelControlTest& t) { t.label->hide(); }},
      {"disabled", [](LabelControlTest& t) { t.panel.setEnabled(false); }},
      {"window deactivated",
       [](LabelControlTest& t) {
         QEvent deactivate(QEvent::WindowDeactivate);
         QApplication::sendEvent(t.label, &deactivate);
       }},
  };
  for (const auto& c : cuts) {
    // Undoes the previous round's cut: the label may be hidden, the panel disabled or Alt up.
    label->show();
    panel.setEnabled(true);
    value.set(7);
    labelAltKey(panel, true);
    writes.clear();
    labelMouse(*label, QEvent::MouseButtonPress);
    // Without a live press the cut would have nothing to end and the checks below would say
    // nothing.
    ASSERT_TRUE(labelControl->isActive()) << c.name;
    c.cut(*this);
    EXPECT_EQ(writes, (std::vector<int>{0, 7})) << c.name;
    EXPECT_FALSE(labelControl->isActive()) << c.name;
    EXPECT_FALSE(isAuditioning()) << c.name;
    // The release that follows changes nothing more.
    labelMouse(*label, QEvent::MouseButtonRelease);
    // Still two entries: the value must not be restored twice.
    EXPECT_EQ(writes.size(), 2u) << c.name;
  }
}

TEST_F(LabelControlTest, LeavingTheApplicationForgetsAlt) {
  // Alt-Tab: the window manager takes the Tab and the Alt release reaches
  // another application; labels must not stay highlighted meanwhile.
  value.set(7);
  labelAltKey(panel, true);
  labelMouse(*label, QEvent::MouseButtonPress);
  ASSERT_TRUE(labelControl->isActive());
  // Drops the 0 written by the press, so the 7 left in writes is the restore alone.
  writes.clear();
  QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
  QApplication::sendEvent(QApplication::instance(), &inactive);
  EXPECT_FALSE(OptionKeyObserver::shared().isPressed());
  EXPECT_FALSE(labelControl->isTinted());
  EXPECT_FALSE(header->dot()->isVisibleTo(header->row()));
  EXPECT_FALSE(isAuditioningOptionKeyPressed(label));
  EXPECT_EQ(writes, std::vector<int>{7}) << "the press is cut off";
  EXPECT_FALSE(isAuditioning());
  QApplicationStateChangeEvent active(Qt::ApplicationActive);
  QApplication::sendEvent(QApplication::instance(), &active);
  // Coming back doesn't bring Alt back; it counts as held again only after a new event says so.
  EXPECT_FALSE(OptionKeyObserver::shared().isPressed());
}

TEST_F(LabelControlTest, ALabelDestroyedDuringAPressWritesTheValueBack) {
  value.set(7);
  labelAltKey(panel, true);
  labelMouse(*title, QEvent::MouseButtonPress);
  ASSERT_TRUE(header->isActive());
  writes.clear();
  // Destroys the title in the middle of its press. From here the test reads only writes and the
  // tracker, not header.
  delete header->row();
  EXPECT_EQ(writes, std::vector<int>{7});
  EXPECT_FALSE(isAuditioning());
}

TEST_F(LabelControlTest, APressCarryingAltAuditionsWithoutAKeyEventBefore) {
  value.set(7);
  writes.clear();
  ASSERT_FALSE(OptionKeyObserver::shared().isPressed());
  // The key press may have gone elsewhere, so the modifier on the mouse event has to be enough by
  // itself.
  labelMouse(*label, QEvent::MouseButtonPress, Qt::AltModifier);
  EXPECT_EQ(writes, std::vector<int>{0});
  EXPECT_TRUE(OptionKeyObserver::shared().isPressed()) << "the observer takes it too";
  labelMouse(*label, QEvent::MouseButtonRelease);
  EXPECT_EQ(writes, (std::vector<int>{0, 7}));
}

TEST_F(LabelControlTest, ALabelShownWhileAltIsHeldHighlightsAtOnce) {
  value.set(7);
  labelAltKey(panel, true);
  QLabel late("Contrast");
  late.hide();
  // Made after the Alt press, and no key event follows, so the tint can only come from the Alt
  // state already known.
  auto* control = new LabelControlModifier<int>(&late, ControlBinding<int>::observable(value), 0);
  late.show();
  EXPECT_TRUE(control->isTinted());
}

TEST_F(LabelControlTest, WhileLiveThePressIsTheLabelsAlone) {
  // A label with a child that takes presses of its own.
  // Counted where the child handles them, behind every filter.
  struct Inner : QLabel {
    int* count;
    explicit Inner(int* c) : QLabel("Saturation"), count(c) {}
    void mousePressEvent(QMouseEvent* e) override {
      ++*count;
      QLabel::mousePressEvent(e);
    }
  };
  QWidget composite;
  auto* layout = new QVBoxLayout(&composite);
  int innerPresses = 0;
  auto* inner = new Inner(&innerPresses);
  layout->addWidget(inner);
  // The modifier sits on the container while the presses below go to the child, so it must take
  // them before the child handles them.
  auto* control = new LabelControlModifier<int>(&composite, ControlBinding<int>::observable(value), 0);
  composite.show();
  value.set(7);
  labelMouse(*inner, QEvent::MouseButtonPress, Qt::NoModifier);
  labelMouse(*inner, QEvent::MouseButtonRelease, Qt::NoModifier);
  // The value is already off its default here, so Alt is the only condition missing.
  EXPECT_EQ(innerPresses, 1) << "without Alt the child's gestures work";
  labelAltKey(composite, true);
  labelMouse(*inner, QEvent::MouseButtonPress);
  EXPECT_TRUE(control->isActive());
  EXPECT_EQ(innerPresses, 1) << "with Alt the press is the label's alone";
  labelMouse(*inner, QEvent::MouseButtonRelease);
  // The release also went to the child, yet it ended the container's press and put the 7 back.
  EXPECT_EQ(value.get(), 7);
  EXPECT_FALSE(control->isActive());
}

TEST_F(LabelControlTest, DrawsTheTintAndTheDot) {
  value.set(7);
  labelAltKey(panel, true);
  panel.resize(160, 60);
  const QImage image = testing::grab(panel);
  if (auto grabs = testing::testGrabsDirectory())
    image.save(QString::fromStdString((*grabs / "label-control.png").string()));
  // Some pixel of the label is the tint; the dot is right of the title.
  bool tinted = false;
  // The label's geometry is relative to the panel, and so are the pixels of the grab.
  const QRect labelRect = label->geometry();
  for (int y = labelRect.top(); y <= labelRect.bottom(); ++y)
    for (int x = labelRect.left(); x <= labelRect.right(); ++x)
      tinted = tinted || testing::near(image.pixel(x, y), tint(), 40);
  // One matching pixel is enough, and with a tolerance of 40 per channel, since the smoothed edges
  // of thin letters blend the tint with what lies behind.
  EXPECT_TRUE(tinted);
  const QRect dot = header->dot()->geometry();
  // QRect::right() is left + width - 1, hence the + 1: a title at 0 with width 50 has right() 49
  // and its edge at 50, so the dot begins at 55.
  EXPECT_EQ(dot.left() - (title->geometry().right() + 1), 5);
  // The dot's geometry is relative to the row, so the row's position is added to get panel
  // coordinates.
  EXPECT_GT(qAlpha(image.pixel(dot.translated(header->row()->pos()).center())), 200);
}

// The Alt key's observer belongs to the application; one made after the
// first was destroyed gets an observer of its own that hears its keys, and
// nothing reaches back into what went with the first (what it freed is
// taken and overwritten before the second is made).
TEST(OptionKeyObserverLive, HearsAnApplicationMadeAfterTheFirstWasDestroyed) {
  // This style runs the test binary anew for the child, instead of going on in a fork of a process
  // that already has an application and perhaps threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto twoApplications = [] {
    int argc = 1;
    char name[] = "OptionKey";
    char* argv[] = {name, nullptr};
    const auto alt = [](QCoreApplication& application, bool down) {
      OptionKeyObserver::shared();  // made as the first control appears
      QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt,
                      down ? Qt::AltModifier : Qt::NoModifier);
      // Sent to the application object, as there are no widgets here.
      QCoreApplication::sendEvent(&application, &event);
      return OptionKeyObserver::shared().isPressed();
    };
    bool heardFirst = false;
    {
      // Qt allows one application object at a time, so this block must end before the second is
      // made. Alt is still down when it does.
      QCoreApplication application(argc, argv);
      heardFirst = alt(application, true);
    }
    testing::overwriteFreedMemory();
    QCoreApplication application(argc, argv);
    // The first application went with Alt held; the new observer must not start with that state.
    const bool freshUp = !OptionKeyObserver::shared().isPressed();
    const bool down = alt(application, true);
    const bool up = !alt(application, false);
    // A failed EXPECT in the child wouldn't reach the parent, so the result travels as the exit
    // code: 0 only if all four hold. std::exit leaves without destroying the local application.
    std::exit(heardFirst && freshUp && down && up ? 0 : 1);
  };
  EXPECT_EXIT(twoApplications(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pelora
