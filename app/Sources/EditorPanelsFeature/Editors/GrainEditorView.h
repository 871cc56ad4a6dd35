// The grain editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/GrainEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

extern template class ToolEditorView<GrainEditorFeature>;

// Three groups: "Size", "Softness" (faded while auto-soften is on, in dots)
// and the "Auto-Soften" toggle, inline without header; "Blend" with
// "Overall" and "Tonal Bias", inline; "Texture" with "Grain Color" and the
// channel strengths "R", "G", "B" inline in their channels' colours. The
// whole is disabled while the editor's chain is off.
class GrainEditorView final : public ToolEditorView<GrainEditorFeature> {
 public:
  using Store = StoreView<State, Action>;
  explicit GrainEditorView(Store store, QWidget* parent = nullptr);
};

using GrainEnabledToggle = EditorHeaderEnabledToggle<GrainEditorFeature>;
using GrainResetButton = EditorHeaderResetButton<GrainEditorFeature>;
using GrainAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<GrainEditorFeature>;

extern template class EditorHeaderEnabledToggle<GrainEditorFeature>;
extern template class EditorHeaderResetButton<GrainEditorFeature>;
extern template class EditorHeaderAuditioningLabel<GrainEditorFeature>;

}  // namespace pelora
