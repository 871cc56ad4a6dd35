#include "EditorPanelsFeature/Editors/WhiteBalanceEditorView.h"

namespace pelora {

template class ToolEditorView<WhiteBalanceEditorFeature>;
template class EditorHeaderEnabledToggle<WhiteBalanceEditorFeature>;
template class EditorHeaderResetButton<WhiteBalanceEditorFeature>;
template class EditorHeaderAuditioningLabel<WhiteBalanceEditorFeature>;

}  // namespace pelora
