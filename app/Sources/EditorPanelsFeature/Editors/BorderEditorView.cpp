#include "EditorPanelsFeature/Editors/BorderEditorView.h"

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Localization.h"

namespace pelora {

namespace {

using BorderState = BorderEditorFeature::State;

std::vector<QWidget*> borderToolsView(const BorderEditorView::Store& store) {
  return {new ControlsGroupBox({
      sliderRow<Border::Exposure>(store, &BorderState::exposure, &BorderEditorFeature::exposure::action, "Exposure"),
      sliderRow<Border::Temperature>(store, &BorderState::temperature, &BorderEditorFeature::temperature::action, "Temperature"),
      sliderRow<Border::Tint>(store, &BorderState::tint, &BorderEditorFeature::tint::action, "Tint"),
      sliderRow<Border::Blur>(store, &BorderState::blur, &BorderEditorFeature::blur::action, "Blur"),
      sliderRow<Border::Thickness>(store, &BorderState::thickness, &BorderEditorFeature::thickness::action, "Thickness"),
      sliderRow<Border::Radius>(store, &BorderState::radius, &BorderEditorFeature::radius::action, "Radius"),
      sliderRow<Border::AspectRatio>(store, &BorderState::aspectRatio, &BorderEditorFeature::aspectRatio::action, "Aspect Ratio"),
  })};
}

}  // namespace

BorderEditorView::BorderEditorView(Store store, QWidget* parent) : ToolEditorView(store, borderToolsView(store), parent) {}

template class ToolEditorView<BorderEditorFeature>;
template class EditorHeaderEnabledToggle<BorderEditorFeature>;
template class EditorHeaderResetButton<BorderEditorFeature>;
template class EditorHeaderAuditioningLabel<BorderEditorFeature>;

}  // namespace pelora
