/*
 * Shows the denoise and lens correction tool views in a fixture and compares what the widgets
 * display with the shared edit model behind them. Changes run both ways: a test writes the model,
 * drains the main queue and reads the widget's enabled state, or clicks a widget and reads the
 * sent actions and the model. Label texts are collected by position, so the expected lists also
 * fix the order of the rows.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "EditorControls/ToggleControl.h"
#include "EditorPanelsFeature/Controls/ToggleControlView.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/DNGCorrectionsToolView.h"
#include "EditorPanelsFeature/DenoiseToolView.h"
#include "EditorPanelsFeature/EmbeddedCorrectionsToolView.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/Edits.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using testing::drainMainQueue;
using testing::Fixture;
using testing::ofType;

// The visible texts under `widget`, in layout order (top to bottom).
std::vector<std::string> rawInputShownTexts(QWidget& widget) {
  std::vector<std::pair<int, std::string>> found;
  // isVisibleTo asks whether the label would show if the given widget were shown, so the result
  // does not depend on the window itself. mapTo turns nested label positions into one coordinate
  // system, which makes their y values comparable.
  for (QLabel* label : widget.findChildren<QLabel*>())
    if (label->isVisibleTo(&widget) && !label->text().isEmpty())
      found.emplace_back(label->mapTo(&widget, QPoint(0, 0)).y(), label->text().toStdString());
  // Labels at the same height keep the order in which findChildren returned them, because the sort
  // is stable and compares y alone.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [y, text] : found) out.push_back(text);
  return out;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(RawInputToolViewsTests, TheDenoiseGroupShowsItsThreeRowsAndFollowsItsChain) {
  Shared<EditInputs> inputs;
  Fixture<DenoiseToolFeature> f(DenoiseToolFeature::State(
      inputs.field(&EditInputs::denoise), EnabledContext(true).appending(inputs.field(&EditInputs::isEnabled))));
  auto* view = f.show(new DenoiseToolView(f.store->view()));
  const auto texts = rawInputShownTexts(*view);
  // Title plus three row labels; the assertion also guards the index below. More texts are
  // allowed, since a row may show other labels.
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], "DENOISE");
  for (const char* label : {"Strength", "Achromatic Contribution", "Chromatic Contribution"})
    EXPECT_TRUE(contains(texts, label)) << label;
  EXPECT_TRUE(view->isEnabled());
  f.save("raw-input-denoise.png");

  // The unary plus turns each captureless lambda into a plain function pointer. Without it the two
  // lambdas would have different types and the braced list could not be deduced.
  for (auto turnOff : {+[](EditInputs& i) { i.isEnabled = false; }, +[](EditInputs& i) { i.denoise.isEnabled = false; }}) {
    inputs.withLock(turnOff);
    // The view's enabled state is read only after the queue has been drained, so that a pending
    // update has run.
    drainMainQueue();
    EXPECT_FALSE(view->isEnabled());
    // Switches everything back on, so the second pass tests the denoise switch alone.
    inputs.set(EditInputs::defaultValue());
    drainMainQueue();
    EXPECT_TRUE(view->isEnabled());
  }
  // A row's own switch leaves the group alone.
  inputs.withLock([](EditInputs& i) { i.denoise.value.blurRadius.isEnabled = false; });
  drainMainQueue();
  EXPECT_TRUE(view->isEnabled());
}

TEST(RawInputToolViewsTests, TheSourceToolsShowTheirSwitchesAndCaption) {
  // Both blocks use this one model, but each has its own fixture, destroyed at the end of its
  // block. The click in the first leaves stage2 off, which the second does not look at.
  Shared<EditLensCorrections> lens;
  {
    Fixture<DNGCorrectionsToolFeature> f(
        DNGCorrectionsToolFeature::State(lens.field(&EditLensCorrections::dngCorrections), true));
    auto* view = f.show(new DNGCorrectionsToolView(f.store->view()));
    EXPECT_EQ(rawInputShownTexts(*view), std::vector<std::string>{"DNG Corrections"});
    auto rows = ofType<ToggleControlView<Control<DNGCorrections::Stage2>>>(*view);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0]->toggleRow()->checkbox()->isOn());
    QTest::mouseClick(rows[0]->toggleRow(), Qt::LeftButton, {}, QPoint(4, 4));
    // The complete list of sent actions: one click on a row that was on sends a single change to
    // false.
    EXPECT_EQ(f.sent(), std::vector<std::string>{".stage2(action: .currentValueChanged(value: false))"});
    EXPECT_FALSE(lens.get().dngCorrections.value.stage2.value.isOn);
    f.save("raw-input-dng.png");
  }
  {
    Fixture<EmbeddedCorrectionsToolFeature> f(EmbeddedCorrectionsToolFeature::State(
        lens.field(&EditLensCorrections::embeddedCorrections), EnabledContext(true).appending(lens)));
    auto* view = f.show(new EmbeddedCorrectionsToolView(f.store->view()));
    EXPECT_EQ(rawInputShownTexts(*view), (std::vector<std::string>{"Manufacturer-embedded correction", "Distortion Correction",
                                                           "Vignette Correction"}));
    f.save("raw-input-embedded.png");
    lens.withLock([](EditLensCorrections& l) { l.embeddedCorrections.isEnabled = false; });
    drainMainQueue();
    EXPECT_FALSE(view->isEnabled());
    // The caption stays, whatever the switches say.
    EXPECT_TRUE(contains(rawInputShownTexts(*view), "Manufacturer-embedded correction"));
  }
}

}  // namespace
}  // namespace pelora
