// The halation editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/HalationEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using HalationEditorView = ToolEditorView<HalationEditorFeature>;
using HalationEnabledToggle = EditorHeaderEnabledToggle<HalationEditorFeature>;
using HalationResetButton = EditorHeaderResetButton<HalationEditorFeature>;
using HalationAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<HalationEditorFeature>;

extern template class ToolEditorView<HalationEditorFeature>;
extern template class EditorHeaderEnabledToggle<HalationEditorFeature>;
extern template class EditorHeaderResetButton<HalationEditorFeature>;
extern template class EditorHeaderAuditioningLabel<HalationEditorFeature>;

}  // namespace pelora
