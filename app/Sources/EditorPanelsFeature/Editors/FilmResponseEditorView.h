// The film response editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/FilmResponseEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

extern template class ToolEditorView<FilmResponseEditorFeature>;

// Five groups 30 apart: the base curve picker with its strength (inline,
// labels at the leading edge); contrast, highlight peak and shadow lift;
// "Split Toning" and "Highlights Color", each a temperature, a tint and a
// strength; desaturate. The curve's strength is disabled while no curve is
// chosen. The whole is disabled while the editor's chain is off.
class FilmResponseEditorView final : public ToolEditorView<FilmResponseEditorFeature> {
 public:
  using Store = StoreView<State, Action>;
  explicit FilmResponseEditorView(Store store, QWidget* parent = nullptr);
};

using FilmResponseEnabledToggle = EditorHeaderEnabledToggle<FilmResponseEditorFeature>;
using FilmResponseResetButton = EditorHeaderResetButton<FilmResponseEditorFeature>;
using FilmResponseAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<FilmResponseEditorFeature>;

extern template class EditorHeaderEnabledToggle<FilmResponseEditorFeature>;
extern template class EditorHeaderResetButton<FilmResponseEditorFeature>;
extern template class EditorHeaderAuditioningLabel<FilmResponseEditorFeature>;

}  // namespace pelora
