/*
 * Builds the two tool panels for RAW input read through LibRAW: highlight reconstruction, with a
 * mode picker and two colour sliders, and the choice of colour matrix. Each constructor derives
 * its controls from the store it is given, wraps them in a titled group box and makes that box the
 * view's only child. The highlights panel then keeps observing the state to show or hide its
 * sliders, while the matrix panel reads the state once to decide its content.
 */
#include <QVBoxLayout>

#include "EditorControls/LabelVisibility.h"
#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/PickerControlView.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/LibRAWColorMatrixToolView.h"
#include "EditorPanelsFeature/LibRAWHighlightsToolView.h"
#include "EditorPanelsFeature/Localization.h"

namespace pelora {

namespace {
// Call this once per parent: the new layout installs itself on the parent, and Qt does not replace
// a layout a widget already has. Adding the child also reparents it, so the parent then owns it.
void showAlone(QWidget* parent, QWidget* child) {
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}
}  // namespace

LibRAWHighlightsToolView::LibRAWHighlightsToolView(
    StoreView<LibRAWHighlightsToolFeature::State, LibRAWHighlightsToolFeature::Action> store, QWidget* parent)
    : QWidget(parent) {
  using F = LibRAWHighlightsToolFeature;
  using S = F::State;
  mode_ = backport(new PickerControlView<Control<InputUsingLibRAW::HighlightsMode>, InputUsingLibRAW::HighlightsModeOption>(
                       store.scope(&S::highlightsMode, &F::highlightsMode::action),
                       localizedLabelMaker("Highlights Reconstruction")))
              .labelsVisibility(LabelsVisibility::hidden);
  // "Temp" and "Tint" are the same in every language.
  temperature_ = sliderView<Control<InputUsingLibRAW::HighlightsTemperature>>(
      store, &S::highlightsTemperature, &F::highlightsTemperature::action, SliderControlLabel::string("Temp"));
  sliderColorScheme(temperature_, EditorControls::temperatureGradientColors());
  tint_ = sliderView<Control<InputUsingLibRAW::HighlightsTint>>(
      store, &S::highlightsTint, &F::highlightsTint::action, SliderControlLabel::string("Tint"));
  sliderColorScheme(tint_, EditorControls::tintGradientColors());
  auto* group = new ControlsGroupBox(true, localizedLabel("Highlights"), {mode_, temperature_, tint_});
  inlineSliderControlStyle(group, Qt::AlignLeading);
  showAlone(this, group);
  // The callback uses both sliders, so it is registered only after they have been assigned.
  shown_ = store.observe([](const S& s) { return s.showsColorSliders(); },
                         [this](bool shown) {
                           // The sliders are hidden, not destroyed, so showing them again needs no
                           // new controls or store bindings.
                           temperature_->setVisible(shown);
                           tint_->setVisible(shown);
                         });
}

// With no option or just one there is nothing to choose, so a caption row takes the picker's
// place; two options are enough for the picker. Nothing here observes the count, so going from one
// option to two takes a new view.
LibRAWColorMatrixToolView::LibRAWColorMatrixToolView(
    StoreView<LibRAWColorMatrixToolFeature::State, LibRAWColorMatrixToolFeature::Action> store, QWidget* parent)
    : QWidget(parent) {
  using F = LibRAWColorMatrixToolFeature;
  using S = F::State;
  // The options are fixed with the state, so the choice between picker and
  // message is made once.
  if (store.state().colorMatrix.options.size() < 2)
    content_ = makeCaptionRow(skewSymbol(),
                              QString::fromStdString(localizedText("No alternative matrix was found for this image.")));
  else
    content_ = backport(new PickerControlView<Control<InputUsingLibRAW::ColorMatrix>, std::optional<ColorMatrixKey>>(
                            store.scope(&S::colorMatrix, &F::colorMatrix::action), localizedLabelMaker("Color Matrix")))
                   .labelsVisibility(LabelsVisibility::hidden);
  showAlone(this, new ControlsGroupBox(true, localizedLabel("Color Matrix"), {content_}));
}

}  // namespace pelora
