// The contrast editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/ContrastEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using ContrastEditorView = ToolEditorView<ContrastEditorFeature>;
using ContrastEnabledToggle = EditorHeaderEnabledToggle<ContrastEditorFeature>;
using ContrastResetButton = EditorHeaderResetButton<ContrastEditorFeature>;
using ContrastAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<ContrastEditorFeature>;

// Units that include this header use the instantiations compiled in ContrastEditorView.cpp and
// make none of their own. The two lists must stay equal: an entry here without its definition
// there leaves the constructors unresolved at link time.
extern template class ToolEditorView<ContrastEditorFeature>;
extern template class EditorHeaderEnabledToggle<ContrastEditorFeature>;
extern template class EditorHeaderResetButton<ContrastEditorFeature>;
extern template class EditorHeaderAuditioningLabel<ContrastEditorFeature>;

}  // namespace pelora
