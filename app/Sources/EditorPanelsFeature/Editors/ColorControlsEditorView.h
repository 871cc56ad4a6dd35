// The colorControls editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/ColorControlsEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using ColorControlsEditorView = ToolEditorView<ColorControlsEditorFeature>;
using ColorControlsEnabledToggle = EditorHeaderEnabledToggle<ColorControlsEditorFeature>;
using ColorControlsResetButton = EditorHeaderResetButton<ColorControlsEditorFeature>;
using ColorControlsAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<ColorControlsEditorFeature>;

extern template class ToolEditorView<ColorControlsEditorFeature>;
extern template class EditorHeaderEnabledToggle<ColorControlsEditorFeature>;
extern template class EditorHeaderResetButton<ColorControlsEditorFeature>;
extern template class EditorHeaderAuditioningLabel<ColorControlsEditorFeature>;

}  // namespace pelora
