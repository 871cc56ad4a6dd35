#include "EditorPanelsFeature/Editors/SharpenEditorView.h"

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Localization.h"

namespace pelora {

namespace {

using SharpenState = SharpenEditorFeature::State;

std::vector<QWidget*> sharpenToolsView(const SharpenEditorView::Store& store) {
  return {new ControlsGroupBox({
      sliderRow<Sharpen::Power>(store, &SharpenState::power, &SharpenEditorFeature::power::action, "Strength"),
      sliderRow<Sharpen::Size>(store, &SharpenState::size, &SharpenEditorFeature::size::action, "Frequency"),
      sliderRow<Sharpen::Amount>(store, &SharpenState::strength, &SharpenEditorFeature::strength::action, "Halo Reduction"),
      sliderRow<Sharpen::Offset>(store, &SharpenState::offset, &SharpenEditorFeature::offset::action, "Grain Overshoot Reduction"),
  })};
}

}  // namespace

SharpenEditorView::SharpenEditorView(Store store, QWidget* parent) : ToolEditorView(store, sharpenToolsView(store), parent) {}

template class ToolEditorView<SharpenEditorFeature>;
template class EditorHeaderEnabledToggle<SharpenEditorFeature>;
template class EditorHeaderResetButton<SharpenEditorFeature>;
template class EditorHeaderAuditioningLabel<SharpenEditorFeature>;

}  // namespace pelora
