/*
 * Runs three tests against each of ten tool editors, each paired with one of its settings. `Tool`
 * hides what differs between the editors: how a state is made and how that setting is switched
 * off. The tests put a `Control` in shared storage, build a state or a store over it and check
 * what the editor reports or what its header actions wrote. The tool's own switch sits beside the
 * value in the control, so the checks can tell it apart from the settings' switches inside the
 * value.
 */
#include <gtest/gtest.h>

#include "EditorPanelsFeature/Editors/BorderEditorFeature.h"
#include "EditorPanelsFeature/Editors/ColorControlsEditorFeature.h"
#include "EditorPanelsFeature/Editors/ContrastEditorFeature.h"
#include "EditorPanelsFeature/Editors/DiffusionEditorFeature.h"
#include "EditorPanelsFeature/Editors/FilmResponseEditorFeature.h"
#include "EditorPanelsFeature/Editors/GrainEditorFeature.h"
#include "EditorPanelsFeature/Editors/HalationEditorFeature.h"
#include "EditorPanelsFeature/Editors/SharpenEditorFeature.h"
#include "EditorPanelsFeature/Editors/VignetteEditorFeature.h"
#include "EditorPanelsFeature/Editors/WhiteBalanceEditorFeature.h"
#include "EditorPanelsFeature/SharedEditValues.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

// One tool editor with one of its settings, whose own switch the tests turn off.
template <class F, auto Setting>
struct Tool {
  using Feature = F;
  using T = typename F::Value;
  static typename F::State make(Shared<Control<T>> control, const EnabledContext& parent) {
    // The color controls' state takes a hue style as its first argument. A plain `if` would not
    // compile, because both constructor calls would then be checked for each editor.
    if constexpr (std::is_same_v<F, ColorControlsEditorFeature>)
      return typename F::State(HueVsStyle::hsl, std::move(control), parent);
    else
      return typename F::State(std::move(control), parent);
  }
  // The result equals the defaults except for one flag; the setting's amount is untouched, so a
  // difference the tests see comes from that switch alone.
  static T withSettingOff() {
    T value = T::defaultValue();
    (value.*Setting).isEnabled = false;
    return value;
  }
};

template <class C>
struct ToolEditorsTests : ::testing::Test {};
using Tools = ::testing::Types<
    Tool<BorderEditorFeature, &Border::aspectRatio>, Tool<ColorControlsEditorFeature, &ColorControls::baseSat>,
    Tool<ContrastEditorFeature, &Contrast::contrastAmount>, Tool<DiffusionEditorFeature, &Diffusion::amount>,
    Tool<FilmResponseEditorFeature, &FilmResponse::baseCurve>, Tool<GrainEditorFeature, &Grain::colorGrain>,
    Tool<HalationEditorFeature, &Halation::amount>, Tool<SharpenEditorFeature, &Sharpen::amount>,
    Tool<VignetteEditorFeature, &Vignette::exposure>, Tool<WhiteBalanceEditorFeature, &WhiteBalance::tint>>;
TYPED_TEST_SUITE(ToolEditorsTests, Tools);

// The control starts with the tool's switch off and default settings, which must not count as
// modified. One setting's switch turned off must count, and turning the tool on must not clear it.
TYPED_TEST(ToolEditorsTests, ModifiedCountsTheSettingsSwitchesButNotTheToolsOwn) {
  using T = typename TypeParam::T;
  Shared<Control<T>> control(Control<T>{T::defaultValue(), false});
  const auto state = TypeParam::make(control, true);
  EXPECT_FALSE(state.isModified());
  control.withLock([](Control<T>& c) { c.value = TypeParam::withSettingOff(); });
  EXPECT_TRUE(state.isModified());
  control.withLock([](Control<T>& c) { c.isEnabled = true; });
  EXPECT_TRUE(state.isModified());
}

// The steps build on each other: the reset finds a switched-off tool with one setting off, and the
// layer part starts from the defaults that the reset leaves.
TYPED_TEST(ToolEditorsTests, HeaderActionsWriteOnlyWhatTheyOwn) {
  using F = typename TypeParam::Feature;
  using T = typename TypeParam::T;
  Shared<bool> layer(true);
  Shared<Control<T>> control(Control<T>{TypeParam::withSettingOff(), false});
  Store<F> store(TypeParam::make(control, EnabledContext(layer)));
  EXPECT_FALSE(store.state().isEnabled());

  // The audition's writes replace the settings; the switch stays off.
  store.send(typename F::setValue{T::defaultValue()});
  EXPECT_EQ(control.get(), (Control<T>{T::defaultValue(), false}));
  store.send(typename F::setValue{TypeParam::withSettingOff()});
  EXPECT_EQ(control.get(), (Control<T>{TypeParam::withSettingOff(), false}));
  // A reset switches a switched-off tool on at its defaults, every setting on.
  store.send(typename F::resetButtonTapped{});
  EXPECT_EQ(control.get(), (Control<T>{T::defaultValue(), true}));
  EXPECT_TRUE(store.state().isEnabled());
  EXPECT_FALSE(store.state().isModified());

  // The header switch writes the tool's flag, never the layer's.
  layer.set(false);
  EXPECT_FALSE(store.state().isEnabled());
  store.send(typename F::isEnabled{false});
  EXPECT_EQ(control.get(), (Control<T>{T::defaultValue(), false}));
  // The tool's flag is stored even while the layer is off, so the editor becomes enabled as soon
  // as the layer returns, with no further action.
  store.send(typename F::isEnabled{true});
  EXPECT_EQ(control.get(), (Control<T>{T::defaultValue(), true}));
  EXPECT_FALSE(layer.get());
  EXPECT_FALSE(store.state().isEnabled());
  layer.set(true);
  EXPECT_TRUE(store.state().isEnabled());
}

TYPED_TEST(ToolEditorsTests, EachHeaderActionIsOneWriteAndStartsNothing) {
  using F = typename TypeParam::Feature;
  using T = typename TypeParam::T;
  Shared<Control<T>> control(Control<T>{T::defaultValue(), false});
  TestStore<F> store(TypeParam::make(control, true));
  // Each closure lists the whole expected change: the value for `setValue`, value and switch
  // together for the reset, the switch alone for the last action.
  store.send(typename F::setValue{TypeParam::withSettingOff()}, [&](auto&) {
    control.withLock([](Control<T>& c) { c.value = TypeParam::withSettingOff(); });
  });
  store.send(typename F::resetButtonTapped{}, [&](auto&) { control.set(Control<T>{T::defaultValue(), true}); });
  store.send(typename F::isEnabled{false}, [&](auto&) { control.withLock([](Control<T>& c) { c.isEnabled = false; }); });
}

}  // namespace
}  // namespace pelora
