/*
 * Builds the body of the filmResponse editor as an ordered list of control groups, which goes to
 * ToolEditorView together with the store. A row is tied to one field of the editor's state and to
 * the action that carries that field's changes, so edits leave through the store. One row also
 * depends on another control's value and wraps its slider in a widget that watches for it. The
 * explicit instantiations at the end give the editor's templates their compiled home.
 */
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

using FR = FilmResponse;

// The base curve's strength: it means nothing while no curve is chosen, so
// it is disabled then, on top of the editor's chain, keeping its value.
class BaseCurveStrengthRow final : public QWidget {
 public:
  // Enabling is set on the inner row, not on this wrapper: Qt keeps a child disabled while its
  // parent is, so the row is usable only when both the chosen curve and the surrounding editor
  // allow it.
  explicit BaseCurveStrengthRow(const FilmResponseEditorView::Store& store) {
    using F = FilmResponseEditorFeature;
    QWidget* row =
        sliderRow<FR::BaseCurveMix>(store, &F::State::baseCurveStrength, &F::baseCurveStrength::action, "Strength");
    detail::fillWith(this, row);
    applicable_ = store.observe(
        [](const F::State& s) {
          // Selecting linear gives false and greys the slider; any other option gives true.
          return s.control.get().value.baseCurve.value.selection != FR::BaseCurveOption::linear;
        },
        [row](bool applicable) { row->setEnabled(applicable); });
  }

 private:
  // As a member, the token is destroyed before the QWidget base deletes its children, so it goes
  // before the row its callback points to.
  ObservationToken applicable_;
};

std::vector<QWidget*> filmResponseToolsView(const FilmResponseEditorView::Store& store) {
  using F = FilmResponseEditorFeature;
  using S = F::State;
  auto* baseCurve = new ControlsGroupBox(
      {new PickerControlView<Control<FR::BaseCurve>, FR::BaseCurveOption>(
           store.scope(&S::baseCurve, &F::baseCurve::action), localizedLabelMaker("Base Curve")),
       new BaseCurveStrengthRow(store)});
  inlineSliderControlStyle(baseCurve, Qt::AlignLeading);
  // The template argument is the setting's name in the model, which can differ from the label:
  // DisplayWhiteTarget feeds the row shown as "Highlight Peak", and Saturation the one shown as
  // "Desaturate". The two "Strength" rows in this list are told apart by their group's title:
  // ShadowMix under "Split Toning", HighMix under "Highlights Color".
  return {
      baseCurve,
      new ControlsGroupBox(
          {sliderRow<FR::Contrast>(store, &S::contrast, &F::contrast::action, "Contrast"),
           sliderRow<FR::DisplayWhiteTarget>(store, &S::highlightPeak, &F::highlightPeak::action, "Highlight Peak"),
           sliderRow<FR::DisplayBlackTarget>(store, &S::shadowLift, &F::shadowLift::action, "Shadow Lift")}),
      new ControlsGroupBox(
          false, localizedLabel("Split Toning"),
          {sliderRow<FR::TemperatureSkew>(store, &S::splitToningTemp, &F::splitToningTemp::action, "Temp",
                                          EditorControls::temperatureGradientColors()),
           sliderRow<FR::TintSkew>(store, &S::splitToningTint, &F::splitToningTint::action, "Tint",
                                   EditorControls::tintGradientColors()),
           sliderRow<FR::ShadowMix>(store, &S::splitToningStrength, &F::splitToningStrength::action, "Strength")}),
      new ControlsGroupBox(
          false, localizedLabel("Highlights Color"),
          {sliderRow<FR::Temperature>(store, &S::highlightsTemp, &F::highlightsTemp::action, "Temp",
                                      EditorControls::temperatureGradientColors()),
           sliderRow<FR::Tint>(store, &S::highlightsTint, &F::highlightsTint::action, "Tint",
                               EditorControls::tintGradientColors()),
           sliderRow<FR::HighMix>(store, &S::highlightsStrength, &F::highlightsStrength::action, "Strength")}),
      new ControlsGroupBox({sliderRow<FR::Saturation>(store, &S::desaturate, &F::desaturate::action, "Desaturate")}),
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
