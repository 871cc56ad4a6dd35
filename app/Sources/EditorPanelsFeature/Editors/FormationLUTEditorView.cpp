#include "EditorPanelsFeature/Editors/FormationLUTEditorView.h"

namespace pelora {

template class ToolEditorView<FormationLUTEditorFeature>;
template class EditorHeaderEnabledToggle<FormationLUTEditorFeature>;
template class EditorHeaderResetButton<FormationLUTEditorFeature>;
template class EditorHeaderAuditioningLabel<FormationLUTEditorFeature>;

}  // namespace pelora
