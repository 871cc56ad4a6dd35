// The diffusion editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/DiffusionEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

extern template class ToolEditorView<DiffusionEditorFeature>;

// Two inline groups with leading alignment: "Strength" and "Radius" without
// header, then "Hue Shift" with "R", "G", "B" in their channels' colours.
// The whole is disabled while the editor's chain is off.
class DiffusionEditorView final : public ToolEditorView<DiffusionEditorFeature> {
 public:
  using Store = StoreView<State, Action>;
  explicit DiffusionEditorView(Store store, QWidget* parent = nullptr);
};

using DiffusionEnabledToggle = EditorHeaderEnabledToggle<DiffusionEditorFeature>;
using DiffusionResetButton = EditorHeaderResetButton<DiffusionEditorFeature>;
using DiffusionAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<DiffusionEditorFeature>;

extern template class EditorHeaderEnabledToggle<DiffusionEditorFeature>;
extern template class EditorHeaderResetButton<DiffusionEditorFeature>;
extern template class EditorHeaderAuditioningLabel<DiffusionEditorFeature>;

}  // namespace pelora
