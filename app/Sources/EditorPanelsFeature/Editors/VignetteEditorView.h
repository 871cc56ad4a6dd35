// The vignette editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/VignetteEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using VignetteEditorView = ToolEditorView<VignetteEditorFeature>;
using VignetteEnabledToggle = EditorHeaderEnabledToggle<VignetteEditorFeature>;
using VignetteResetButton = EditorHeaderResetButton<VignetteEditorFeature>;
using VignetteAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<VignetteEditorFeature>;

extern template class ToolEditorView<VignetteEditorFeature>;
extern template class EditorHeaderEnabledToggle<VignetteEditorFeature>;
extern template class EditorHeaderResetButton<VignetteEditorFeature>;
extern template class EditorHeaderAuditioningLabel<VignetteEditorFeature>;

}  // namespace pelora
