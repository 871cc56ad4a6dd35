/*
 * Lays out the diffusion editor's panel as two groups, strength with radius and the three hue
 * shifts. Each row joins a child of the feature's state to the action that reports its changes,
 * and the finished groups are handed to the tool-editor view. The template pieces of the editor
 * and its header are compiled here for the other units.
 */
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

// The widgets are created without a parent, so the caller must place them; the order of the list
// is the order they are handed on in.
std::vector<QWidget*> diffusionToolsView(const DiffusionEditorView::Store& store) {
  using F = DiffusionEditorFeature;
  using S = DiffusionState;
  // The style is applied group by group here, so a group added to this list needs its own
  // `inlineStyle`.
  return {
      inlineStyle(new ControlsGroupBox({
          sliderRow<Diffusion::Amount>(store, &S::strength, &F::strength::action, "Strength"),
          sliderRow<Diffusion::Radius>(store, &S::radius, &F::radius::action, "Radius"),
      })),
      inlineStyle(new ControlsGroupBox(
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
    : ToolEditorView(store, diffusionToolsView(store), parent) {}

// The view header declares these four `extern`, so this unit has to define them or the units that
// build the pieces will not link.
template class ToolEditorView<DiffusionEditorFeature>;
template class EditorHeaderEnabledToggle<DiffusionEditorFeature>;
template class EditorHeaderResetButton<DiffusionEditorFeature>;
template class EditorHeaderAuditioningLabel<DiffusionEditorFeature>;

}  // namespace pelora
