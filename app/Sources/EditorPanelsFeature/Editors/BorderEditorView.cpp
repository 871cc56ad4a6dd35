/*
 * Lays out the border editor as a list of slider rows, each tied to one field of the editor's
 * state and to the action that carries its changes. The list is built by a free function and
 * handed to the base view, which gets the same store.
 */
#include "EditorPanelsFeature/Editors/BorderEditorView.h"

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Localization.h"

namespace pelora {

namespace {

using BorderState = BorderEditorFeature::State;

// Takes the store as an argument because it runs while the base class is still being constructed,
// before any member of the view could be used.
std::vector<QWidget*> borderToolsView(const BorderEditorView::Store& store) {
  using F = BorderEditorFeature;
  using S = BorderState;
  return {new ControlsGroupBox({
      sliderRow<Border::Exposure>(store, &S::exposure, &F::exposure::action, "Exposure"),
      sliderRow<Border::Temperature>(store, &S::temperature, &F::temperature::action, "Temperature"),
      sliderRow<Border::Tint>(store, &S::tint, &F::tint::action, "Tint"),
      sliderRow<Border::Blur>(store, &S::blur, &F::blur::action, "Blur"),
      sliderRow<Border::Thickness>(store, &S::thickness, &F::thickness::action, "Thickness"),
      sliderRow<Border::Radius>(store, &S::radius, &F::radius::action, "Radius"),
      sliderRow<Border::AspectRatio>(store, &S::aspectRatio, &F::aspectRatio::action, "Aspect Ratio"),
  })};
}

}  // namespace

BorderEditorView::BorderEditorView(Store store, QWidget* parent)
    : ToolEditorView(store, borderToolsView(store), parent) {}

// These definitions answer the `extern template` lines in the header. Without one of them, units
// that include the header would compile but fail to link.
template class ToolEditorView<BorderEditorFeature>;
template class EditorHeaderEnabledToggle<BorderEditorFeature>;
template class EditorHeaderResetButton<BorderEditorFeature>;
template class EditorHeaderAuditioningLabel<BorderEditorFeature>;

}  // namespace pelora
