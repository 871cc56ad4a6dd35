// The layer editors' name and their nested types, declared only: enough for
// a view to name the editors' store (StoreView<LayerEditorsFeature::State,
// LayerEditorsFeature::Action>) without compiling the fifteen editor panels
// behind it. LayerEditorsFeature.h defines them.
#pragma once

#include "DetailEditorFeature/EditLayer.h"
#include "FeatureStore/Effect.h"

namespace pelora {

// The panel host of one layer (EditorPanelsFeature/EditorPanelFeature/EditorPanelFeature.h).
template <class ID>
struct EditorPanelFeature;

struct LayerEditorsFeature {
  using Editor = EditorPanelFeature<EditLayer::ID>;

  struct WorkingCopy;
  struct State;

  struct editor;
  struct commitIfNeeded;
  struct task;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
