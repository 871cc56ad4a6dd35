/*
 * Lays out the halation editor as two groups of rows and hands them to the generic tool editor
 * view. Each row gets the editor's store together with the state member and action case of its
 * child, so what the user changes goes back through the feature's reducer. The shared view and
 * header templates are also instantiated here for halation.
 */
#include "EditorPanelsFeature/Editors/HalationEditorView.h"

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Controls/ToggleControlView.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

namespace {

using HalationState = HalationEditorFeature::State;

std::vector<QWidget*> halationToolsView(const HalationEditorView::Store& store) {
  using F = HalationEditorFeature;
  using S = HalationState;
  // The type argument, state member and action case of a row must all name the same child:
  // `hueShiftRed` holds a slider over Halation::Red, so its row is channelRow<Halation::Red>.
  return {
      inlineStyle(new ControlsGroupBox({
          sliderRow<Halation::Amount>(store, &S::strength, &F::strength::action, "Strength"),
          sliderRow<Halation::Size>(store, &S::size, &F::size::action, "Size"),
          new ToggleControlView<Control<Halation::ClipNegative>>(
              store.scope(&S::clipNegative, &F::clipNegative::action), localizedLabelMaker("Sharpness Conservation")),
      })),
      inlineStyle(new ControlsGroupBox(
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

// The groups are built as an argument of the base constructor, before any part of this view
// exists, so halationToolsView must work from the store alone.
HalationEditorView::HalationEditorView(Store store, QWidget* parent)
    : ToolEditorView(store, halationToolsView(store), parent) {}

// The header declares these four as extern templates, so units including it rely on the
// definitions emitted here.
template class ToolEditorView<HalationEditorFeature>;
template class EditorHeaderEnabledToggle<HalationEditorFeature>;
template class EditorHeaderResetButton<HalationEditorFeature>;
template class EditorHeaderAuditioningLabel<HalationEditorFeature>;

}  // namespace pelora
