// The halation editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/HalationEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

extern template class ToolEditorView<HalationEditorFeature>;

// Two inline groups with leading alignment: "Strength", "Size" and the
// "Sharpness Conservation" toggle without header, then "Hue Shift" with
// "R", "G", "B" in their channels' colours. The whole is disabled while the
// editor's chain is off.
class HalationEditorView final : public ToolEditorView<HalationEditorFeature> {
 public:
  using Store = StoreView<State, Action>;
  explicit HalationEditorView(Store store, QWidget* parent = nullptr);
};

using HalationEnabledToggle = EditorHeaderEnabledToggle<HalationEditorFeature>;
using HalationResetButton = EditorHeaderResetButton<HalationEditorFeature>;
using HalationAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<HalationEditorFeature>;

extern template class EditorHeaderEnabledToggle<HalationEditorFeature>;
extern template class EditorHeaderResetButton<HalationEditorFeature>;
extern template class EditorHeaderAuditioningLabel<HalationEditorFeature>;

}  // namespace pelora
