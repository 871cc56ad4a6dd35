#include "EditorPanelsFeature/Editors/DiffusionEditorView.h"

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

namespace {

using DiffusionState = DiffusionEditorFeature::State;

std::vector<QWidget*> diffusionToolsView(const DiffusionEditorView::Store& store) {
  return {
      inlineStyle(new ControlsGroupBox({
          sliderRow<Diffusion::Amount>(store, &DiffusionState::strength, &DiffusionEditorFeature::strength::action, "Strength"),
          sliderRow<Diffusion::Radius>(store, &DiffusionState::radius, &DiffusionEditorFeature::radius::action, "Radius"),
      })),
      inlineStyle(new ControlsGroupBox(
          false, localizedLabel("Hue Shift"),
          {channelRow<Diffusion::Red>(store, &DiffusionState::hueShiftRed, &DiffusionEditorFeature::hueShiftRed::action, "R",
                                      EditorControls::redGradientColors()),
           channelRow<Diffusion::Green>(store, &DiffusionState::hueShiftGreen, &DiffusionEditorFeature::hueShiftGreen::action, "G",
                                        EditorControls::greenGradientColors()),
           channelRow<Diffusion::Blue>(store, &DiffusionState::hueShiftBlue, &DiffusionEditorFeature::hueShiftBlue::action, "B",
                                       EditorControls::blueGradientColors())})),
  };
}

}  // namespace

DiffusionEditorView::DiffusionEditorView(Store store, QWidget* parent)
    : ToolEditorView(store, diffusionToolsView(store), parent) {}

template class ToolEditorView<DiffusionEditorFeature>;
template class EditorHeaderEnabledToggle<DiffusionEditorFeature>;
template class EditorHeaderResetButton<DiffusionEditorFeature>;
template class EditorHeaderAuditioningLabel<DiffusionEditorFeature>;

}  // namespace pelora
