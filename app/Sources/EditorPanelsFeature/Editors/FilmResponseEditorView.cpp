#include "EditorPanelsFeature/Editors/FilmResponseEditorView.h"

namespace pelora {

template class ToolEditorView<FilmResponseEditorFeature>;
template class EditorHeaderEnabledToggle<FilmResponseEditorFeature>;
template class EditorHeaderResetButton<FilmResponseEditorFeature>;
template class EditorHeaderAuditioningLabel<FilmResponseEditorFeature>;

}  // namespace pelora
