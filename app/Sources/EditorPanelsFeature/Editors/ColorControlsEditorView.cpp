#include "EditorPanelsFeature/Editors/ColorControlsEditorView.h"

namespace pelora {

template class ToolEditorView<ColorControlsEditorFeature>;
template class EditorHeaderEnabledToggle<ColorControlsEditorFeature>;
template class EditorHeaderResetButton<ColorControlsEditorFeature>;
template class EditorHeaderAuditioningLabel<ColorControlsEditorFeature>;

}  // namespace pelora
