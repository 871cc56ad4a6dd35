#include "EditorPanelsFeature/Editors/BorderEditorView.h"

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Localization.h"

namespace pelora {

namespace {

using F = BorderEditorFeature;
using S = F::State;

std::vector<QWidget*> toolsView(const BorderEditorView::Store& store) {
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

BorderEditorView::BorderEditorView(Store store, QWidget* parent) : ToolEditorView(store, toolsView(store), parent) {}

template class ToolEditorView<BorderEditorFeature>;
template class EditorHeaderEnabledToggle<BorderEditorFeature>;
template class EditorHeaderResetButton<BorderEditorFeature>;
template class EditorHeaderAuditioningLabel<BorderEditorFeature>;

}  // namespace pelora
