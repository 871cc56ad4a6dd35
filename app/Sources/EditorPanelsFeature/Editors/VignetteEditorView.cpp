#include "EditorPanelsFeature/Editors/VignetteEditorView.h"

namespace pelora {

template class ToolEditorView<VignetteEditorFeature>;
template class EditorHeaderEnabledToggle<VignetteEditorFeature>;
template class EditorHeaderResetButton<VignetteEditorFeature>;
template class EditorHeaderAuditioningLabel<VignetteEditorFeature>;

}  // namespace pelora
