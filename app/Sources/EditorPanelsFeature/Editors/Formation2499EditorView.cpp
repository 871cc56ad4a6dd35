#include "EditorPanelsFeature/Editors/Formation2499EditorView.h"

namespace pelora {

template class ToolEditorView<Formation2499EditorFeature>;
template class EditorHeaderEnabledToggle<Formation2499EditorFeature>;
template class EditorHeaderResetButton<Formation2499EditorFeature>;
template class EditorHeaderAuditioningLabel<Formation2499EditorFeature>;

}  // namespace pelora
