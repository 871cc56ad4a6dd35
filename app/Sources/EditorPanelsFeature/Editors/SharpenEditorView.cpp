#include "EditorPanelsFeature/Editors/SharpenEditorView.h"

namespace pelora {

template class ToolEditorView<SharpenEditorFeature>;
template class EditorHeaderEnabledToggle<SharpenEditorFeature>;
template class EditorHeaderResetButton<SharpenEditorFeature>;
template class EditorHeaderAuditioningLabel<SharpenEditorFeature>;

}  // namespace pelora
