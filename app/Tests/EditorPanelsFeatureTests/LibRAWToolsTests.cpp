/*
 * Tests the LibRAW highlights and colour matrix tools, which work on one shared settings value and
 * must each write only their own members. The state tests send picker and slider actions to a
 * store and compare the whole settings with an expected copy, so a stray write shows up. The view
 * tests change the settings directly or trigger a menu entry, then check which rows and texts
 * appear. Visibility follows the settings: the highlights mode decides whether the colour sliders
 * are shown, and their amounts are kept while they are hidden.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "EditorControls/PickerControl.h"
#include "EditorPanelsFeature/Controls/PickerControlView.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/DenoiseToolView.h"
#include "EditorPanelsFeature/LibRAWColorMatrixToolView.h"
#include "EditorPanelsFeature/LibRAWHighlightsToolView.h"
#include "EditsModel/Edits.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using H = LibRAWHighlightsToolFeature;
using ColorMatrixTool = LibRAWColorMatrixToolFeature;
using Option = InputUsingLibRAW::HighlightsModeOption;
using testing::drainMainQueue;
using testing::Fixture;

// Changes the selection alone and leaves the control's `isEnabled` flag as it was.
void setMode(InputUsingLibRAW& s, Option mode) { s.highlightsMode.value.selection = mode; }

TEST(LibRAWHighlightsToolTests, AFreshEditFixesClippingWithNoColourShift) {
  Shared<InputUsingLibRAW> settings;
  const H::State state(settings, true);
  EXPECT_EQ(state.highlightsMode.selectionText(), "Fix Clipping");
  EXPECT_EQ(state.highlightsTemperature.currentValue(), 0);
  EXPECT_EQ(state.highlightsTint.currentValue(), 0);
  for (ClosedRange range : {state.highlightsTemperature.range, state.highlightsTint.range})
    EXPECT_EQ(range, (ClosedRange{-1, 1}));
  // Without a debounce a slider change is stored by the send itself, so the store test below has
  // no clock to advance.
  EXPECT_FALSE(state.highlightsTemperature.isDebounced || state.highlightsTint.isDebounced);
  // Each control's chain is the parent's plus its own switch: the settings have none.
  EXPECT_EQ(state.highlightsMode.context.chain().size(), 2u);
  EXPECT_EQ(state.highlightsTint.context.chain().size(), 2u);
  EXPECT_TRUE(state.showsColorSliders());
}

TEST(LibRAWHighlightsToolTests, TheModeAndTheColourShiftWriteOnlyTheirOwnMembers) {
  Shared<InputUsingLibRAW> settings;
  TestStore<H> store(H::State(settings, true));
  store.send(H::highlightsTemperature{H::TemperatureSlider::currentValueChanged{1.0}}, [](H::State& s) {
    s.control.withLock([](InputUsingLibRAW& c) { c.highlightsTemperature.value.amount = 1.0; });
  });
  store.send(H::highlightsTint{H::TintSlider::currentValueChanged{-0.5}}, [](H::State& s) {
    s.control.withLock([](InputUsingLibRAW& c) { c.highlightsTint.value.amount = -0.5; });
  });
  store.send(H::highlightsMode{H::ModePicker::currentValueChanged{Option::nothing}},
             [](H::State& s) { s.control.withLock([](InputUsingLibRAW& c) { setMode(c, Option::nothing); }); });
  EXPECT_FALSE(store.state().showsColorSliders());
  // Starts from the defaults and adds the three edits, so the comparison fails on a write to
  // another member. It also shows that 1.0 and -0.5 stay stored although the new mode hides their
  // sliders.
  InputUsingLibRAW expected = InputUsingLibRAW::defaultValue();
  expected.highlightsTemperature.value.amount = 1.0;
  expected.highlightsTint.value.amount = -0.5;
  setMode(expected, Option::nothing);
  EXPECT_EQ(settings.get(), expected);

  // Resetting the mode returns it to `fixClip` and touches nothing else, so the sliders come back
  // with the temperature still at 1.0.
  store.send(H::highlightsMode{H::ModePicker::resetButtonTapped{}},
             [](H::State& s) { s.control.withLock([](InputUsingLibRAW& c) { setMode(c, Option::fixClip); }); });
  EXPECT_TRUE(store.state().showsColorSliders());
  EXPECT_EQ(store.state().highlightsTemperature.currentValue(), 1.0);
}

TEST(LibRAWColorMatrixToolTests, TheOptionsAreBestAvailableThenEachMatrixByType) {
  // The ID keeps keys of the same type apart, so the two LibRAW matrices in the "three" case are
  // separate options with the same text.
  auto key = [](ColorMatrixType type, std::uint64_t id) {
    return ColorMatrixKey{ColorMatrixID::cameralist(UUID::fromInteger(id)), type};
  };
  auto matrices = [](std::vector<ColorMatrixKey> keys) {
    AvailableColorMatrices available;
    for (const ColorMatrixKey& k : keys) available.options.push_back({k, {}});
    return available;
  };
  struct Case {
    const char* name;
    std::optional<AvailableColorMatrices> available;
    std::vector<std::string> texts;
  };
  // Best Available comes first, so n matrices give n + 1 texts: three keys give four. A missing
  // list and an empty one both give that single entry.
  const Case cases[] = {
      {"none", std::nullopt, {"Best Available"}},
      {"empty", matrices({}), {"Best Available"}},
      {"one", matrices({key(ColorMatrixType::pelora, 1)}), {"Best Available", "Pelora"}},
      {"three",
       matrices({key(ColorMatrixType::librawBuiltin, 1), key(ColorMatrixType::adobe, 2),
                 key(ColorMatrixType::librawBuiltin, 3)}),
       {"Best Available", "LibRAW", "Adobe", "LibRAW"}},
      {"legacy", matrices({key(ColorMatrixType::librawLegacyAlt, 1)}), {"Best Available", "Legacy Pelora"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto options = ColorMatrixTool::colorMatrixOptions(c.available);
    std::vector<std::string> texts;
    for (const auto& option : options) texts.push_back(option.text);
    EXPECT_EQ(texts, c.texts);
    // The first option has no key; choosing it stores an empty selection.
    EXPECT_EQ(options[0].id, std::nullopt);
    // The leading entry shifts the rest by one, so matrix i is option i + 1 and the photo's order
    // is kept.
    if (c.available)
      for (std::size_t i = 0; i < c.available->options.size(); ++i) EXPECT_EQ(options[i + 1].id, c.available->options[i].key);
  }
}

TEST(LibRAWColorMatrixToolTests, AChoiceStoresTheWholeKeyOrNoneAndNothingElse) {
  const ColorMatrixKey adobe{ColorMatrixID::cameralist(UUID::fromInteger(5)), ColorMatrixType::adobe};
  AvailableColorMatrices available;
  available.options.push_back({adobe, {}});
  InputUsingLibRAW start = InputUsingLibRAW::defaultValue();
  // Moves two highlights settings off their defaults, so the whole-value comparisons would reveal
  // a matrix choice that overwrote them.
  setMode(start, Option::clip);
  start.highlightsTint.value.amount = 0.3;
  Shared<InputUsingLibRAW> settings(start);
  TestStore<ColorMatrixTool> store(ColorMatrixTool::State(settings, available, true));
  EXPECT_EQ(store.state().colorMatrix.selectionText(), "Best Available");

  store.send(ColorMatrixTool::colorMatrix{ColorMatrixTool::MatrixPicker::currentValueChanged{adobe}}, [&](ColorMatrixTool::State& s) {
    s.control.withLock([&](InputUsingLibRAW& c) { c.colorMatrix.value.selection = adobe; });
  });
  InputUsingLibRAW expected = start;
  expected.colorMatrix.value.selection = adobe;
  EXPECT_EQ(settings.get(), expected);
  EXPECT_EQ(store.state().colorMatrix.selectionText(), "Adobe");

  // Choosing the entry without a key clears the selection, after which the settings equal `start`
  // again, highlights included.
  store.send(ColorMatrixTool::colorMatrix{ColorMatrixTool::MatrixPicker::currentValueChanged{std::nullopt}}, [&](ColorMatrixTool::State& s) {
    s.control.withLock([](InputUsingLibRAW& c) { c.colorMatrix.value.selection.reset(); });
  });
  EXPECT_EQ(settings.get(), start);

  // A stored key the photo no longer offers selects nothing.
  settings.withLock([](InputUsingLibRAW& c) {
    // The type is the same but the ID is 6 and not 5. Options are matched by the whole key, so
    // neither Adobe nor Best Available is taken as selected.
    c.colorMatrix.value.selection = ColorMatrixKey{ColorMatrixID::cameralist(UUID::fromInteger(6)), ColorMatrixType::adobe};
  });
  EXPECT_EQ(store.state().colorMatrix.selectionText(), "");
}

// A sliding view's rows: the picker row and which sliders are visible.
TEST(LibRAWToolViewsTests, DoNothingRemovesTempAndTintAndAnotherModeBringsThemBack) {
  Shared<InputUsingLibRAW> settings;
  Fixture<H> f(H::State(settings, true));
  auto* view = f.show(new LibRAWHighlightsToolView(f.store->view()));
  // `isVisibleTo(view)` leaves out whatever lies above the view, so it reports what the tool
  // itself hides.
  EXPECT_TRUE(view->temperatureRow()->isVisibleTo(view) && view->tintRow()->isVisibleTo(view));
  f.save("raw-input-highlights.png");

  // Writes a temperature in the same step that hides its slider. The last check of the test finds
  // 0.4 still stored once the sliders are back.
  settings.withLock([](InputUsingLibRAW& c) {
    setMode(c, Option::nothing);
    c.highlightsTemperature.value.amount = 0.4;
  });
  drainMainQueue();
  // Fails if even one of the two rows is still visible.
  EXPECT_FALSE(view->temperatureRow()->isVisibleTo(view) || view->tintRow()->isVisibleTo(view));
  EXPECT_TRUE(view->modeRow()->isVisibleTo(view));
  f.save("raw-input-highlights-do-nothing.png");

  // The mode control's switch hides nothing.
  settings.withLock([](InputUsingLibRAW& c) {
    // Turns the mode control off while it selects `clip`. The sliders must show, because their
    // visibility follows the selection and not `isEnabled`.
    setMode(c, Option::clip);
    c.highlightsMode.isEnabled = false;
  });
  drainMainQueue();
  EXPECT_TRUE(view->temperatureRow()->isVisibleTo(view) && view->tintRow()->isVisibleTo(view));
  EXPECT_EQ(settings.get().highlightsTemperature.value.amount, 0.4);
}

TEST(LibRAWToolViewsTests, TheColourMatrixGroupShowsAPickerOnlyWithAnAlternative) {
  Shared<InputUsingLibRAW> settings;
  {
    // Without a matrix list Best Available would be the sole entry, so the group holds a symbol
    // and a message in place of a picker.
    Fixture<ColorMatrixTool> f(ColorMatrixTool::State(settings, std::nullopt, true));
    auto* view = f.show(new LibRAWColorMatrixToolView(f.store->view()));
    auto* message = view->content()->findChild<QLabel*>("message");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "No alternative matrix was found for this image.");
    EXPECT_TRUE(view->content()->findChild<QLabel*>("symbol"));
    f.save("raw-input-color-matrix-none.png");
  }
  AvailableColorMatrices available;
  // One matrix is enough for a picker, since Best Available makes it a choice of two.
  available.options.push_back({ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}, {}});
  Fixture<ColorMatrixTool> f(ColorMatrixTool::State(settings, available, true));
  auto* view = f.show(new LibRAWColorMatrixToolView(f.store->view()));
  // The cast gives null unless the content is the picker row itself, which tells it from the
  // message shown without matrices.
  auto* row = dynamic_cast<PickerControlView<Control<InputUsingLibRAW::ColorMatrix>, std::optional<ColorMatrixKey>>*>(
      view->content());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->pickerRow()->face()->selectionText(), "Best Available");
  // Action 0 is Best Available and action 1 the single matrix. The count is asserted before
  // `at(1)` is used.
  ASSERT_EQ(row->pickerRow()->menu()->actions().size(), 2);
  // Does what choosing the entry in the menu does, so this covers the way from the menu to the
  // shared settings. The write is there when the call returns, with no queue to drain.
  row->pickerRow()->menu()->actions().at(1)->trigger();
  EXPECT_EQ(settings.get().colorMatrix.value.selection, available.options[0].key);
  f.save("raw-input-color-matrix.png");
}

// Answers one translation for each of a few keys of the editor panels.
class TestTranslator final : public QTranslator {
 public:
  // A null string tells Qt that this translator has no entry, and the lookup goes on to other
  // translators and at last to the source text.
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (QByteArray(context) != "EditorPanels") return {};
    if (QByteArray(source) == "Temp") return "Temperatur";
    if (QByteArray(source) == "Denoise") return "Entrauschen";
    return {};
  }
  // The base class counts as empty while no translation file is loaded. This one answers from
  // code, so it has to say that it has content.
  bool isEmpty() const override { return false; }
};

TEST(LibRAWToolViewsTests, PlainLabelsStayAsTheyAreWhileLocalizableTextsAreTranslated) {
  // The application object has to exist before a translator can be installed.
  testing::application();
  TestTranslator translator;
  // Installed before the views are built, so it is in place when their labels get their texts.
  QCoreApplication::installTranslator(&translator);
  Shared<EditInputs> inputs;
  // A handle on one member of the shared inputs; the denoise tool below gets another part of the
  // same `EditInputs`.
  Shared<InputUsingLibRAW> settings = inputs.field(&EditInputs::openDomainFromLibRAW);
  Fixture<H> highlights(H::State(settings, true));
  auto* view = highlights.show(new LibRAWHighlightsToolView(highlights.store->view()));
  std::vector<QString> texts;
  for (QLabel* label : view->findChildren<QLabel*>()) texts.push_back(label->text());
  Fixture<DenoiseToolFeature> denoise(DenoiseToolFeature::State(inputs.field(&EditInputs::denoise), true));
  auto* denoiseView = denoise.show(new DenoiseToolView(denoise.store->view()));
  std::vector<QString> denoiseTexts;
  for (QLabel* label : denoiseView->findChildren<QLabel*>()) denoiseTexts.push_back(label->text());
  // The texts have been copied by now, so the translator can go before it affects other tests.
  QCoreApplication::removeTranslator(&translator);

  // The translator knows "Temp", so finding it unchanged shows that this label is not looked up.
  // "Denoise" is, and its translation appears in the upper case of a group title.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Temp"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Temperatur"), texts.end());
  EXPECT_NE(std::find(denoiseTexts.begin(), denoiseTexts.end(), "ENTRAUSCHEN"), denoiseTexts.end());
}

}  // namespace
}  // namespace pelora
