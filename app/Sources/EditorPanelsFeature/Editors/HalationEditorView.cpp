#include "EditorPanelsFeature/Editors/HalationEditorView.h"

namespace pelora {

template class ToolEditorView<HalationEditorFeature>;
template class EditorHeaderEnabledToggle<HalationEditorFeature>;
template class EditorHeaderResetButton<HalationEditorFeature>;
template class EditorHeaderAuditioningLabel<HalationEditorFeature>;

}  // namespace pelora
