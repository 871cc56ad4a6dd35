// The grain editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/GrainEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using GrainEditorView = ToolEditorView<GrainEditorFeature>;
using GrainEnabledToggle = EditorHeaderEnabledToggle<GrainEditorFeature>;
using GrainResetButton = EditorHeaderResetButton<GrainEditorFeature>;
using GrainAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<GrainEditorFeature>;

extern template class ToolEditorView<GrainEditorFeature>;
extern template class EditorHeaderEnabledToggle<GrainEditorFeature>;
extern template class EditorHeaderResetButton<GrainEditorFeature>;
extern template class EditorHeaderAuditioningLabel<GrainEditorFeature>;

}  // namespace pelora
