// The filmResponse editor's body and its header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/FilmResponseEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

namespace pelora {

using FilmResponseEditorView = ToolEditorView<FilmResponseEditorFeature>;
using FilmResponseEnabledToggle = EditorHeaderEnabledToggle<FilmResponseEditorFeature>;
using FilmResponseResetButton = EditorHeaderResetButton<FilmResponseEditorFeature>;
using FilmResponseAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<FilmResponseEditorFeature>;

// These instantiations are compiled once, in the matching .cpp, and units that include this header
// link to them. An extern line needs its definition there: without it, code that uses the
// template's non-inline members fails at link time.
extern template class ToolEditorView<FilmResponseEditorFeature>;
extern template class EditorHeaderEnabledToggle<FilmResponseEditorFeature>;
extern template class EditorHeaderResetButton<FilmResponseEditorFeature>;
extern template class EditorHeaderAuditioningLabel<FilmResponseEditorFeature>;

}  // namespace pelora
