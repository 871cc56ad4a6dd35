// The sharpen editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/SharpenEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using SharpenEditorView = ToolEditorView<SharpenEditorFeature>;
using SharpenEnabledToggle = EditorHeaderEnabledToggle<SharpenEditorFeature>;
using SharpenResetButton = EditorHeaderResetButton<SharpenEditorFeature>;
using SharpenAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<SharpenEditorFeature>;

extern template class ToolEditorView<SharpenEditorFeature>;
extern template class EditorHeaderEnabledToggle<SharpenEditorFeature>;
extern template class EditorHeaderResetButton<SharpenEditorFeature>;
extern template class EditorHeaderAuditioningLabel<SharpenEditorFeature>;

}  // namespace pelora
