// The canvas colour picker offscreen: its swatch and menu, the one action a
// choice sends, the label's colours and the two modifiers.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <memory>

#include "Dependencies/BuiltinDependencies.h"
#include "DisplayControlsFeatureViews/CanvasColorPicker.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using F = CanvasColorPickerFeature;

// Returns the one QApplication of the process, creating it on first use, because Qt allows a
// single instance and widgets need it before they are built. An instance made elsewhere is reused.
QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // QApplication goes on referring to argc and argv after construction, so these are static rather
  // than plain locals.
  static int argc = 1;
  static char name[] = "DisplayControlsFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // The platform plugin is chosen in the constructor, so this has to come first; a value already
  // in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Held by a pointer that is not deleted, so its destructor does not run among the statics at
  // exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Logs each action, then hands it to F's own reducer, so the state changes as usual. The log sits
// behind a shared pointer because reduce is const and the store has its own reducer: the test and
// the store still see one vector.
struct Recording {
  using State = F::State;
  using Action = F::Action;
  std::shared_ptr<std::vector<Action>> log = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    log->push_back(action);
    return F{}.reduce(state, action);
  }
};

QStringList checked(QMenu* menu) {
  QStringList result;
  for (QAction* action : menu->actions())
    if (action->isChecked()) result << action->text();
  return result;
}

TEST(CanvasColorPickerView, AChoiceSendsOneActionAndTheLabelFollowsTheState) {
  application();
  Shared<CanvasColor> window(CanvasColor::black);
  auto log = std::make_shared<std::vector<F::Action>>();
  Store<Recording> store(F::State(window, Shared<CanvasColor>(CanvasColor::middleGray)), Recording{log});
  CanvasColorPickerView view(store.view());
  view.show();
  CanvasColorPicker* picker = view.picker();
  EXPECT_EQ(picker->toolTip(), "Surround Color");
  EXPECT_EQ(picker->height(), 24);
  EXPECT_EQ(picker->radius(), 3);
  EXPECT_EQ(picker->inset(), 4);

  QMenu* menu = picker->module()->menu();
  QStringList names;
  for (QAction* action : menu->actions()) names << action->text();
  EXPECT_EQ(names, (QStringList{"Black", "Dark Gray", "Middle Gray", "White"}));
  // The tick comes from the first shared value, black, not from the middle gray passed second.
  EXPECT_EQ(checked(menu), QStringList{"Black"});
  menu->actions().at(3)->trigger();
  // Asserted rather than expected, because front() on an empty log would be undefined.
  ASSERT_EQ(log->size(), 1u);
  EXPECT_EQ(log->front(), F::Action(F::currentColorChanged{CanvasColor::white}));
  // The choice is written through the shared value, so the test's own handle sees it.
  EXPECT_EQ(window.get(), CanvasColor::white);
  EXPECT_EQ(picker->selection(), CanvasColor::white);
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    view.grab().save(QString::fromStdString((*grabs / "pelora-canvas-color-picker.png").string()));

  // A colour not offered: nothing checked, the label still shows it.
  store.send(F::binding{BindingAction<F::State>::set(&F::State::options, std::vector<CanvasColor>{CanvasColor::black})});
  // The menu is fetched again instead of using the earlier pointer, so the check does not depend
  // on the picker keeping the same menu.
  EXPECT_TRUE(checked(picker->module()->menu()).isEmpty());
  EXPECT_EQ(picker->selection(), CanvasColor::white);
  store.send(F::binding{BindingAction<F::State>::set(&F::State::options, std::vector<CanvasColor>{})});
  EXPECT_TRUE(picker->module()->menu()->actions().isEmpty());
}

TEST(CanvasColorPicker, OnlyWhiteSwatchesAreDimmed) {
  for (CanvasColor color : kAllCanvasColors)
    EXPECT_EQ(CanvasColorPicker::swatchOpacity(color), color == CanvasColor::white ? 0.8 : 1.0) << enumText(color);
}

TEST(ModuleHalf, TheLabelColourFollowsHoverAndActivity) {
  application();
  ModuleHalf active(true, true, {}, {}, new QLabel("a"));
  ModuleHalf inactive(false, false, {}, {}, new QLabel("b"));
  EXPECT_EQ(active.labelColour(), QColor(Color::gray90()));
  EXPECT_EQ(inactive.labelColour(), QColor(Color::gray55()));
  EXPECT_EQ(active.focusPolicy(), Qt::NoFocus);
  QEvent enter(QEvent::Enter);
  // sendEvent delivers before it returns, so the colour can be read at once without an event loop.
  // Hover outranks inactivity: gray55 becomes gray100.
  QApplication::sendEvent(&inactive, &enter);
  EXPECT_EQ(inactive.labelColour(), QColor(Color::gray100()));
}

TEST(CanvasColorModifiers, OnlyWhiteGivesTheLightScheme) {
  application();
  Shared<CanvasColor> window(CanvasColor::black);
  Store<F> store(F::State(window, Shared<CanvasColor>(CanvasColor::white)));
  QWidget content;
  new CanvasColorSchemeViewModifier(store.view(), &content);
  new CanvasColorViewModifier(store.view(), &content);
  for (CanvasColor color : kAllCanvasColors) {
    SCOPED_TRACE(enumText(color));
    store.send(F::currentColorChanged{color});
    const StyleEnvironment env = styleEnvironment(&content);
    EXPECT_EQ(env.canvasColor, color);
    EXPECT_EQ(env.colorScheme, color == CanvasColor::white ? ColorScheme::light : ColorScheme::dark)
        << "whatever the threshold holds";
    // The casts repeat the rounding to float that fromRgbF works with, so the colours can be
    // compared exactly.
    EXPECT_EQ(content.palette().color(QPalette::Window), QColor::fromRgbF(float(grayLevel(color)),
                                                                          float(grayLevel(color)),
                                                                          float(grayLevel(color))));
  }
}

}  // namespace
}  // namespace pelora
