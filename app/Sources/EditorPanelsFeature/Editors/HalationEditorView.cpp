#include "EditorPanelsFeature/Editors/HalationEditorView.h"

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/ToggleControlView.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

namespace {

using F = HalationEditorFeature;
using S = F::State;

QString localizedString(const char* key) { return QString::fromStdString(localizedText(key)); }

template <class Setting, class Case>
QWidget* sliderRow(const HalationEditorView::Store& store, typename F::template Slider<Setting>::State S::*state,
                   typename F::template Slider<Setting>::Action Case::*action, QString label) {
  return new SliderControlView<Control<Setting>>(store.scope(state, action),
                                                 SliderControlLabel::string(std::move(label)));
}

template <class Setting, class Case>
QWidget* channelRow(const HalationEditorView::Store& store, typename F::template Slider<Setting>::State S::*state,
                    typename F::template Slider<Setting>::Action Case::*action, const char* letter,
                    SliderColorScheme scheme) {
  QWidget* row = sliderRow<Setting>(store, state, action, QString::fromLatin1(letter));
  sliderColorScheme(row, std::move(scheme));
  return row;
}

QWidget* inlineGroup(ControlsGroupBox* box) {
  inlineSliderControlStyle(box, Qt::AlignLeading);
  return box;
}

std::vector<QWidget*> toolsView(const HalationEditorView::Store& store) {
  return {
      inlineGroup(new ControlsGroupBox({
          sliderRow<Halation::Amount>(store, &S::strength, &F::strength::action, localizedString("Strength")),
          sliderRow<Halation::Size>(store, &S::size, &F::size::action, localizedString("Size")),
          new ToggleControlView<Control<Halation::ClipNegative>>(store.scope(&S::clipNegative, &F::clipNegative::action),
                                                                 localizedLabelMaker("Sharpness Conservation")),
      })),
      inlineGroup(new ControlsGroupBox(
          false, localizedLabel("Hue Shift"),
          {channelRow<Halation::Red>(store, &S::hueShiftRed, &F::hueShiftRed::action, "R",
                                      EditorControls::redGradientColors()),
           channelRow<Halation::Green>(store, &S::hueShiftGreen, &F::hueShiftGreen::action, "G",
                                        EditorControls::greenGradientColors()),
           channelRow<Halation::Blue>(store, &S::hueShiftBlue, &F::hueShiftBlue::action, "B",
                                       EditorControls::blueGradientColors())})),
  };
}

}  // namespace

HalationEditorView::HalationEditorView(Store store, QWidget* parent)
    : ToolEditorView(store, toolsView(store), parent) {}

template class ToolEditorView<HalationEditorFeature>;
template class EditorHeaderEnabledToggle<HalationEditorFeature>;
template class EditorHeaderResetButton<HalationEditorFeature>;
template class EditorHeaderAuditioningLabel<HalationEditorFeature>;

}  // namespace pelora
