// The contrast editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/ContrastEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

extern template class ToolEditorView<ContrastEditorFeature>;

// Four parts 30 apart, every row inline with its label at the leading edge
// of one shared column: contrast and pivot; highlights and shadows; gain,
// power, lift and offset; saturation above a note that contrast moves
// saturation too. The pivot row is faded while contrast and pivot both sit
// at their defaults. The whole is disabled while the editor's chain is off.
class ContrastEditorView final : public ToolEditorView<ContrastEditorFeature> {
 public:
  using Store = StoreView<State, Action>;
  explicit ContrastEditorView(Store store, QWidget* parent = nullptr);
};

using ContrastEnabledToggle = EditorHeaderEnabledToggle<ContrastEditorFeature>;
using ContrastResetButton = EditorHeaderResetButton<ContrastEditorFeature>;
using ContrastAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<ContrastEditorFeature>;

extern template class EditorHeaderEnabledToggle<ContrastEditorFeature>;
extern template class EditorHeaderResetButton<ContrastEditorFeature>;
extern template class EditorHeaderAuditioningLabel<ContrastEditorFeature>;

}  // namespace pelora
