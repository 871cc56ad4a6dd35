/*
 * Lays out the sharpen editor: a local function makes the rows from the store, and the constructor
 * hands them to the shared body, which stacks them and follows the chain.
 */
#include "EditorPanelsFeature/Editors/SharpenEditorView.h"

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Localization.h"

namespace pelora {

namespace {

using SharpenState = SharpenEditorFeature::State;

std::vector<QWidget*> sharpenToolsView(const SharpenEditorView::Store& store) {
  using F = SharpenEditorFeature;
  using S = SharpenState;
  return {new ControlsGroupBox({
      sliderRow<Sharpen::Power>(store, &S::power, &F::power::action, "Strength"),
      sliderRow<Sharpen::Size>(store, &S::size, &F::size::action, "Frequency"),
      sliderRow<Sharpen::Amount>(store, &S::strength, &F::strength::action, "Halo Reduction"),
      sliderRow<Sharpen::Offset>(store, &S::offset, &F::offset::action, "Grain Overshoot Reduction"),
  })};
}

}  // namespace

// Both arguments need `store`, and C++ leaves open which is evaluated first, so it must not be
// moved into the base here: the rows could be built from an emptied store.
SharpenEditorView::SharpenEditorView(Store store, QWidget* parent)
    : ToolEditorView(store, sharpenToolsView(store), parent) {}

// The header declares these four `extern`, so other units rely on the code generated here; without
// a line, its uses there could fail to link.
template class ToolEditorView<SharpenEditorFeature>;
template class EditorHeaderEnabledToggle<SharpenEditorFeature>;
template class EditorHeaderResetButton<SharpenEditorFeature>;
template class EditorHeaderAuditioningLabel<SharpenEditorFeature>;

}  // namespace pelora
