// The hosted editor's own store: one case per editor, the case the host's
// state holds, carrying a store of that editor scoped to its state and
// action case. The generic views switch over it to pick the editor's
// element.
#pragma once

#include <variant>

#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelDetailFeature.h"
#include "FeatureStore/Store.h"

namespace pelora {

template <class F>
using EditorStore = StoreView<typename F::State, typename F::Action>;

struct EditorPanelDetailFeature::CaseScope {
  std::variant<EditorStore<InputCIRAWEditorFeature>, EditorStore<InputLibRAWEditorFeature>,
               EditorStore<Formation2499EditorFeature>, EditorStore<FormationLUTEditorFeature>,
               EditorStore<BalanceEditorFeature>, EditorStore<BorderEditorFeature>,
               EditorStore<ColorControlsEditorFeature>, EditorStore<ContrastEditorFeature>,
               EditorStore<DiffusionEditorFeature>, EditorStore<FilmResponseEditorFeature>,
               EditorStore<GrainEditorFeature>, EditorStore<HalationEditorFeature>, EditorStore<SharpenEditorFeature>,
               EditorStore<VignetteEditorFeature>, EditorStore<WhiteBalanceEditorFeature>>
      store;

  // The case `store`'s state holds now.
  static CaseScope of(const StoreView<State, Action>& store);
};

}  // namespace pelora
