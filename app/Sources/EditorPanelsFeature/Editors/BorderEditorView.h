// The border editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/BorderEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using BorderEditorView = ToolEditorView<BorderEditorFeature>;
using BorderEnabledToggle = EditorHeaderEnabledToggle<BorderEditorFeature>;
using BorderResetButton = EditorHeaderResetButton<BorderEditorFeature>;
using BorderAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<BorderEditorFeature>;

extern template class ToolEditorView<BorderEditorFeature>;
extern template class EditorHeaderEnabledToggle<BorderEditorFeature>;
extern template class EditorHeaderResetButton<BorderEditorFeature>;
extern template class EditorHeaderAuditioningLabel<BorderEditorFeature>;

}  // namespace pelora
