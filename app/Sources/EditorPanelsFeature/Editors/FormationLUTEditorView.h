// The FormationLUT editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/FormationLUTEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using FormationLUTEditorView = ToolEditorView<FormationLUTEditorFeature>;
using FormationLUTEnabledToggle = EditorHeaderEnabledToggle<FormationLUTEditorFeature>;
using FormationLUTResetButton = EditorHeaderResetButton<FormationLUTEditorFeature>;
using FormationLUTAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<FormationLUTEditorFeature>;

extern template class ToolEditorView<FormationLUTEditorFeature>;
extern template class EditorHeaderEnabledToggle<FormationLUTEditorFeature>;
extern template class EditorHeaderResetButton<FormationLUTEditorFeature>;
extern template class EditorHeaderAuditioningLabel<FormationLUTEditorFeature>;

}  // namespace pelora
