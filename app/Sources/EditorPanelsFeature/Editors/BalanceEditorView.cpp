#include "EditorPanelsFeature/Editors/BalanceEditorView.h"

namespace pelora {

template class ToolEditorView<BalanceEditorFeature>;
template class EditorHeaderEnabledToggle<BalanceEditorFeature>;
template class EditorHeaderResetButton<BalanceEditorFeature>;
template class EditorHeaderAuditioningLabel<BalanceEditorFeature>;

}  // namespace pelora
