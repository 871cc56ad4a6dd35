// The tool editors' children (sliders, toggles, pickers) and the formation
// and balance editors, whose values are not a single tool's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorPanelsFeature/Editors/BalanceEditorFeature.h"
#include "EditorPanelsFeature/Editors/Formation2499EditorFeature.h"
#include "EditorPanelsFeature/Editors/FormationLUTEditorFeature.h"
#include "EditorPanelsFeature/Editors/WhiteBalanceEditorFeature.h"
#include "EditorPanelsFeature/SharedEditValues.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

// The slider made by the editor points into the shared tool, so its new amount lands in `control`
// while the temperature keeps its default. The editor state is const and built once; `isModified`
// and `isEnabled` still change because they read the shared values when asked.
TEST(ToolEditor, AChildSliderWritesItsMemberInsideTheToolAndFollowsThreeFlags) {
  Shared<bool> layer(true);
  Shared<Control<WhiteBalance>> control;
  const WhiteBalanceEditorFeature::State editor(control, EnabledContext(layer));
  using Slider = SliderControlFeature<Control<WhiteBalance::Tint>>;
  TestStore<Slider> store(editor.slider(&WhiteBalance::tint, keyPath(&WhiteBalance::Tint::amount), {-1, 1}));

  // The expected change is made on `control` and not on the closure's argument, since the amount
  // is not held in the slider's own state. It lies two levels down: the tool's value, then the
  // tint setting's value.
  store.send(Slider::currentValueChanged{0.4}, [&](auto&) {
    control.withLock([](Control<WhiteBalance>& c) { c.value.tint.value.amount = 0.4; });
  });
  EXPECT_EQ(control.get().value.temperature, WhiteBalance::defaultValue().temperature);
  EXPECT_TRUE(editor.isModified());

  // Layer, tool and setting each switch the slider off; the setting's own
  // switch leaves the editor on.
  const std::function<void(bool)> flags[] = {
      [&](bool on) { layer.set(on); },
      [&](bool on) { control.withLock([&](Control<WhiteBalance>& c) { c.isEnabled = on; }); },
      [&](bool on) { control.withLock([&](Control<WhiteBalance>& c) { c.value.tint.isEnabled = on; }); },
  };
  // Each pass switches one flag off with the other two on, then restores it, so a slider that
  // ignored one of the three would fail at that index. For i = 0 and 1 the editor goes off too;
  // for i = 2 the tint's flag alone is off, so `i == 2` expects the editor to stay on.
  for (std::size_t i = 0; i < std::size(flags); ++i) {
    flags[i](false);
    EXPECT_FALSE(store.state().isEnabled()) << i;
    EXPECT_EQ(editor.isEnabled(), i == 2) << i;
    flags[i](true);
    EXPECT_TRUE(store.state().isEnabled()) << i;
  }
}

TEST(ToolEditor, ToggleAndPickerChildrenWriteTheirMemberInsideTheFormation) {
  Shared<EditFormations> formations;
  const FormationLUTEditorFeature::State editor(formations, true);
  using Toggle = ToggleControlFeature<Control<FormationUsingLUT::InputGamutMapping>>;
  using Picker = PickerControlFeature<Control<FormationUsingLUT::InputShaper>, FormationUsingLUT::InputShaperOption>;
  Store<Toggle> toggle(
      editor.toggle(&FormationUsingLUT::inputGamutMapping, keyPath(&FormationUsingLUT::InputGamutMapping::isOn)));
  Store<Picker> picker(
      editor.picker(&FormationUsingLUT::inputShaper, keyPath(&FormationUsingLUT::InputShaper::selection)));
  // The constant root, the formations' switch and the setting's own.
  EXPECT_EQ(toggle.state().context.chain().size(), 3u);
  EXPECT_EQ(picker.state().context.chain().size(), 3u);
  EXPECT_EQ(picker.state().options.front().text, "None");

  toggle.send(Toggle::currentValueChanged{false});
  picker.send(Picker::currentValueChanged{FormationUsingLUT::InputShaperOption::acescct});
  // The expectation starts from the defaults and changes the two members alone. Comparing whole
  // formations then also catches a child that touched the 2499 settings or one of the switches.
  EditFormations expected = EditFormations::defaultValue();
  expected.usingLUT.inputGamutMapping.value.isOn = false;
  expected.usingLUT.inputShaper.value.selection = FormationUsingLUT::InputShaperOption::acescct;
  EXPECT_EQ(formations.get(), expected);
  EXPECT_TRUE(editor.isModified());
  // This is the middle link of the chain: nothing has switched the settings' own flags off, yet
  // both children go off.
  formations.withLock([](EditFormations& f) { f.isEnabled = false; });
  EXPECT_FALSE(toggle.state().isEnabled());
  EXPECT_FALSE(picker.state().isEnabled());
}

// The two formation editors: their value carries the formations' switch.
template <class F, auto Member>
struct Formation {
  using Feature = F;
};

template <class C>
struct FormationEditorsTests : ::testing::Test {};
using Formations = ::testing::Types<Formation<Formation2499EditorFeature, &EditFormations::using2499>,
                                    Formation<FormationLUTEditorFeature, &EditFormations::usingLUT>>;
TYPED_TEST_SUITE(FormationEditorsTests, Formations);

