// The balance editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/BalanceEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using BalanceEditorView = ToolEditorView<BalanceEditorFeature>;
using BalanceEnabledToggle = EditorHeaderEnabledToggle<BalanceEditorFeature>;
using BalanceResetButton = EditorHeaderResetButton<BalanceEditorFeature>;
using BalanceAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<BalanceEditorFeature>;

extern template class ToolEditorView<BalanceEditorFeature>;
extern template class EditorHeaderEnabledToggle<BalanceEditorFeature>;
extern template class EditorHeaderResetButton<BalanceEditorFeature>;
extern template class EditorHeaderAuditioningLabel<BalanceEditorFeature>;

}  // namespace pelora
