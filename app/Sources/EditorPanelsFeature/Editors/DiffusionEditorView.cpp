#include "EditorPanelsFeature/Editors/DiffusionEditorView.h"

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

namespace {

using F = DiffusionEditorFeature;
using S = F::State;

QString localizedString(const char* key) { return QString::fromStdString(localizedText(key)); }

template <class Setting, class Case>
QWidget* sliderRow(const DiffusionEditorView::Store& store, typename F::template Slider<Setting>::State S::*state,
                   typename F::template Slider<Setting>::Action Case::*action, QString label) {
  return new SliderControlView<Control<Setting>>(store.scope(state, action),
                                                 SliderControlLabel::string(std::move(label)));
}

template <class Setting, class Case>
QWidget* channelRow(const DiffusionEditorView::Store& store, typename F::template Slider<Setting>::State S::*state,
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

std::vector<QWidget*> toolsView(const DiffusionEditorView::Store& store) {
  return {
      inlineGroup(new ControlsGroupBox({
          sliderRow<Diffusion::Amount>(store, &S::strength, &F::strength::action, localizedString("Strength")),
          sliderRow<Diffusion::Radius>(store, &S::radius, &F::radius::action, localizedString("Radius")),
      })),
      inlineGroup(new ControlsGroupBox(
          false, localizedLabel("Hue Shift"),
          {channelRow<Diffusion::Red>(store, &S::hueShiftRed, &F::hueShiftRed::action, "R",
                                      EditorControls::redGradientColors()),
           channelRow<Diffusion::Green>(store, &S::hueShiftGreen, &F::hueShiftGreen::action, "G",
                                        EditorControls::greenGradientColors()),
           channelRow<Diffusion::Blue>(store, &S::hueShiftBlue, &F::hueShiftBlue::action, "B",
                                       EditorControls::blueGradientColors())})),
  };
}

}  // namespace

DiffusionEditorView::DiffusionEditorView(Store store, QWidget* parent)
    : ToolEditorView(store, toolsView(store), parent) {}

template class ToolEditorView<DiffusionEditorFeature>;
template class EditorHeaderEnabledToggle<DiffusionEditorFeature>;
template class EditorHeaderResetButton<DiffusionEditorFeature>;
template class EditorHeaderAuditioningLabel<DiffusionEditorFeature>;

}  // namespace pelora
