/*
 * Runs the same scenarios against the CIRAW and LibRAW input editors, through a typed suite whose
 * parameter supplies the feature type, a way to build its state and two edits to the shared
 * values. The tests own the `Shared` edit inputs and lens corrections, hand them to a state, and
 * then check both what the state reports and what the shared values contain. Strength tests move
 * time forward by hand, because a drag rests before it is written. Widget tests show header parts
 * or a whole body in a fixture, and drain the main queue after changing a shared value behind the
 * views.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <chrono>

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Editors/InputEditorViews.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using testing::drainMainQueue;
using testing::Fixture;
using Type = std::optional<LensCorrectionType>;
using Metadata = std::optional<LensCorrectionsMetadata>;

// What differs between the two input editors, for tests run on both.
struct CIRAW {
  using F = InputCIRAWEditorFeature;
  static F::State make(const Shared<EditInputs>& inputs, const Shared<EditLensCorrections>& lens,
                       const EnabledContext& parent) {
    // DNG as the lens type and empty metadata give both editors the same lens setup.
    return F::State(inputs, Shared<Type>(LensCorrectionType::dng()), lens, Shared<Metadata>().reader(), parent);
  }
  // A setting of this decoder that no body control shows.
  static void changeOwn(EditInputs& i) { i.openDomainFromCIRAW.exposure.value.amount = 1.5; }
  // Writes a LibRAW setting, which this editor must neither count as its own modification nor
  // reset.
  static void changeOther(EditInputs& i) { i.openDomainFromLibRAW.exposure.value.amount = -2; }
};
struct LibRAW {
  using F = InputLibRAWEditorFeature;
  static F::State make(const Shared<EditInputs>& inputs, const Shared<EditLensCorrections>& lens,
                       const EnabledContext& parent) {
    // The second argument is the photo's list of colour matrices, which the CIRAW state does not
    // take; `std::nullopt` means no list.
    return F::State(inputs, std::nullopt, Shared<Type>(LensCorrectionType::dng()), lens, Shared<Metadata>().reader(),
                    parent);
  }
  // Selects a key that has a type but no ID. The default is no selection at all, so even this
  // incomplete key must make the editor modified.
  static void changeOwn(EditInputs& i) {
    i.openDomainFromLibRAW.colorMatrix.value.selection = ColorMatrixKey{std::nullopt, ColorMatrixType::adobe};
  }
  static void changeOther(EditInputs& i) { i.openDomainFromCIRAW.exposure.value.amount = -2; }
};

template <class T>
struct InputEditorsTests : ::testing::Test {
  using F = typename T::F;
};
using Editors = ::testing::Types<CIRAW, LibRAW>;
// Each `TYPED_TEST` of this suite runs once for each struct, so a test body can use only what both
// structs provide.
TYPED_TEST_SUITE(InputEditorsTests, Editors);

TYPED_TEST(InputEditorsTests, AResetRestoresTheDefaultsAndLeavesTheOtherDecodersAlone) {
  using F = typename TypeParam::F;
  Shared<EditInputs> inputs;
  Shared<EditLensCorrections> lens;
  const typename F::State state = TypeParam::make(inputs, lens, true);
  EXPECT_FALSE(state.isModified());
  // The other decoder's exposure and the display domain's both lie outside this editor's value, so
  // `isModified()` has to stay false.
  inputs.withLock([](EditInputs& i) {
    TypeParam::changeOther(i);
    i.displayDomain.exposure.value.amount = 0.7;
  });
  EXPECT_FALSE(state.isModified());
  // Snapshot with the foreign edits in place. After a reset the inputs must equal this and not the
  // plain defaults, which shows that -2 and 0.7 survive.
  const EditInputs others = inputs.get();

  // Each of these alone makes the editor modified.
  const std::function<void()> changes[] = {
      [&] { inputs.withLock(TypeParam::changeOwn); },
      [&] { lens.withLock([](EditLensCorrections& l) { l.embeddedCorrections.value.vignette.value.isOn = false; }); },
      [&] { lens.withLock([](EditLensCorrections& l) { l.isEnabled = false; }); },
      [&] { inputs.withLock([](EditInputs& i) { i.isEnabled = false; }); },
      [&] { inputs.withLock([](EditInputs& i) { i.denoise.value.blurRadius.value.amount = 0.5; }); },
  };
  Store<F> store(TypeParam::make(inputs, lens, true), F{});
  // The passes share one store. Each reset must bring the values back, or `isModified()` could be
  // true in the next pass because of an earlier change.
  for (const auto& change : changes) {
    // Writes to the shared values directly, without an action, so the store's state has to reflect
    // them by itself.
    change();
    EXPECT_TRUE(store.state().isModified());
    store.send(typename F::resetButtonTapped{});
    EXPECT_FALSE(store.state().isModified());
    EXPECT_EQ(inputs.get(), others);
    EXPECT_EQ(lens.get(), EditLensCorrections::defaultValue());
  }
  // At the defaults a reset leaves both values as they are.
  store.send(typename F::resetButtonTapped{});
  EXPECT_EQ(inputs.get(), others);
  EXPECT_EQ(lens.get(), EditLensCorrections::defaultValue());
  EXPECT_FALSE(store.state().isModified());
}

TYPED_TEST(InputEditorsTests, TheSwitchWritesBothTopLevelFlags) {
  using F = typename TypeParam::F;
  Shared<EditInputs> inputs;
  Shared<EditLensCorrections> lens;
  TestStore<F> store(TypeParam::make(inputs, lens, true));
  // One action has to clear the flag of the inputs and that of the lens corrections. The closure
  // applies the expected change to the state.
  store.send(typename F::isEnabled{false}, [](typename F::State& s) { s.setEnabled(false); });
  EXPECT_FALSE(inputs.get().isEnabled);
  EXPECT_FALSE(lens.get().isEnabled);
  EXPECT_FALSE(store.state().isEnabled());
  // The nested lens tool sees the change through its own context, without an action of its own.
  EXPECT_FALSE(store.state().lensCorrections.context.isEnabled());
  store.send(typename F::isEnabled{true}, [](typename F::State& s) { s.setEnabled(true); });
  // Comparing whole values shows that switching off and on again leaves no trace in other members.
  EXPECT_EQ(inputs.get(), EditInputs::defaultValue());
  EXPECT_EQ(lens.get(), EditLensCorrections::defaultValue());
}

TYPED_TEST(InputEditorsTests, AHeaderResetDuringAStrengthRestKeepsTheDefault) {
  using F = typename TypeParam::F;
  using Slider = DenoiseToolFeature::BlurRadiusSlider;
  // 0.0 is the default Strength, so from there the reset has just the pending drag to drop. From
  // 0.3 it must change the stored amount as well.
  for (double start : {0.0, 0.3}) {
    SCOPED_TRACE(start);
    EditInputs initial = EditInputs::defaultValue();
    initial.denoise.value.blurRadius.value.amount = start;
    Shared<EditInputs> inputs(initial);
    Shared<EditLensCorrections> lens;
    TestStore<F> store(TypeParam::make(inputs, lens, true));
    // The dragged 0.6 goes to `debouncingValue` first, while the stored amount still is `start`.
    store.send(typename F::denoise{DenoiseToolFeature::blurRadius{Slider::currentValueChanged{0.6}}},
               [](typename F::State& s) { s.denoise.blurRadius.debouncingValue = 0.6; });
    // 200 ms is inside the rest, so the reset arrives before the drag has been written.
    store.advance(200ms);
    store.send(typename F::resetButtonTapped{}, [](typename F::State& s) {
      s.denoise.blurRadius.debouncingValue.reset();
      s.setValue(F::Value::defaultValue());
    });
    // Goes past the end of the rest. A timer that survived the reset would write 0.6 here and fail
    // the checks below.
    store.advance(1s);
    store.finish();
    EXPECT_EQ(inputs.get(), EditInputs::defaultValue());
    EXPECT_EQ(store.state().denoise.blurRadius.currentValue(), 0);
  }
}

// The header audition writes the defaults at the press and the value from
// before at the release, both as `setValue`. A Strength drag resting
// meanwhile lands when the audition has ended by the end of its rest, and
// is dropped when the audition still holds the defaults then (nothing of it
// reaches the photo during the audition). A drag that starts at Strength's
// default cannot tell the audition's write from its own start, so both
// starts are tried.
TYPED_TEST(InputEditorsTests, AStrengthDragLandsAfterAQuickAuditionAndGivesWayToAHeldOne) {
  using F = typename TypeParam::F;
  using Slider = DenoiseToolFeature::BlurRadiusSlider;
  auto drag = [](double value) {
    return typename F::Action(typename F::denoise{DenoiseToolFeature::blurRadius{Slider::currentValueChanged{value}}});
  };
  struct Case {
    const char* name;
    std::chrono::milliseconds release;  // after the drag's report
    // Whether 0.6 ends up stored; if not, the amount must be back at `start`.
    bool lands;
  };
  const Case cases[] = {
      {"released within the rest", 200ms, true},
      {"held past the rest", 700ms, false},
  };
  for (const Case& c : cases) {
    for (double start : {0.0, 0.3}) {
      SCOPED_TRACE(std::string(c.name) + ", from " + std::to_string(start));
      EditInputs initial = EditInputs::defaultValue();
      initial.denoise.value.blurRadius.value.amount = start;
      // A second denoise setting off its default, so the test can see that the release restores
      // more than Strength.
      initial.denoise.value.chromContribution.value.amount = 0.5;
      Shared<EditInputs> inputs(initial);
      Shared<EditLensCorrections> lens;
      TestStore<F> store(TypeParam::make(inputs, lens, true));
      // The checks below look at what ends up stored, so the sends need no closures and received
      // actions can be skipped.
      store.setExhaustivity(Exhaustivity::off);
      // Taken before the drag, so it holds `start` and 0.5 but not the pending 0.6.
      const typename F::Value saved = store.state().value();

      store.send(drag(0.6));
      store.advance(100ms);
      store.send(typename F::setValue{F::Value::defaultValue()});
      // The defaults went in 100 ms after the drag. This brings the total to `c.release`: 100 +
      // 100 = 200 ms for the quick case and 100 + 600 = 700 ms for the held one.
      store.advance(c.release - 100ms);
      store.skipReceivedActions();
      // Nothing of the drag reached the photo while the defaults were held.
      EXPECT_EQ(inputs.get().denoise, EditInputs::defaultValue().denoise);
      // Writes back a value that contains `start`. In the quick case the rest ends later and 0.6
      // lands on top of it; in the held case the rest has already ended over the defaults, so
      // `start` stays.
      store.send(typename F::setValue{saved});
      store.advance(1s);
      store.skipReceivedActions();
      EXPECT_EQ(inputs.get().denoise.value.blurRadius.value.amount, c.lands ? 0.6 : start);
      EXPECT_EQ(inputs.get().denoise.value.chromContribution.value.amount, 0.5);
      EXPECT_EQ(store.state().denoise.blurRadius.debouncingValue, std::nullopt);

      // The next drag lands as usual.
      store.send(drag(0.8));
      // 600 ms is long enough for the rest to end, where the 200 ms of the quick case was not.
      store.advance(600ms);
      store.skipReceivedActions();
      EXPECT_EQ(inputs.get().denoise.value.blurRadius.value.amount, 0.8);
      store.finish();
    }
  }
}

// The modifiers of a Qt key event describe the keyboard after the event, so the press carries Alt
// and the release carries none.
void altKey(QWidget& target, bool down) {
  QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt, down ? Qt::AltModifier : Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// `held` lists the buttons still down after the event, so it is empty for a release although the
// left button caused it. `sendEvent` delivers before it returns, so an event on the stack will do.
void mouse(QWidget& target, QEvent::Type type) {
  const QPointF at(2, 2);
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, target.mapToGlobal(at), Qt::LeftButton, held, Qt::AltModifier);
  QApplication::sendEvent(&target, &event);
}

TYPED_TEST(InputEditorsTests, TheHeaderFollowsTheChainAndAuditionsTheDefaults) {
  using F = typename TypeParam::F;
  // A shared flag in place of a constant lets the test turn the parent off later and watch the
  // header follow.
  Shared<bool> parent(true);
  Shared<EditInputs> inputs;
  Shared<EditLensCorrections> lens;
  // Moves one setting off its default, so the reset button reads as modified and `saved` differs
  // from what the audition writes.
  inputs.withLock([](EditInputs& i) { i.denoise.value.chromContribution.value.amount = 0.5; });
  Fixture<F> f(TypeParam::make(inputs, lens, EnabledContext(parent)));
  auto* toggle = f.show(new EditorHeaderEnabledToggle<F>(f.store->view()));
  auto* reset = f.show(new EditorHeaderResetButton<F>(f.store->view()));
  auto* label = f.show(new EditorHeaderAuditioningLabel<F>(f.store->view(), new QLabel("Input")));
  EXPECT_TRUE(toggle->toggle()->isChecked());
  EXPECT_TRUE(reset->button()->isModified());

  // An Alt-press writes the defaults, the release the value from before.
  const typename F::Value saved = f.store->state().value();
  altKey(f.panel, true);
  mouse(*label->modifier()->widget(), QEvent::MouseButtonPress);
  EXPECT_EQ(f.store->state().value(), F::Value::defaultValue());
  mouse(*label->modifier()->widget(), QEvent::MouseButtonRelease);
  altKey(f.panel, false);
  // The key events add no action of their own. The count is asserted first because the next lines
  // index the list.
  ASSERT_EQ(f.sent().size(), 2u);
  EXPECT_EQ(f.sent()[0], dumpValue(typename F::Action(typename F::setValue{F::Value::defaultValue()})));
  EXPECT_EQ(f.sent()[1], dumpValue(typename F::Action(typename F::setValue{saved})));
  EXPECT_EQ(f.store->state().value(), saved);

  // With the parent off the switch reads off and the title is disabled.
  parent.set(false);
  drainMainQueue();
  EXPECT_FALSE(toggle->toggle()->isChecked());
  EXPECT_FALSE(label->modifier()->row()->isEnabled());
  // Only the parent is off; the editor's own flag is untouched, so it is enabled again as soon as
  // the parent is.
  EXPECT_TRUE(inputs.get().isEnabled);
  parent.set(true);
  drainMainQueue();
  EXPECT_TRUE(label->modifier()->row()->isEnabled());

  // The reset button sends the reset; the editor is then at its defaults.
  reset->button()->click();
  drainMainQueue();
  EXPECT_FALSE(reset->button()->isModified());
  f.save(QString("raw-input-header-%1.png").arg(std::is_same_v<TypeParam, CIRAW> ? "ciraw" : "libraw"));
}

// Returns the titles of the visible group boxes from top to bottom. `findChildren` follows the
// object tree and not the screen, hence the sort by y within `body`. Boxes at the same height
// would come out in alphabetical order, and a box whose label is not a `QLabel` is left out.
std::vector<std::string> groupHeaders(QWidget& body) {
  std::vector<std::pair<int, std::string>> found;
  for (auto* group : body.findChildren<QWidget*>())
    if (auto* box = dynamic_cast<ControlsGroupBox*>(group); box && box->isVisibleTo(&body))
      if (auto* label = qobject_cast<QLabel*>(box->label()))
        found.emplace_back(box->mapTo(&body, QPoint(0, 0)).y(), label->text().toStdString());
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& [y, text] : found) out.push_back(text);
  return out;
}

TEST(InputEditorViewsTests, TheLibRAWBodyShowsDenoiseHighlightsAndLensCorrectionsWhateverTheMatrices) {
  auto matrices = [](int count) {
    AvailableColorMatrices available;
    for (int i = 0; i < count; ++i) available.options.push_back({ColorMatrixKey{std::nullopt, ColorMatrixType::adobe}, {}});
    return available;
  };
  // An empty list, one matrix and several must give the same three groups, so the body shows no
  // colour matrix group in any of these cases.
  for (int count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    Shared<EditInputs> inputs;
    Shared<EditLensCorrections> lens;
    using F = InputLibRAWEditorFeature;
    Fixture<F> f(F::State(inputs, matrices(count), Shared<Type>(LensCorrectionType::embedded()), lens,
                          Shared<Metadata>().reader(), true));
    auto* body = f.show(new InputLibRAWEditorView(f.store->view()));
    EXPECT_EQ(groupHeaders(*body), (std::vector<std::string>{"DENOISE", "HIGHLIGHTS", "LENS CORRECTIONS"}));
    if (count == 3) f.save("raw-input-libraw-body.png");
    inputs.withLock([](EditInputs& i) { i.isEnabled = false; });
    drainMainQueue();
    EXPECT_FALSE(body->stack()->isEnabled());
  }
}

TEST(InputEditorViewsTests, TheSystemRAWBodyShowsDenoiseAndLensCorrections) {
  Shared<EditInputs> inputs;
  Shared<EditLensCorrections> lens;
  Fixture<InputCIRAWEditorFeature> f(CIRAW::make(inputs, lens, true));
  auto* body = f.show(new InputCIRAWEditorView(f.store->view()));
  // The lists must match exactly, so this also shows that the body has no highlights group.
  EXPECT_EQ(groupHeaders(*body), (std::vector<std::string>{"DENOISE", "LENS CORRECTIONS"}));
  f.save("raw-input-ciraw-body.png");
}

}  // namespace
}  // namespace pelora
