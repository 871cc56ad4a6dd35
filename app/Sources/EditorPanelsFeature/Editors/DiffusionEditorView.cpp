#include "EditorPanelsFeature/Editors/DiffusionEditorView.h"

namespace pelora {

template class ToolEditorView<DiffusionEditorFeature>;
template class EditorHeaderEnabledToggle<DiffusionEditorFeature>;
template class EditorHeaderResetButton<DiffusionEditorFeature>;
template class EditorHeaderAuditioningLabel<DiffusionEditorFeature>;

}  // namespace pelora
