// The sharpen editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/SharpenEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

extern template class ToolEditorView<SharpenEditorFeature>;

// One group without header of four standard rows: "Strength" (the model's
// power), "Frequency" (size), "Halo Reduction" (amount) and "Grain
// Overshoot Reduction" (offset). The whole is disabled while the editor's
// chain is off.
class SharpenEditorView final : public ToolEditorView<SharpenEditorFeature> {
 public:
  using Store = StoreView<State, Action>;
  explicit SharpenEditorView(Store store, QWidget* parent = nullptr);
};

using SharpenEnabledToggle = EditorHeaderEnabledToggle<SharpenEditorFeature>;
using SharpenResetButton = EditorHeaderResetButton<SharpenEditorFeature>;
using SharpenAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<SharpenEditorFeature>;

extern template class EditorHeaderEnabledToggle<SharpenEditorFeature>;
extern template class EditorHeaderResetButton<SharpenEditorFeature>;
extern template class EditorHeaderAuditioningLabel<SharpenEditorFeature>;

}  // namespace pelora
