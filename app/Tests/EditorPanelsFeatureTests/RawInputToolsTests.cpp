/*
 * Tests the denoise, DNG and embedded correction tool features without any views. The tools are
 * built on fields of one shared model, so writes made through a child control are checked by
 * comparing the whole model with an expected copy. Debounced sliders are driven by advancing the
 * test store's clock by hand. The enabled checks read a State built once, which follows later
 * changes to the shared model.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "EditorPanelsFeature/DNGCorrectionsToolFeature.h"
#include "EditorPanelsFeature/DenoiseToolFeature.h"
#include "EditorPanelsFeature/EmbeddedCorrectionsToolFeature.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/Edits.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using DenoiseTool = DenoiseToolFeature;

TEST(DenoiseToolTests, ThreeDebouncedSlidersOverTheUnitRangeAtTheModelsDefaults) {
  Shared<EditInputs> inputs;
  const DenoiseTool::State state(inputs.field(&EditInputs::denoise), true);
  EXPECT_EQ(state.blurRadius.currentValue(), 0);
  EXPECT_EQ(state.lumContribution.currentValue(), 0.25);
  EXPECT_EQ(state.chromContribution.currentValue(), 1);
  for (ClosedRange range : {state.blurRadius.range, state.lumContribution.range, state.chromContribution.range})
    EXPECT_EQ(range, (ClosedRange{0, 1}));
  // Because the sliders are debounced, a move reaches the model only through a second, delayed
  // action, as the next test traces.
  EXPECT_TRUE(state.blurRadius.isDebounced && state.lumContribution.isDebounced && state.chromContribution.isDebounced);
  EXPECT_FALSE(state.blurRadius.rangeMappedConfiguration || state.lumContribution.rangeMappedConfiguration ||
               state.chromContribution.rangeMappedConfiguration);
}

TEST(DenoiseToolTests, StrengthWritesOnlyTheBlurRadiusAfterTheSliderRests) {
  Shared<EditInputs> inputs;
  TestStore<DenoiseTool> store(DenoiseTool::State(inputs.field(&EditInputs::denoise), true));
  // The first action only parks 0.6 in debouncingValue; the model is not written yet.
  store.send(DenoiseTool::blurRadius{DenoiseTool::BlurRadiusSlider::currentValueChanged{0.6}},
             [](DenoiseTool::State& s) { s.blurRadius.debouncingValue = 0.6; });
  // Both sides of the 500 ms delay are checked: after 499 ms the model is still at its defaults,
  // and 1 ms later the debounced action arrives.
  store.advance(499ms);
  EXPECT_EQ(inputs.get(), EditInputs::defaultValue());
  store.advance(1ms);
  store.receive(DenoiseTool::blurRadius{DenoiseTool::BlurRadiusSlider::currentValueChangedDebounced{0.6}}, [](DenoiseTool::State& s) {
    // The parked value is cleared in the same step that writes the model, so the slider goes back
    // to reading the control.
    s.blurRadius.debouncingValue.reset();
    s.control.withLock([](Control<Denoise>& c) { c.value.blurRadius.value.amount = 0.6; });
  });
  EditInputs expected = EditInputs::defaultValue();
  // Comparing all of EditInputs shows that the other two sliders and the switches were left alone.
  expected.denoise.value.blurRadius.value.amount = 0.6;
  EXPECT_EQ(inputs.get(), expected);
}

// The row's chain under an input editor: the editor's root flag, the input's
// switch, the denoise control's switch, then the slider's own control.
TEST(DenoiseToolTests, AStrengthRowsChainRunsFromTheRootToItsOwnControl) {
  Shared<EditInputs> inputs;
  const EnabledContext editor = EnabledContext(true).appending(inputs.field(&EditInputs::isEnabled));
  const DenoiseTool::State state(inputs.field(&EditInputs::denoise), editor);
  ASSERT_EQ(state.blurRadius.context.chain().size(), 4u);

  struct Case {
    const char* flag;
    void (*turnOff)(EditInputs&);
    // Expected isEnabled results for the tool, the Strength row and the achromatic row. A switch
    // affects its own link and what lies below it: blur radius off gives true, false, true, since
    // the achromatic row is a sibling.
    bool group, strength, achromatic;
  };
  const Case cases[] = {
      {"input", [](EditInputs& i) { i.isEnabled = false; }, false, false, false},
      {"denoise", [](EditInputs& i) { i.denoise.isEnabled = false; }, false, false, false},
      {"blur radius", [](EditInputs& i) { i.denoise.value.blurRadius.isEnabled = false; }, true, false, true},
      {"achromatic", [](EditInputs& i) { i.denoise.value.lumContribution.isEnabled = false; }, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    // Each case starts from the defaults, so the one flag it turns off is the only cause of a
    // false result.
    inputs.set(EditInputs::defaultValue());
    inputs.withLock(c.turnOff);
    EXPECT_EQ(state.context.isEnabled(), c.group);
    EXPECT_EQ(state.blurRadius.isEnabled(), c.strength);
    EXPECT_EQ(state.lumContribution.isEnabled(), c.achromatic);
  }
}

TEST(LensCorrectionSourceToolsTests, EachSwitchWritesItsOwnMemberOnly) {
  using G = DNGCorrectionsToolFeature;
  using E = EmbeddedCorrectionsToolFeature;
  Shared<EditLensCorrections> lens;
  // The two stores edit different fields of the same lens value, so a write by one that strayed
  // into the other's field would show up in the comparisons below.
  TestStore<G> dng(G::State(lens.field(&EditLensCorrections::dngCorrections), true));
  TestStore<E> embedded(E::State(lens.field(&EditLensCorrections::embeddedCorrections), true));
  EXPECT_TRUE(dng.state().stage2.currentValue());
  EXPECT_TRUE(embedded.state().distortion.currentValue() && embedded.state().vignette.currentValue());

  EditLensCorrections expected = EditLensCorrections::defaultValue();
  dng.send(G::stage2{G::Stage2Toggle::currentValueChanged{false}},
           [](G::State& s) { s.stage2.control.withLock([](auto& c) { c.value.isOn = false; }); });
  expected.dngCorrections.value.stage2.value.isOn = false;
  EXPECT_EQ(lens.get(), expected);

  embedded.send(E::vignette{E::VignetteToggle::currentValueChanged{false}},
                [](E::State& s) { s.vignette.control.withLock([](auto& c) { c.value.isOn = false; }); });
  // The expected value still carries the earlier stage2 change, so this comparison also shows that
  // the vignette write kept it.
  expected.embeddedCorrections.value.vignette.value.isOn = false;
  EXPECT_EQ(lens.get(), expected);
  EXPECT_TRUE(embedded.state().distortion.currentValue());
}

TEST(LensCorrectionSourceToolsTests, TheSourcesSwitchDisablesBothRowsAndARowsOwnSwitchOnlyItself) {
  using E = EmbeddedCorrectionsToolFeature;
  Shared<EditLensCorrections> lens;
  const E::State state(lens.field(&EditLensCorrections::embeddedCorrections),
                       EnabledContext(true).appending(lens));
  // Only the distortion row's own flag goes off, so the tool and the vignette row stay enabled.
  lens.withLock([](EditLensCorrections& l) { l.embeddedCorrections.value.distortion.isEnabled = false; });
  EXPECT_TRUE(state.context.isEnabled());
  EXPECT_FALSE(state.distortion.isEnabled());
  EXPECT_TRUE(state.vignette.isEnabled());
  lens.withLock([](EditLensCorrections& l) { l.embeddedCorrections.isEnabled = false; });
  EXPECT_FALSE(state.context.isEnabled() || state.vignette.isEnabled());
  // Turns the source back on and the lens off in one write, so the false results that follow come
  // from the outer lens switch, which the context includes through the appended lens.
  lens.withLock([](EditLensCorrections& l) {
    l.embeddedCorrections.isEnabled = true;
    l.isEnabled = false;
  });
  EXPECT_FALSE(state.context.isEnabled() || state.vignette.isEnabled());
}

}  // namespace
}  // namespace pelora
