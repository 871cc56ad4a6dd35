// The white balance editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/ToolEditorViews.h"
#include "EditorPanelsFeature/Editors/WhiteBalanceEditorFeature.h"

namespace pelora {

extern template class ToolEditorView<WhiteBalanceEditorFeature>;

// One group without a header: "Temp" and "Tint" inline, labels at the
// trailing edge, in the temperature and tint track colours. Each row
// follows its own chain (the tool's switch, then its setting's); the whole
// body is disabled while the tool's chain is off.
class WhiteBalanceEditorView final : public ToolEditorView<WhiteBalanceEditorFeature> {
 public:
  explicit WhiteBalanceEditorView(StoreView<State, Action> store, QWidget* parent = nullptr);
};

using WhiteBalanceEnabledToggle = EditorHeaderEnabledToggle<WhiteBalanceEditorFeature>;
using WhiteBalanceResetButton = EditorHeaderResetButton<WhiteBalanceEditorFeature>;
using WhiteBalanceAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<WhiteBalanceEditorFeature>;

extern template class EditorHeaderEnabledToggle<WhiteBalanceEditorFeature>;
extern template class EditorHeaderResetButton<WhiteBalanceEditorFeature>;
extern template class EditorHeaderAuditioningLabel<WhiteBalanceEditorFeature>;

}  // namespace pelora
