// Internal to the host's views: the four elements of each of the fifteen
// editors, by the type of the editor's store.
#pragma once

#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelCaseScope.h"
#include "EditorPanelsFeature/Editors/BalanceEditorView.h"
#include "EditorPanelsFeature/Editors/BorderEditorView.h"
#include "EditorPanelsFeature/Editors/ColorControlsEditorView.h"
#include "EditorPanelsFeature/Editors/ContrastEditorView.h"
#include "EditorPanelsFeature/Editors/DiffusionEditorView.h"
#include "EditorPanelsFeature/Editors/FilmResponseEditorView.h"
#include "EditorPanelsFeature/Editors/Formation2499EditorView.h"
#include "EditorPanelsFeature/Editors/FormationLUTEditorView.h"
#include "EditorPanelsFeature/Editors/GrainEditorView.h"
#include "EditorPanelsFeature/Editors/HalationEditorView.h"
#include "EditorPanelsFeature/Editors/InputEditorViews.h"
#include "EditorPanelsFeature/Editors/SharpenEditorView.h"
#include "EditorPanelsFeature/Editors/VignetteEditorView.h"
#include "EditorPanelsFeature/Editors/WhiteBalanceEditorView.h"

namespace pelora::detail {

// Declared without a definition on purpose of lookup: a store type with no specialization below
// fails to compile where a view names its element, instead of failing at run time.
template <class Store>
struct EditorElements;

// Keyed by the store's type, since that is what a visitor over CaseScope receives. For example,
// (GrainEditorFeature, Grain) maps EditorStore<GrainEditorFeature> to GrainEditorView,
// GrainEnabledToggle, GrainResetButton and GrainAuditioningLabelViewModifier, so an editor's four
// classes must follow this naming.
#define PELORA_EDITOR_ELEMENTS(Feature, Name)                 \
  template <>                                                 \
  struct EditorElements<EditorStore<Feature>> {               \
    using View = Name##EditorView;                            \
    using Toggle = Name##EnabledToggle;                       \
    using Reset = Name##ResetButton;                          \
    using Label = Name##AuditioningLabelViewModifier;         \
  };
// One line for each alternative of CaseScope's variant, in any order. std::visit instantiates its
// visitor for every alternative, so an editor added to the variant but not here breaks the build
// of the generic views.
PELORA_EDITOR_ELEMENTS(InputCIRAWEditorFeature, InputCIRAW)
PELORA_EDITOR_ELEMENTS(InputLibRAWEditorFeature, InputLibRAW)
PELORA_EDITOR_ELEMENTS(Formation2499EditorFeature, Formation2499)
PELORA_EDITOR_ELEMENTS(FormationLUTEditorFeature, FormationLUT)
PELORA_EDITOR_ELEMENTS(BalanceEditorFeature, Balance)
PELORA_EDITOR_ELEMENTS(BorderEditorFeature, Border)
PELORA_EDITOR_ELEMENTS(ColorControlsEditorFeature, ColorControls)
PELORA_EDITOR_ELEMENTS(ContrastEditorFeature, Contrast)
PELORA_EDITOR_ELEMENTS(DiffusionEditorFeature, Diffusion)
PELORA_EDITOR_ELEMENTS(FilmResponseEditorFeature, FilmResponse)
PELORA_EDITOR_ELEMENTS(GrainEditorFeature, Grain)
PELORA_EDITOR_ELEMENTS(HalationEditorFeature, Halation)
PELORA_EDITOR_ELEMENTS(SharpenEditorFeature, Sharpen)
PELORA_EDITOR_ELEMENTS(VignetteEditorFeature, Vignette)
PELORA_EDITOR_ELEMENTS(WhiteBalanceEditorFeature, WhiteBalance)
#undef PELORA_EDITOR_ELEMENTS

}  // namespace pelora::detail
