#include "EditorPanelsFeature/Editors/BorderEditorView.h"

namespace pelora {

template class ToolEditorView<BorderEditorFeature>;
template class EditorHeaderEnabledToggle<BorderEditorFeature>;
template class EditorHeaderResetButton<BorderEditorFeature>;
template class EditorHeaderAuditioningLabel<BorderEditorFeature>;

}  // namespace pelora
