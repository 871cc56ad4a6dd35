/*
 * Tests the 2499 formation's editor, whose state works on a shared EditFormations that also holds
 * the lookup-table formation. Slider moves and resets go through a TestStore and must change the
 * 2499 part while leaving the other as it was. The view test then checks sections, default
 * numbers, colours and spacing, commits numbers through the fields, and finally switches the
 * formation and the layer above it off and on. Unlike in the effect editors, the formation's own
 * switch counts as a modification here.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <functional>

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Editors/Formation2499EditorView.h"
#include "FeatureStoreTesting/TestStore.h"
#include "EditorTestSupport.h"

namespace pelora {
namespace {

using testing::drainMainQueue;
using testing::Fixture;
using Formation2499Editor = Formation2499EditorFeature;
using Using2499 = FormationUsing2499;

// Builds a slider move from the editor's case type alone, by taking the first alternative of that
// case's action variant. move<Formation2499Editor::density>(1.25) therefore becomes the density
// case holding a move to 1.25. Putting another alternative first in the slider's action would
// change what this sends, or stop it compiling.
template <class Case>
Formation2499Editor::Action move(double value) {
  // A slider action's first case is the move.
  using Move = std::variant_alternative_t<0, decltype(Case::action)>;
  return Formation2499Editor::Action(Case{Move{value}});
}

// One slider: the action sent, the single amount it should write, and the range its state should
// report. The write function gets only the 2499 part, so no row can expect a change in the
// lookup-table formation.
struct Child {
  const char* name;
  Formation2499Editor::Action move;
  std::function<void(Using2499&)> write;
  std::function<ClosedRange(const Formation2499Editor::State&)> range;
  ClosedRange expected;
};

TEST(Formation2499Editor, EachSliderWritesOnlyItsOwnAmountInsideTheFormation) {
  // Several action names differ from the fields they write: the desaturation cases write
  // attenuation, the base hues write base and the specular hues write highlights. The amounts
  // differ from the defaults shown by the view test, such as 0.5 against 0.96 for desaturation
  // green, so a move that did nothing would fail.
  const std::vector<Child> children{
      {"saturation", move<Formation2499Editor::saturation>(1.5), [](Using2499& u) { u.saturation.value.amount = 1.5; },
       [](const Formation2499Editor::State& s) { return s.saturation.range; }, {0, 2}},
      {"desaturationRed", move<Formation2499Editor::desaturationRed>(0.5), [](Using2499& u) { u.attenuation.red.value.amount = 0.5; },
       [](const Formation2499Editor::State& s) { return s.desaturationRed.range; }, {0, 1}},
      {"desaturationGreen", move<Formation2499Editor::desaturationGreen>(0.5), [](Using2499& u) { u.attenuation.green.value.amount = 0.5; },
       [](const Formation2499Editor::State& s) { return s.desaturationGreen.range; }, {0, 1}},
      {"desaturationBlue", move<Formation2499Editor::desaturationBlue>(0.5), [](Using2499& u) { u.attenuation.blue.value.amount = 0.5; },
       [](const Formation2499Editor::State& s) { return s.desaturationBlue.range; }, {0, 1}},
      {"density", move<Formation2499Editor::density>(1.25), [](Using2499& u) { u.density.value.amount = 1.25; },
       [](const Formation2499Editor::State& s) { return s.density.range; }, {0, 1.5}},
      {"baseHueRed", move<Formation2499Editor::baseHueRed>(-0.4), [](Using2499& u) { u.base.red.value.amount = -0.4; },
       [](const Formation2499Editor::State& s) { return s.baseHueRed.range; }, {-0.5, 0.5}},
      {"baseHueGreen", move<Formation2499Editor::baseHueGreen>(-0.4), [](Using2499& u) { u.base.green.value.amount = -0.4; },
       [](const Formation2499Editor::State& s) { return s.baseHueGreen.range; }, {-0.5, 0.5}},
      {"baseHueBlue", move<Formation2499Editor::baseHueBlue>(-0.4), [](Using2499& u) { u.base.blue.value.amount = -0.4; },
       [](const Formation2499Editor::State& s) { return s.baseHueBlue.range; }, {-0.5, 0.5}},
      {"specularHueRed", move<Formation2499Editor::specularHueRed>(0.4), [](Using2499& u) { u.highlights.red.value.amount = 0.4; },
       [](const Formation2499Editor::State& s) { return s.specularHueRed.range; }, {-0.5, 0.5}},
      {"specularHueGreen", move<Formation2499Editor::specularHueGreen>(0.4), [](Using2499& u) { u.highlights.green.value.amount = 0.4; },
       [](const Formation2499Editor::State& s) { return s.specularHueGreen.range; }, {-0.5, 0.5}},
      {"specularHueBlue", move<Formation2499Editor::specularHueBlue>(0.4), [](Using2499& u) { u.highlights.blue.value.amount = 0.4; },
       [](const Formation2499Editor::State& s) { return s.specularHueBlue.range; }, {-0.5, 0.5}},
  };
  for (const Child& child : children) {
    SCOPED_TRACE(child.name);
    // The lookup-table formation holds a change of its own, which no slider touches.
    EditFormations start = EditFormations::defaultValue();
    // Set before the state is built, so it is part of the starting point. A move that replaced the
    // whole EditFormations with defaults plus one amount would lose it and fail.
    start.usingLUT.inputGamutMapping.value.isOn = false;
    Shared<EditFormations> formations(start);
    TestStore<Formation2499Editor> store(Formation2499Editor::State(formations, true));
    EXPECT_EQ(child.range(store.state()), child.expected);
    // The expected change is made in place under the lock, on top of the starting value, which
    // keeps the lookup-table change in the expectation.
    store.send(child.move, [&](auto&) { formations.withLock([&](EditFormations& f) { child.write(f.using2499); }); });
  }
}

// Goes through five switches that have no row of their own in the editor. Each must make the
// editor count as modified, or the user would have a changed formation that looks untouched.
TEST(Formation2499Editor, FlagsNoRowShowsCountAndResetRestoresThemAndSwitchesTheFormationOn) {
  const std::vector<std::pair<const char*, std::function<void(EditFormations&)>>> changes{
      {"the transform's switch", [](EditFormations& f) { f.using2499.drt2499.value.isOn = false; }},
      {"the desaturation group's switch", [](EditFormations& f) { f.using2499.attenuation.isEnabled = false; }},
      {"the hue group's switch", [](EditFormations& f) { f.using2499.base.isEnabled = false; }},
      {"the specular group's switch", [](EditFormations& f) { f.using2499.highlights.isEnabled = false; }},
      {"the formation's switch", [](EditFormations& f) { f.isEnabled = false; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    EditFormations start = EditFormations::defaultValue();
    // A change outside this editor's formation, present from the start. It must survive the reset,
    // and it must not count as a modification of this editor.
    start.usingLUT.outputColorSpace.value.selection = FormationUsingLUT::OutputColorSpaceOption::bt1886;
    // A copy, so start stays available as the exact result expected after the reset.
    EditFormations changed = start;
    change(changed);
    Shared<EditFormations> formations(changed);
    TestStore<Formation2499Editor> store(Formation2499Editor::State(formations, true));
    EXPECT_TRUE(store.state().isModified());
    // The target is start and not the defaults: the 2499 settings and the formation's switch go
    // back, while the bt1886 selection stays.
    store.send(Formation2499Editor::resetButtonTapped{}, [&](auto&) { formations.set(start); });
    // False although the lookup-table formation still differs from its defaults, so the comparison
    // covers only what this editor edits.
    EXPECT_FALSE(store.state().isModified());
    EXPECT_TRUE(store.state().isEnabled());
  }
}

TEST(Formation2499EditorView, ThreeSectionsWithTheModelsDefaultsAndChannelColours) {
  // Stands for a flag above the formation. It is kept as a Shared so the end of the test can
  // switch it while the view is showing.
  Shared<bool> layer(true);
  Shared<EditFormations> formations;
  Fixture<Formation2499Editor> f(Formation2499Editor::State(formations, EnabledContext(layer)));
  auto* view = f.show(new Formation2499EditorView(f.store->view()));
  const auto groups = testing::stacked(view->stack());
  // Fatal, because expected has exactly three entries and is indexed by group below.
  ASSERT_EQ(groups.size(), 3u);
  struct Expected {
    std::string header;
    std::vector<std::string> labels;
    std::vector<std::string> shown;
    bool isInline;
  };
  // Top to bottom, one entry per section. An empty header means the section has no label, and
  // isInline decides both the row style and whether channel colours are expected.
  const Expected expected[] = {
      {"",
       {"Base Saturation", "Desaturate Red", "Desaturate Green", "Desaturate Blue", "Density of Highest Saturation"},
       {"1.00", "1.00", "0.96", "1.00", "1.00"},
       false},
      {"HUE SHIFT", {"R", "G", "B"}, {"0.05", "0.05", "0.23"}, true},
      {"SPECULAR HUE SHIFT", {"R", "G", "B"}, {"0.00", "0.30", "-0.02"}, true},
  };
  const SliderColorScheme channels[] = {EditorControls::redGradientColors(), EditorControls::greenGradientColors(),
                                        EditorControls::blueGradientColors()};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(i);
    auto* box = dynamic_cast<ControlsGroupBox*>(groups[i]);
    ASSERT_TRUE(box);
    // The first section has no label widget, so the null case is mapped to the empty header in the
    // table.
    const auto* header = box->label() ? dynamic_cast<QLabel*>(box->label()) : nullptr;
    EXPECT_EQ(header ? header->text().toStdString() : "", expected[i].header);
    EXPECT_EQ(testing::rowLabels(*box), expected[i].labels);
    const auto rows = testing::sliderRows(*box);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      EXPECT_EQ(testing::shownNumber(rows[r]), expected[i].shown[r]) << r;
      EXPECT_EQ(rows[r]->style().isInline(), expected[i].isInline) << r;
      const auto scheme = styleEnvironment(rows[r]).value<SliderColorSchemeEnvironmentKey>();
      // In the two hue sections the row index is also the channel index: 0 red, 1 green, 2 blue.
      // The first section's rows must keep the default scheme.
      EXPECT_EQ(scheme, expected[i].isInline ? channels[r] : SliderColorScheme::defaultScheme()) << r;
    }
    if (i > 0) {
      // QRect::bottom() is the last row of pixels inside the box, hence the extra 1. A box at y 0
      // with height 100 has bottom 99; if the next starts at 110, the gap is 110 - 99 - 1 = 10.
      EXPECT_EQ(groups[i]->y() - groups[i - 1]->geometry().bottom() - 1, ToolsStack::spacing);
    }
  }
  f.save("formation-2499-editor.png");

  // Typed numbers stop at the model's range ends.
  const auto rows = testing::sliderRows(*view);
  // Rows are now counted over the whole view. The first section has five, so index 4 is the
  // density and index 5 is red of the hue shift. Both typed numbers lie outside their ranges: 3
  // against an upper end of 1.5, and -3 against a lower end of -0.5.
  testing::plainInput(rows[4])->commit(3);
  testing::plainInput(rows[5])->commit(-3);
  // Read from the shared model, not from the field, so this proves what was stored. No drain is
  // needed for it.
  EXPECT_EQ(formations.get().using2499.density.value.amount, 1.5);
  EXPECT_EQ(formations.get().using2499.base.red.value.amount, -0.5);

  // The formation off, or the layer off: everything disabled.
  for (const auto& off : std::vector<std::function<void(bool)>>{
           [&](bool on) { formations.withLock([&](EditFormations& e) { e.isEnabled = on; }); },
           [&](bool on) { layer.set(on); }}) {
    // Each pass switches off one of the two flags while the other stays on, so either one alone
    // must disable the stack.
    off(false);
    drainMainQueue();
    EXPECT_FALSE(view->stack()->isEnabled());
    // Restores the flag, which checks the way back and leaves both on for the next pass.
    off(true);
    drainMainQueue();
    EXPECT_TRUE(view->stack()->isEnabled());
  }
}

}  // namespace
}  // namespace pelora
