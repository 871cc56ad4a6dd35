// The whiteBalance editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/WhiteBalanceEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using WhiteBalanceEditorView = ToolEditorView<WhiteBalanceEditorFeature>;
using WhiteBalanceEnabledToggle = EditorHeaderEnabledToggle<WhiteBalanceEditorFeature>;
using WhiteBalanceResetButton = EditorHeaderResetButton<WhiteBalanceEditorFeature>;
using WhiteBalanceAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<WhiteBalanceEditorFeature>;

extern template class ToolEditorView<WhiteBalanceEditorFeature>;
extern template class EditorHeaderEnabledToggle<WhiteBalanceEditorFeature>;
extern template class EditorHeaderResetButton<WhiteBalanceEditorFeature>;
extern template class EditorHeaderAuditioningLabel<WhiteBalanceEditorFeature>;

}  // namespace pelora
