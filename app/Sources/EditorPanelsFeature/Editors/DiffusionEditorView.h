// The diffusion editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/DiffusionEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using DiffusionEditorView = ToolEditorView<DiffusionEditorFeature>;
using DiffusionEnabledToggle = EditorHeaderEnabledToggle<DiffusionEditorFeature>;
using DiffusionResetButton = EditorHeaderResetButton<DiffusionEditorFeature>;
using DiffusionAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<DiffusionEditorFeature>;

extern template class ToolEditorView<DiffusionEditorFeature>;
extern template class EditorHeaderEnabledToggle<DiffusionEditorFeature>;
extern template class EditorHeaderResetButton<DiffusionEditorFeature>;
extern template class EditorHeaderAuditioningLabel<DiffusionEditorFeature>;

}  // namespace pelora
