// The 2499 formation editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/Formation2499EditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

extern template class ToolEditorView<Formation2499EditorFeature>;

// Three groups 30 apart: an untitled one of "Base Saturation", the three
// "Desaturate" rows and "Density of Highest Saturation"; "Hue Shift" and
// "Specular Hue Shift", each of inline "R", "G" and "B" rows drawn in their
// channel's colours. The whole is disabled while the editor's chain is off.
class Formation2499EditorView final : public ToolEditorView<Formation2499EditorFeature> {
 public:
  using Store = StoreView<State, Action>;
  explicit Formation2499EditorView(Store store, QWidget* parent = nullptr);
};

using Formation2499EnabledToggle = EditorHeaderEnabledToggle<Formation2499EditorFeature>;
using Formation2499ResetButton = EditorHeaderResetButton<Formation2499EditorFeature>;
using Formation2499AuditioningLabelViewModifier = EditorHeaderAuditioningLabel<Formation2499EditorFeature>;

extern template class EditorHeaderEnabledToggle<Formation2499EditorFeature>;
extern template class EditorHeaderResetButton<Formation2499EditorFeature>;
extern template class EditorHeaderAuditioningLabel<Formation2499EditorFeature>;

}  // namespace pelora
