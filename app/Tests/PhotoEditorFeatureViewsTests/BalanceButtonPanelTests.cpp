/*
 * Exercises the grid of paired up and down balance keys on a laid-out panel with no store behind
 * it. Values and a context go in through the constructor or setContent, and the tests read back
 * labels, help, colours and lit states. In the other direction, clicks and resets come out through
 * two callbacks that a recorder turns into lists. The fixture holds both that recorder and the
 * keyboard model the key labels follow, so a panel must be gone before its fixture is. The key map
 * is tested alone, without a widget.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLocale>
#include <QTest>

#include "AppCommand/KeyboardLayoutModel.h"
#include "PanelTesting.h"
#include "PhotoEditorFeature/BalanceKeyMap.h"
#include "PhotoEditorFeatureViews/BalanceButtonPanel.h"
#include "PhotoEditorFeatureViews/Chiclets.h"
#include "EditorControls/Labels.h"

namespace pelora {
namespace {

using testing::application;
using testing::drawn;

// Keeps steps and resets in two separate lists, in order of arrival, so a test can show that a
// gesture of one kind did not also count as the other.
struct Calls {
  std::vector<std::pair<BalanceID, BalanceDirection>> steps;
  std::vector<BalanceID> resets;
  // The lambdas capture this object's address. It must stay where it is, neither copied nor moved,
  // for as long as a panel made with them lives.
  BalanceButtonPanel::Callbacks callbacks() {
    return {[this](BalanceID id, BalanceDirection d) { steps.emplace_back(id, d); },
            [this](BalanceID id) { resets.push_back(id); }};
  }
};

class BalancePanel : public ::testing::Test {
 protected:
  // Qt cannot construct a widget without an application object, so this comes before any test body
  // makes a panel.
  BalancePanel() { application(); }
  std::unique_ptr<BalanceButtonPanel> make(const BalanceValues& values, const BalanceContext& context) {
    auto panel = std::make_unique<BalanceButtonPanel>(values, context, BalanceConfigs(), calls.callbacks(), keyboard);
    testing::layOut(*panel);
    return panel;
  }
  // Gets the text of one read-out without a panel: it starts from the context's defaults, replaces
  // the one value, then takes the two steps of shownValue and textFor. The context matters twice,
  // for the defaults and for the format.
  static QString shown(BalanceID id, double value, const BalanceContext& context = BalanceContext::display()) {
    BalanceValues values = BalanceValues::defaultValue(context);
    // There is no default case, so a compiler that checks switches over enums can point here when
    // an id is added.
    switch (id) {
      case BalanceID::contrast: values.contrast.value = value; break;
      case BalanceID::exposure: values.exposure.value = value; break;
      case BalanceID::highlights: values.highlights.value = value; break;
      case BalanceID::saturation: values.saturation.value = value; break;
      case BalanceID::shadows: values.shadows.value = value; break;
      case BalanceID::temperature: values.temperature.value = value; break;
      case BalanceID::tint: values.tint.value = value; break;
    }
    return BalanceValueView::textFor(id, context, BalanceButtonPair::shownValue(id, values, context));
  }

  // Panels follow this object after they are made: a setLayout on it relabels the keys of a panel
  // already on show, without a setContent.
  KeyboardLayoutModel keyboard{KeyboardLayoutClient{}};
  Calls calls;
};

TEST(BalanceKeyMapTest, StepsAndLabelsByKeyPosition) {
  // A key that steps nothing gives an empty result, and so does a code as large as 0xFFFF, so a
  // caller can pass on whatever key code it receives.
  EXPECT_FALSE(BalanceKeyMap::step(6));
  EXPECT_FALSE(BalanceKeyMap::step(0xFFFF));
  EXPECT_EQ(BalanceKeyMap::step(38), (BalanceKeyMap::Step{BalanceID::saturation, BalanceDirection::down}));
  EXPECT_EQ(BalanceKeyMap::step(17), (BalanceKeyMap::Step{BalanceID::shadows, BalanceDirection::up}));
  // With no entry for a key position, the label falls back to a built-in letter, here Q and H.
  const KeyboardLayout empty;
  EXPECT_EQ(BalanceKeyMap::keyLabel(BalanceID::exposure, BalanceDirection::up, empty), "Q");
  EXPECT_EQ(BalanceKeyMap::keyLabel(BalanceID::highlights, BalanceDirection::down, empty), "H");
  // Position 12 is the key that raises exposure. The layout's letter replaces the built-in Q and
  // is put in upper case, so "a" reads "A".
  EXPECT_EQ(BalanceKeyMap::keyLabel(BalanceID::exposure, BalanceDirection::up, KeyboardLayout{{{12, "a"}}, {}}), "A");
  // The letter ß becomes "SS" in full Unicode upper case; the label must keep the single letter
  // the key carries.
  EXPECT_EQ(BalanceKeyMap::keyLabel(BalanceID::exposure, BalanceDirection::up, KeyboardLayout{{{12, "\xc3\x9f"}}, {}}),
            "\xc3\x9f");
}

TEST_F(BalancePanel, KeysCarryTheLayoutsLabelsAndHelp) {
  auto panel = make(BalanceValues::defaultValue(BalanceContext::display()), BalanceContext::display());
  std::vector<std::string> ups, downs;
  // Both lists are gathered in the panel's own order, so the expectations below pin the order of
  // the pairs as well as their letters.
  for (BalanceID id : BalanceButtonPanel::order) {
    ups.push_back(panel->pair(id)->upButton()->text().toStdString());
    downs.push_back(panel->pair(id)->downButton()->text().toStdString());
  }
  EXPECT_EQ(ups, (std::vector<std::string>{"Q", "W", "E", "R", "T", "Y", "U"}));
  EXPECT_EQ(downs, (std::vector<std::string>{"A", "S", "D", "F", "G", "H", "J"}));
  EXPECT_EQ(panel->pair(BalanceID::temperature)->upButton()->toolTip(), "Warmer W");
  EXPECT_EQ(panel->pair(BalanceID::temperature)->downButton()->toolTip(), "Cooler S");
  EXPECT_EQ(panel->pair(BalanceID::saturation)->nameLabel()->text(), "Sat");
  EXPECT_EQ(panel->pair(BalanceID::shadows)->resetAction()->text(), "Reset Shadows");

  // A new input source relabels the keys, nothing else.
  keyboard.setLayout(KeyboardLayout{{{12, "a"}, {0, "q"}, {13, "\xc3\x9f"}}, {}});
  EXPECT_EQ(panel->pair(BalanceID::exposure)->upButton()->text(), "A");
  EXPECT_EQ(panel->pair(BalanceID::exposure)->downButton()->text(), "Q");
  EXPECT_EQ(panel->pair(BalanceID::temperature)->upButton()->text(), QString::fromUtf8("\u00df"));
  // The new layout has entries for positions 12, 0 and 13 alone, so tint's up key keeps its
  // built-in E while its neighbours change.
  EXPECT_EQ(panel->pair(BalanceID::tint)->upButton()->text(), "E");
  EXPECT_EQ(panel->pair(BalanceID::exposure)->upButton()->toolTip(), "Increase Exposure A");
  EXPECT_TRUE(calls.steps.empty());
}

TEST_F(BalancePanel, ReadOutsShowTheStoredValueOrKelvin) {
  struct Case {
    BalanceID id;
    double value;
    BalanceContext context;
    QString text;
  };
  // The context picks the format. Temperature 0.1 reads 0.10 in the display context, but in a RAW
  // one it is kelvin in thousands: 5200 gives 5.2K, and 12400 gives 12K with the decimal dropped.
  // Tint 12 reads 12.0 there, with one decimal. The minus sign is taken from the locale, as it
  // need not be the ASCII hyphen.
  const Case cases[] = {
      {BalanceID::contrast, 1.0, BalanceContext::display(), "1.00"},
      {BalanceID::shadows, -0.09, BalanceContext::display(), QLocale().negativeSign() + "0.09"},
      {BalanceID::shadows, 0.06, BalanceContext::display(), "0.06"},
      {BalanceID::exposure, 0.333, BalanceContext::display(), "0.33"},
      {BalanceID::saturation, 2.0, BalanceContext::display(), "2.00"},
      {BalanceID::highlights, 0.25, BalanceContext::display(), "0.25"},
      {BalanceID::temperature, 0.1, BalanceContext::display(), "0.10"},
      {BalanceID::temperature, 5200, BalanceContext::ciRAW(5000, 0), "5.2K"},
      {BalanceID::temperature, 12400, BalanceContext::libRAW(5000, 0), "12K"},
      {BalanceID::tint, 12, BalanceContext::libRAW(5000, 0), "12.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.id, c.value, c.context), c.text) << c.text.toStdString();
  auto panel = make(BalanceValues::defaultValue(BalanceContext::ciRAW(5500, 4)), BalanceContext::ciRAW(5500, 4));
  EXPECT_TRUE(panel->pair(BalanceID::temperature)->valueView()->isKelvin());
  EXPECT_FALSE(panel->pair(BalanceID::exposure)->valueView()->isKelvin());
  // The same panel goes from a RAW photo to a display one. The kelvin form must be decided anew
  // with the content, or 0 would keep the format of the photo before.
  panel->setContent(BalanceValues::defaultValue(BalanceContext::display()), BalanceContext::display(), {});
  EXPECT_FALSE(panel->pair(BalanceID::temperature)->valueView()->isKelvin());
  EXPECT_EQ(panel->pair(BalanceID::temperature)->valueView()->text(), "0.00");
}

// One value reads the same in the grid's panel as in the develop panel's
// rows: an unedited photo's contrast and saturation read their defaults
// (contrast 1.00) as the rows do, and the edit row of the develop rows'
// test (BalanceSliderTests) reads 1.05, 0.00 and 1.00 here as there; the
// help gives each stored number in full where two decimals round it.
TEST_F(BalancePanel, ReadOutsShowWhatTheDevelopRowsShow) {
  const BalanceContext contexts[] = {BalanceContext::display(), BalanceContext::libRAW(5000, 2),
                                     BalanceContext::ciRAW(5500, 4)};
  for (const BalanceContext& context : contexts) {
    const BalanceValues unedited = BalanceValues::defaultValue(context);
    auto panel = make(unedited, context);
    // Temperature and tint stay out of this comparison: in RAW contexts they do not read as plain
    // two-decimal numbers.
    for (BalanceID id : {BalanceID::contrast, BalanceID::saturation, BalanceID::highlights, BalanceID::shadows}) {
      SCOPED_TRACE(enumText(id));
      EXPECT_EQ(panel->pair(id)->valueView()->text(), FloatLabel::shownText(unedited.value(id), 2));
    }
    EXPECT_EQ(panel->pair(BalanceID::contrast)->valueView()->text(), "1.00");
    EXPECT_EQ(panel->pair(BalanceID::shadows)->valueView()->text(), "0.00");
  }
  const BalanceContext context = BalanceContext::display();
  // After the context the values go by position: contrast 1.05, exposure 0.25, one left unset,
  // saturation 1.0 and shadows 0.005, as the cases below confirm.
  const BalanceValues row = BalanceValues::make(true, context, 1.05, 0.25, std::nullopt, 1.0, 0.005);
  auto panel = make(row, context);
  struct Case {
    BalanceID id;
    QString text;
    QString help;
  };
  const QLocale locale;
  // Shadows at 0.005 reads 0.00, the same as an untouched value, so the help is where the
  // difference can be seen. Saturation has help although 1.00 hides nothing, and exposure is
  // expected to have none.
  const Case cases[] = {
      {BalanceID::contrast, "1.05", "Contrast " + locale.toString(1.05)},
      {BalanceID::shadows, "0.00", "Shadows " + locale.toString(0.005)},
      {BalanceID::saturation, "1.00", "Saturation 1"},
      {BalanceID::exposure, "0.25", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(enumText(c.id));
    EXPECT_EQ(panel->pair(c.id)->valueView()->text(), c.text);
    EXPECT_EQ(panel->pair(c.id)->valueView()->toolTip(), c.help);
  }
}

// A side lights by comparing the value with the context's default, not with zero: a temperature of
// 5000 lights nothing here, although it is far above zero.
TEST_F(BalancePanel, OnlyAValueOffItsDefaultLightsItsSide) {
  const BalanceContext context = BalanceContext::libRAW(5000, 2);
  BalanceValues values = BalanceValues::defaultValue(context);
  values.contrast.value += 0.0000005;  // within the tolerance: at the default
  auto panel = make(values, context);
  for (BalanceID id : BalanceButtonPanel::order) {
    BalanceButtonPair* pair = panel->pair(id);
    EXPECT_FALSE(pair->upButton()->isActive());
    EXPECT_FALSE(pair->downButton()->isActive());
    EXPECT_FALSE(pair->nameLabel()->isActive());
    EXPECT_EQ(pair->valueView()->color(), chicletHeaderForeground(false, true));
  }
  values.exposure.value = 0.25;
  // 4800 lies below this context's 5000, so the down key lights, while exposure at 0.25 lies above
  // its default and lights the up key. The name lights for a change in either direction.
  values.temperature.value = 4800;
  panel->setContent(values, context, {});
  drawn(*panel, "balance-stepped");
  EXPECT_TRUE(panel->pair(BalanceID::exposure)->upButton()->isActive());
  EXPECT_FALSE(panel->pair(BalanceID::exposure)->downButton()->isActive());
  EXPECT_TRUE(panel->pair(BalanceID::exposure)->nameLabel()->isActive());
  EXPECT_EQ(panel->pair(BalanceID::exposure)->valueView()->color(), chicletHeaderForeground(true, true));
  EXPECT_TRUE(panel->pair(BalanceID::temperature)->downButton()->isActive());
  EXPECT_FALSE(panel->pair(BalanceID::temperature)->upButton()->isActive());
  EXPECT_FALSE(panel->pair(BalanceID::tint)->nameLabel()->isActive());
  EXPECT_FALSE(panel->pair(BalanceID::contrast)->upButton()->isActive());
}

TEST_F(BalancePanel, PressesStepAndResetsReachTheCallbacks) {
  auto panel = make(BalanceValues::defaultValue(BalanceContext::display()), BalanceContext::display());
  BalanceButtonPair* exposure = panel->pair(BalanceID::exposure);
  QTest::mouseClick(exposure->upButton(), Qt::LeftButton);
  QTest::mouseClick(panel->pair(BalanceID::tint)->downButton(), Qt::LeftButton);
  EXPECT_EQ(calls.steps, (std::vector<std::pair<BalanceID, BalanceDirection>>{
                             {BalanceID::exposure, BalanceDirection::up}, {BalanceID::tint, BalanceDirection::down}}));
  // A reset has two ways in, a double click on the name and the reset action; both must end in the
  // same callback.
  QTest::mouseDClick(panel->pair(BalanceID::contrast)->nameLabel(), Qt::LeftButton);
  panel->pair(BalanceID::saturation)->resetAction()->trigger();
  EXPECT_EQ(calls.resets, (std::vector<BalanceID>{BalanceID::contrast, BalanceID::saturation}));
  // Still the two steps from the clicks above: neither reset was also reported as a step.
  EXPECT_EQ(calls.steps.size(), 2u);
}

// Held down, a key repeats its step (Qt's delay and interval) until it is
// let go.
TEST_F(BalancePanel, AHeldKeyRepeatsUntilReleased) {
  auto panel = make(BalanceValues::defaultValue(BalanceContext::display()), BalanceContext::display());
  BalanceChicletButton* key = panel->pair(BalanceID::highlights)->downButton();
  EXPECT_TRUE(key->autoRepeat());
  // Pressed without a release, so the button stays down; waiting then runs the event loop, which
  // lets the repeat timer fire.
  QTest::mousePress(key, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls.steps.size() >= 3; }, 10000));
  QTest::mouseRelease(key, Qt::LeftButton, {}, QPoint(5, 5));
  // Counted after the release, so that a step the release itself brings is not mistaken for a
  // repeat.
  const std::size_t released = calls.steps.size();
  for (const auto& step : calls.steps)
    EXPECT_EQ(step, (std::pair{BalanceID::highlights, BalanceDirection::down}));
  // Success here means the wait runs out: three repeat intervals pass and no further step arrives.
  EXPECT_FALSE(QTest::qWaitFor([&] { return calls.steps.size() > released; }, 3 * key->autoRepeatInterval()));
}

}  // namespace
}  // namespace pelora
