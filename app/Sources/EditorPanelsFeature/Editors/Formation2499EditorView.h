// The Formation2499 editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/Formation2499EditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using Formation2499EditorView = ToolEditorView<Formation2499EditorFeature>;
using Formation2499EnabledToggle = EditorHeaderEnabledToggle<Formation2499EditorFeature>;
using Formation2499ResetButton = EditorHeaderResetButton<Formation2499EditorFeature>;
using Formation2499AuditioningLabelViewModifier = EditorHeaderAuditioningLabel<Formation2499EditorFeature>;

extern template class ToolEditorView<Formation2499EditorFeature>;
extern template class EditorHeaderEnabledToggle<Formation2499EditorFeature>;
extern template class EditorHeaderResetButton<Formation2499EditorFeature>;
extern template class EditorHeaderAuditioningLabel<Formation2499EditorFeature>;

}  // namespace pelora
