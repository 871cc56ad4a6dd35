#include "EditorPanelsFeature/Editors/GrainEditorView.h"

namespace pelora {

template class ToolEditorView<GrainEditorFeature>;
template class EditorHeaderEnabledToggle<GrainEditorFeature>;
template class EditorHeaderResetButton<GrainEditorFeature>;
template class EditorHeaderAuditioningLabel<GrainEditorFeature>;

}  // namespace pelora