// The start differs from the defaults in two places, the switch and one setting of the other
// formation. `isModified` must be true for the first and, once the reset has put the switch back,
// false despite the second.
TYPED_TEST(FormationEditorsTests, TheSwitchIsPartOfTheValueAndTheOtherFormationIsLeftAlone) {
  using F = typename TypeParam::Feature;
  const EditFormations defaults = EditFormations::defaultValue();
  EXPECT_EQ(F::Value::defaultValue().isEnabled, true);

  EditFormations start = defaults;
  start.isEnabled = false;
  // A change of the other formation's settings, which no header action touches.
  if constexpr (std::is_same_v<F, Formation2499EditorFeature>)
    start.usingLUT.inputGamutMapping.isEnabled = false;
  else
    start.using2499.density.isEnabled = false;
  Shared<EditFormations> formations(start);
  TestStore<F> store(typename F::State(formations, true));
  EXPECT_TRUE(store.state().isModified());
  EXPECT_FALSE(store.state().isEnabled());

  // A reset must not write `EditFormations::defaultValue()` whole: that would also switch the
  // other formation's setting back on, a change the closure does not list.
  store.send(typename F::resetButtonTapped{}, [&](auto&) { formations.withLock([](EditFormations& f) { f.isEnabled = true; }); });
  EXPECT_FALSE(store.state().isModified());
  EXPECT_TRUE(store.state().isEnabled());

  // The audition's value switches the formation off for as long as it lasts.
  typename F::Value off = F::Value::defaultValue();
  off.isEnabled = false;
  store.send(typename F::setValue{off}, [&](auto&) { formations.withLock([](EditFormations& f) { f.isEnabled = false; }); });
  EXPECT_EQ(store.state().value(), off);
}

// The send lists no expected change, so the message must leave the state and the shared formations
// as they are.
TEST(FormationLUTEditor, DelegateMessagesChangeNothing) {
  Shared<EditFormations> formations;
  TestStore<FormationLUTEditorFeature> store(FormationLUTEditorFeature::State(formations, true));
  store.send(FormationLUTEditorFeature::delegate{FormationLUTEditorFeature::didRemoveColorCube{URL::fileURL("/tmp/a.cube")}});
}

// The default is not a constant here: it is derived from the shared context when asked for, so
// another photo can make untouched values count as modified. `state` is a reference into the
// store, so the checks after each send see the current state.
TEST(BalanceEditor, TheStateIsFilledInItsSixStepsAndItsDefaultFollowsTheContext) {
  Shared<BalanceContext> context(BalanceContext::libRAW(5000, 3));
  Shared<BalanceValues> values(BalanceValues::defaultValue(context.get()));
  Shared<bool> layer(true);
  Store<BalanceEditorFeature> store(BalanceEditorFeature::State(values, context.reader(), EnabledContext(layer)));
  const auto& state = store.state();

  std::vector<std::string> names;
  for (const auto& preset : state.whiteBalancePresets) names.push_back(preset.name);
  EXPECT_EQ(names, (std::vector<std::string>{"As Shot", "Daylight", "Cloudy", "Shade", "Tungsten", "Fluorescent", "Flash"}));
  EXPECT_EQ(state.balanceConfigs.get(), balanceConfigs().get());
  EXPECT_EQ(state.context.chain().size(), 2u);
  EXPECT_FALSE(state.isModified());

  // Another photo's context: the default is the new as-shot balance.
  context.set(BalanceContext::libRAW(5400, 8));
  EXPECT_EQ(state.defaultValue(), BalanceValues::defaultValue(BalanceContext::libRAW(5400, 8)));
  // The values still hold 5000 and 3 from the first context while the default has become 5400 and
  // 8, so the editor is modified without an edit.
  EXPECT_TRUE(state.isModified());
  store.send(BalanceEditorFeature::resetButtonTapped{});
  EXPECT_EQ(values.get(), BalanceValues::defaultValue(BalanceContext::libRAW(5400, 8)));
  EXPECT_EQ(values.get().temperature.value, 5400);
  EXPECT_EQ(values.get().tint.value, 8);
  context.set(BalanceContext::display());
  store.send(BalanceEditorFeature::resetButtonTapped{});
  EXPECT_EQ(values.get().temperature.value, 0);
  EXPECT_FALSE(state.isModified());

  // The switch writes the values' flag alone; the layer's chain stays.
  layer.set(false);
  store.send(BalanceEditorFeature::isEnabled{true});
  EXPECT_FALSE(store.state().isEnabled());
  store.send(BalanceEditorFeature::isEnabled{false});
  EXPECT_FALSE(values.get().isEnabled);
  EXPECT_TRUE(layer.get() == false);
  // The values are at the display default except for the switch, so the switch counts as a
  // modification here, unlike a tool editor's own switch.
  EXPECT_TRUE(store.state().isModified());
  BalanceValues libRAW = BalanceValues::defaultValue(BalanceContext::libRAW(5000, 3));
  // The value belongs to another context than the current display one and is stored as it stands,
  // its switch included; it is not converted to the current default.
  store.send(BalanceEditorFeature::setValue{libRAW});
  EXPECT_EQ(values.get(), libRAW);
}

}  // namespace
}  // namespace pelora
