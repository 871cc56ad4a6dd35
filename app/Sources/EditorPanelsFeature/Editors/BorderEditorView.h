// The border editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/BorderEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

extern template class ToolEditorView<BorderEditorFeature>;

// One group without header of seven standard rows, in the order of the
// state: "Exposure", "Temperature", "Tint", "Blur", "Thickness", "Radius",
// "Aspect Ratio". The whole is disabled while the editor's chain is off.
class BorderEditorView final : public ToolEditorView<BorderEditorFeature> {
 public:
  using Store = StoreView<State, Action>;
  explicit BorderEditorView(Store store, QWidget* parent = nullptr);
};

using BorderEnabledToggle = EditorHeaderEnabledToggle<BorderEditorFeature>;
using BorderResetButton = EditorHeaderResetButton<BorderEditorFeature>;
using BorderAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<BorderEditorFeature>;

extern template class EditorHeaderEnabledToggle<BorderEditorFeature>;
extern template class EditorHeaderResetButton<BorderEditorFeature>;
extern template class EditorHeaderAuditioningLabel<BorderEditorFeature>;

}  // namespace pelora
