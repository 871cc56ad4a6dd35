#include "EditorPanelsFeature/Editors/ContrastEditorView.h"

namespace pelora {

template class ToolEditorView<ContrastEditorFeature>;
template class EditorHeaderEnabledToggle<ContrastEditorFeature>;
template class EditorHeaderResetButton<ContrastEditorFeature>;
template class EditorHeaderAuditioningLabel<ContrastEditorFeature>;

}  // namespace pelora
