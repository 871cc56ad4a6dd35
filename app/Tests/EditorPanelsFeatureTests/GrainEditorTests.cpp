/*
 * Tests the grain editor's rules for its linked settings, then the Qt view that shows them. Moving
 * Size draws a new seed and, while auto-soften is on, sets the softness to the cube of the size;
 * moving Softness by hand switches auto-soften off. The state also remembers a softness in
 * lastPreGrainBlur, which is put back when an auto-soften audition ends. Auditions are announced
 * through the shared interaction tracker, and while one is active the same slider actions must
 * leave those linked settings alone. Expected values are written into the same Shared control that
 * the editor holds.
 */
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <functional>

#include "EditorControls/LabelControl.h"
#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/ToggleControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Editors/GrainEditorView.h"
#include "FeatureStoreTesting/TestStore.h"
#include "EditorTestSupport.h"

namespace pelora {
namespace {

using testing::drainMainQueue;
using testing::Fixture;
using GrainEditor = GrainEditorFeature;

// Builds a full Grain from the defaults plus the named changes, so a comparison also covers the
// settings a test does not mention.
Grain withGrain(const std::function<void(Grain&)>& change) {
  Grain value = Grain::defaultValue();
  change(value);
  return value;
}

// The rule that ties softness to size: 0.2 gives 0.008, 0.3 gives 0.027 and 0.5 gives 0.125.
double cube(double x) { return x * x * x; }

// Makes a drawn seed predictable. A seed of 0.25 in an expected value means that one was drawn.
void answerQuarter(DependencyValues& values) {
  values.set<RandomNumberGenerator>(RandomNumberGenerator::constant(0.25));
}

// The same action a move of the Size row sends, so the tests go through the slider's own feature
// and then through what the editor does in response.
GrainEditor::Action moveSize(double to) { return GrainEditor::size{GrainEditor::Slider<Grain::Size>::currentValueChanged{to}}; }
GrainEditor::Action moveSoftness(double to) {
  return GrainEditor::preGrainBlur{GrainEditor::Slider<Grain::PreGrainBlur>::currentValueChanged{to}};
}

// The store checks every shared value it sees change: the gesture's start
// is asserted with the first step taken while it is held.
void expectAuditioning() {
  // Meant to be called inside an expectation closure, where it adds the gesture to the tracker's
  // active set as part of the expected change.
  interactionTracker().withLock([](InteractionTracker& t) { t.active.insert(auditioningInteraction()); });
}

// Holds the editing controls' audition gesture for as long as it lives.
struct Audition {
  // The constructor and destructor form the pair, so the object needs a name: an unnamed temporary
  // would end the gesture in the same statement that began it.
  Audition() { beginInteraction(interactionTracker(), auditioningInteraction()); }
  ~Audition() { endInteraction(interactionTracker(), auditioningInteraction()); }
};

TEST(GrainEditor, SlidersWriteTheirOwnSettingsOverTheSettingsRanges) {
  Shared<Control<Grain>> control;
  const GrainEditor::State state(control, true);
  EXPECT_EQ(state.size.range, (ClosedRange{0, 1}));
  EXPECT_EQ(state.blendOverall.range, (ClosedRange{0, 2}));
  EXPECT_EQ(state.blendTonalBias.range, (ClosedRange{-1, 1}));
  EXPECT_EQ(state.strengthBlue.range, (ClosedRange{0, 2}));
  for (const auto* chain : {&state.size.context, &state.blendOverall.context, &state.strengthRed.context})
    EXPECT_EQ(chain->chain().size(), 3u);

  // No random source is supplied here, and the strengths expected below keep the default seed:
  // drawing a new one belongs to Size.
  TestStore<GrainEditor> store(GrainEditor::State(control, true));
  // The overall strength writes the base amount and keeps its version.
  store.send(GrainEditor::blendOverall{GrainEditor::Slider<Grain::Gains::Base>::currentValueChanged{1.5}}, [&](auto&) {
    control.set(Control<Grain>{withGrain([](Grain& g) { g.gains.base.value.amount = 1.5; }), true});
  });
  EXPECT_EQ(control.get().value.gains.base.value.version, Grain::Gains::Base::Version::v1);
  store.send(GrainEditor::strengthGreen{GrainEditor::Slider<Grain::Gains::Green>::currentValueChanged{0.5}}, [&](auto&) {
    // The expected value is rebuilt from the defaults, so it must repeat the 1.5 of the step
    // before as well as the new 0.5.
    control.set(Control<Grain>{withGrain([](Grain& g) {
                                 g.gains.base.value.amount = 1.5;
                                 g.gains.green.value.amount = 0.5;
                               }),
                               true});
  });
}

TEST(GrainEditor, SizeDrawsANewSeedAndCarriesTheSoftnessWhileAutoSoftenIsOn) {
  // Starts with size and softness already in step, 0.2 and 0.008, so the move below changes both
  // from a consistent pair.
  Shared<Control<Grain>> control(Control<Grain>{withGrain([](Grain& g) {
                                                  g.size.value.amount = 0.2;
                                                  g.preGrainBlur.value.amount = cube(0.2);
                                                }),
                                                true});
  TestStore<GrainEditor> store(GrainEditor::State(control, true), GrainEditor{}, answerQuarter);
  const Grain moved = withGrain([](Grain& g) {
    g.seed = 0.25;
    g.size.value.amount = 0.3;
    g.preGrainBlur.value.amount = cube(0.3);
  });
  store.send(moveSize(0.3), [&](GrainEditor::State& s) {
    // The automatic softness is remembered too, not just one set by hand.
    s.lastPreGrainBlur = cube(0.3);
    control.set(Control<Grain>{moved, true});
  });
  // A tolerance is needed because 0.3 has no exact binary form, so its cube need not equal the
  // literal 0.027.
  EXPECT_NEAR(control.get().value.preGrainBlur.value.amount, 0.027, 1e-12);
  // The same size again changes nothing: no seed is drawn.
  store.send(moveSize(0.3));
  EXPECT_TRUE(store.state().isModified());

}

TEST(GrainEditor, WithAutoSoftenOffSizeDrawsASeedAndLeavesTheSoftness) {
  const Grain handSet = withGrain([](Grain& g) {
    // The softness of 0.4 is unrelated to the cube of the size, so it would visibly change if the
    // size still carried it along.
    g.autoSoften.value.isOn = false;
    g.preGrainBlur.value.amount = 0.4;
  });
  Shared<Control<Grain>> control(Control<Grain>{handSet, true});
  TestStore<GrainEditor> store(GrainEditor::State(control, true), GrainEditor{}, answerQuarter);
  store.send(moveSize(0.5), [&](auto&) {
    control.withLock([](Control<Grain>& c) {
      c.value.seed = 0.25;
      c.value.size.value.amount = 0.5;
    });
  });
  // The remembered softness was taken from the control when the state was made, and the size move
  // leaves it as it was.
  EXPECT_EQ(store.state().lastPreGrainBlur, 0.4);
}

TEST(GrainEditor, SoftnessByHandSwitchesAutoSoftenOffAndTickingItFollowsTheSize) {
  Shared<Control<Grain>> control(Control<Grain>{withGrain([](Grain& g) { g.size.value.amount = 0.5; }), true});
  TestStore<GrainEditor> store(GrainEditor::State(control, true));
  store.send(moveSoftness(0.4), [&](GrainEditor::State& s) {
    s.lastPreGrainBlur = 0.4;
    // One move causes two writes: the softness itself and the switch that would otherwise let the
    // next size change overwrite it.
    control.withLock([](Control<Grain>& c) {
      c.value.preGrainBlur.value.amount = 0.4;
      c.value.autoSoften.value.isOn = false;
    });
  });
  // Ticked: the cube of 0.5; the remembered softness stays the hand-set one.
  store.send(GrainEditor::autoSoftenValueChanged{true}, [&](auto&) {
    control.withLock([](Control<Grain>& c) {
      c.value.preGrainBlur.value.amount = 0.125;
      c.value.autoSoften.value.isOn = true;
    });
  });
  // Unticked by hand: the softness stays at the automatic value.
  store.send(GrainEditor::autoSoftenValueChanged{false},
             [&](auto&) { control.withLock([](Control<Grain>& c) { c.value.autoSoften.value.isOn = false; }); });
  // An exact comparison works here, since 0.5 and its cube 0.125 are both exact in binary.
  EXPECT_EQ(control.get().value.preGrainBlur.value.amount, 0.125);
}

// The counterpart of unticking by hand. There the softness stays at the automatic 0.125, whereas
// during an audition switching back restores the remembered 0.4.
TEST(GrainEditor, AnAutoSoftenAuditionPutsTheHandSetSoftnessBack) {
  Shared<Control<Grain>> control(Control<Grain>{withGrain([](Grain& g) {
                                                  g.size.value.amount = 0.5;
                                                  g.preGrainBlur.value.amount = 0.4;
                                                  g.autoSoften.value.isOn = false;
                                                }),
                                                true});
  // Held before the store is made: the store checks every shared value it
  // sees change, and the gesture is the controls' business, not the editor's.
  Audition held;
  TestStore<GrainEditor> store(GrainEditor::State(control, true));
  EXPECT_EQ(store.state().lastPreGrainBlur, 0.4);
  {
    store.send(GrainEditor::autoSoftenValueChanged{true}, [&](auto&) {
      // Stands in the first expectation only. Once the gesture has been asserted, the second send
      // has no further tracker change to account for.
      expectAuditioning();
      control.withLock([](Control<Grain>& c) {
        c.value.autoSoften.value.isOn = true;
        c.value.preGrainBlur.value.amount = 0.125;
      });
    });
    store.send(GrainEditor::autoSoftenValueChanged{false}, [&](auto&) {
      // The 0.4 can only come from lastPreGrainBlur, because the control itself holds 0.125 by
      // now. The audition's first step must therefore not have overwritten the remembered value.
      control.withLock([](Control<Grain>& c) {
        c.value.autoSoften.value.isOn = false;
        c.value.preGrainBlur.value.amount = 0.4;
      });
    });
  }
}

// An audition of the Size or Softness row writes the default and then the
// saved number through the row: the observers must take neither for a
// change of the user's.
TEST(GrainEditor, AuditioningTheSizeOrSoftnessRowLeavesTheGrainAsItWas) {
  // The seed 0.6 differs from the 0.25 the generator would give, so a seed drawn by mistake would
  // fail the comparison at the end.
  const Grain saved = withGrain([](Grain& g) {
    g.seed = 0.6;
    g.size.value.amount = 0.4;
    g.preGrainBlur.value.amount = cube(0.4);
  });
  struct Case {
    const char* name;
    GrainEditor::Action toDefault;
    GrainEditor::Action back;
  };
  // Each pair goes to the row's default of 0 and back to the saved number. For softness that
  // number is the cube of 0.4, about 0.064.
  const Case cases[] = {
      {"size", moveSize(0.0), moveSize(0.4)},
      {"softness", moveSoftness(0.0), moveSoftness(cube(0.4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shared<Control<Grain>> control(Control<Grain>{saved, true});
    // Declared before the store, so the gesture is active when the store is made and, as locals
    // are destroyed in reverse order, ends after the store has gone.
    Audition held;
    TestStore<GrainEditor> store(GrainEditor::State(control, true), GrainEditor{}, answerQuarter);
    const double remembered = store.state().lastPreGrainBlur;
    {
      store.send(c.toDefault, [&](auto&) {
        expectAuditioning();
        // Just the auditioned field drops to 0. A size of 0 does not pull the softness down with
        // it, and a softness of 0 does not switch auto-soften off.
        control.withLock([&](Control<Grain>& g) {
          if (std::string(c.name) == "size")
            g.value.size.value.amount = 0;
          else
            g.value.preGrainBlur.value.amount = 0;
        });
      });
      store.send(c.back, [&](auto&) { control.set(Control<Grain>{saved, true}); });
    }
    EXPECT_EQ(control.get(), (Control<Grain>{saved, true}));
    // Had the audition's 0 been remembered, a later auto-soften audition would put back 0 in place
    // of the user's softness.
    EXPECT_EQ(store.state().lastPreGrainBlur, remembered);
  }
}

TEST(GrainEditor, RowResetsAndHeaderActions) {
  Shared<Control<Grain>> control(Control<Grain>{withGrain([](Grain& g) {
                                                  g.size.value.amount = 0.4;
                                                  g.preGrainBlur.value.amount = cube(0.4);
                                                }),
                                                true});
  TestStore<GrainEditor> store(GrainEditor::State(control, true), GrainEditor{}, answerQuarter);
  // The Size row's reset: size 0, a new seed, softness 0 — still modified by the seed.
  store.send(GrainEditor::size{GrainEditor::Slider<Grain::Size>::resetButtonTapped{}}, [&](GrainEditor::State& s) {
    // The reset takes the same route as a move to 0: the cube of 0 is 0, and a seed is drawn as
    // for any other change of size.
    s.lastPreGrainBlur = 0;
    control.set(Control<Grain>{withGrain([](Grain& g) { g.seed = 0.25; }), true});
  });
  EXPECT_TRUE(store.state().isModified());
  // The Softness row's reset at 0 changes nothing: auto-soften stays on.
  store.send(GrainEditor::preGrainBlur{GrainEditor::Slider<Grain::PreGrainBlur>::resetButtonTapped{}});

  // setValue stores its record unchanged, even a softness that is not the cube.
  const Grain odd = withGrain([](Grain& g) {
    // Auto-soften is on in this record, yet 0.7 is not the cube of 0.5, which is 0.125. A setValue
    // that applied the link would alter it.
    g.seed = 0.9;
    g.size.value.amount = 0.5;
    g.preGrainBlur.value.amount = 0.7;
  });
  store.send(GrainEditor::setValue{odd}, [&](auto&) { control.set(Control<Grain>{odd, true}); });
  // Reset of a switched-off tool: seed 0, auto-soften on, softness 0, on.
  store.send(GrainEditor::isEnabled{false}, [&](auto&) { control.set(Control<Grain>{odd, false}); });
  // The reset turns the tool back on as well as restoring the values, so the expected flag is true
  // although it was false just before.
  store.send(GrainEditor::resetButtonTapped{}, [&](auto&) { control.set(Control<Grain>{Grain::defaultValue(), true}); });
  EXPECT_FALSE(store.state().isModified());
  // The tool's own flag alone does not count; one setting's flag does.
  store.send(GrainEditor::isEnabled{false}, [&](auto&) { control.set(Control<Grain>{Grain::defaultValue(), false}); });
  EXPECT_FALSE(store.state().isModified());
  const Grain colourOff = withGrain([](Grain& g) { g.colorGrain.isEnabled = false; });
  // The tool's flag stays false from the step before, since setValue replaces the value and not
  // the switch around it.
  store.send(GrainEditor::setValue{colourOff}, [&](auto&) { control.set(Control<Grain>{colourOff, false}); });
  EXPECT_TRUE(store.state().isModified());
}

TEST(GrainEditorView, GroupsRowsAndTheFadedSoftness) {
  Shared<Control<Grain>> control;
  // The view and the test share this control, so the test can read what a row wrote and can also
  // change settings behind the view's back.
  Fixture<GrainEditor> f(GrainEditor::State(control, true), answerQuarter);
  auto* view = f.show(new GrainEditorView(f.store->view()));
  const auto groups = testing::stacked(view->stack());
  ASSERT_EQ(groups.size(), 3u);
  // The first group has no header while the second has one, so null and non-null are both expected
  // results here.
  EXPECT_EQ(static_cast<ControlsGroupBox*>(groups[0])->header(), nullptr);
  EXPECT_NE(static_cast<ControlsGroupBox*>(groups[1])->header(), nullptr);
  EXPECT_EQ(testing::rowLabels(*view),
            (std::vector<std::string>{"Size", "Softness", "Overall", "Tonal Bias", "Grain Color", "R", "G", "B"}));
  const auto rows = testing::sliderRows(*view);
  // The default values in the order of the row labels above, as text with two decimals. Tonal Bias
  // is the one that starts below zero.
  const std::vector<std::string> shown{"0.00", "0.00", "1.00", "-0.50", "0.00", "1.00", "1.00", "1.00"};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(testing::shownNumber(rows[i]), shown[i]) << i;
  EXPECT_TRUE(rows[0]->style().isInline());
  EXPECT_FALSE(rows[4]->style().isInline());
  EXPECT_TRUE(rows[5]->style().isInline());
  EXPECT_EQ(styleEnvironment(rows[1]).value<SliderColorSchemeEnvironmentKey>(), SliderColorScheme::dot());
  EXPECT_EQ(styleEnvironment(rows[7]).value<SliderColorSchemeEnvironmentKey>(), EditorControls::blueGradientColors());

  QWidget* softness = view->findChild<QWidget*>("softnessRow");
  ASSERT_TRUE(softness);
  auto* fade = dynamic_cast<QGraphicsOpacityEffect*>(softness->graphicsEffect());
  ASSERT_TRUE(fade);
  // The row is faded while auto-soften drives it but stays enabled, since moving it is how the
  // user takes over the softness.
  EXPECT_DOUBLE_EQ(fade->opacity(), 0.3);
  EXPECT_TRUE(rows[1]->isRowEnabled());
  f.save("grain-editor.png");

  // The toggle sends the switch as an action; moving Softness unfades it.
  const auto toggles = testing::ofType<ToggleControl>(*view);
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_TRUE(toggles[0]->checkbox()->isOn());
  // Goes through the row's number field, so the change travels the whole way from widget to action
  // to control. The view follows once the main queue has been drained.
  testing::plainInput(rows[1])->commit(0.3);
  drainMainQueue();
  EXPECT_FALSE(control.get().value.autoSoften.value.isOn);
  EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
  // The toggle is looked up again and the earlier pointer is not reused, as the view may have put
  // another one in its place.
  EXPECT_FALSE(testing::ofType<ToggleControl>(*view)[0]->checkbox()->isOn());

  // The setting's own flag off disables the toggle; the tool off, everything.
  control.withLock([](Control<Grain>& c) { c.value.autoSoften.isEnabled = false; });
  drainMainQueue();
  // The search may also return toggles that are not on show. The one visible within the view is
  // picked, and the pointer stays null if there is none.
  ToggleControl* toggle = nullptr;
  for (ToggleControl* t : testing::ofType<ToggleControl>(*view))
    if (t->isVisibleTo(view)) toggle = t;
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(toggle->checkbox()->isEnabled());
  // The tool's own flag acts on the whole stack, where the setting's flag above reached just its
  // toggle.
  control.withLock([](Control<Grain>& c) { c.isEnabled = false; });
  drainMainQueue();
  EXPECT_FALSE(view->stack()->isEnabled());
}

}  // namespace
}  // namespace pelora
