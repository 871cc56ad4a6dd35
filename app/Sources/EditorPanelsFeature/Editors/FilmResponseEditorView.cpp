#include "EditorPanelsFeature/Editors/FilmResponseEditorView.h"

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/PickerControlView.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

namespace {

using FilmResponseState = FilmResponseEditorFeature::State;
using FR = FilmResponse;

// The base curve's strength: it means nothing while no curve is chosen, so
// it is disabled then, on top of the editor's chain, keeping its value.
class BaseCurveStrengthRow final : public QWidget {
 public:
  explicit BaseCurveStrengthRow(const FilmResponseEditorView::Store& store) {
    QWidget* row = sliderRow<FR::BaseCurveMix>(store, &FilmResponseState::baseCurveStrength, &FilmResponseEditorFeature::baseCurveStrength::action, "Strength");
    detail::fillWith(this, row);
    applicable_ = store.observe(
        [](const FilmResponseState& s) { return s.control.get().value.baseCurve.value.selection != FR::BaseCurveOption::linear; },
        [row](bool applicable) { row->setEnabled(applicable); });
  }

 private:
  ObservationToken applicable_;
};

std::vector<QWidget*> filmResponseToolsView(const FilmResponseEditorView::Store& store) {
  auto* baseCurve = new ControlsGroupBox(
      {new PickerControlView<Control<FR::BaseCurve>, FR::BaseCurveOption>(
           store.scope(&FilmResponseState::baseCurve, &FilmResponseEditorFeature::baseCurve::action), localizedLabelMaker("Base Curve")),
       new BaseCurveStrengthRow(store)});
  inlineSliderControlStyle(baseCurve, Qt::AlignLeading);
  return {
      baseCurve,
      new ControlsGroupBox(
          {sliderRow<FR::Contrast>(store, &FilmResponseState::contrast, &FilmResponseEditorFeature::contrast::action, "Contrast"),
           sliderRow<FR::DisplayWhiteTarget>(store, &FilmResponseState::highlightPeak, &FilmResponseEditorFeature::highlightPeak::action, "Highlight Peak"),
           sliderRow<FR::DisplayBlackTarget>(store, &FilmResponseState::shadowLift, &FilmResponseEditorFeature::shadowLift::action, "Shadow Lift")}),
      new ControlsGroupBox(
          false, localizedLabel("Split Toning"),
          {sliderRow<FR::TemperatureSkew>(store, &FilmResponseState::splitToningTemp, &FilmResponseEditorFeature::splitToningTemp::action, "Temp",
                                          EditorControls::temperatureGradientColors()),
           sliderRow<FR::TintSkew>(store, &FilmResponseState::splitToningTint, &FilmResponseEditorFeature::splitToningTint::action, "Tint",
                                   EditorControls::tintGradientColors()),
           sliderRow<FR::ShadowMix>(store, &FilmResponseState::splitToningStrength, &FilmResponseEditorFeature::splitToningStrength::action, "Strength")}),
      new ControlsGroupBox(
          false, localizedLabel("Highlights Color"),
          {sliderRow<FR::Temperature>(store, &FilmResponseState::highlightsTemp, &FilmResponseEditorFeature::highlightsTemp::action, "Temp",
                                      EditorControls::temperatureGradientColors()),
           sliderRow<FR::Tint>(store, &FilmResponseState::highlightsTint, &FilmResponseEditorFeature::highlightsTint::action, "Tint",
                               EditorControls::tintGradientColors()),
           sliderRow<FR::HighMix>(store, &FilmResponseState::highlightsStrength, &FilmResponseEditorFeature::highlightsStrength::action, "Strength")}),
      new ControlsGroupBox({sliderRow<FR::Saturation>(store, &FilmResponseState::desaturate, &FilmResponseEditorFeature::desaturate::action, "Desaturate")}),
  };
}

}  // namespace

FilmResponseEditorView::FilmResponseEditorView(Store store, QWidget* parent)
    : ToolEditorView(store, filmResponseToolsView(store), parent) {}

template class ToolEditorView<FilmResponseEditorFeature>;
template class EditorHeaderEnabledToggle<FilmResponseEditorFeature>;
template class EditorHeaderResetButton<FilmResponseEditorFeature>;
template class EditorHeaderAuditioningLabel<FilmResponseEditorFeature>;

}  // namespace pelora
