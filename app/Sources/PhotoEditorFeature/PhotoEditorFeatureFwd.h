// The photo editor's name and its nested types, declared only: enough for a
// view to name the editor's store (StoreView<PhotoEditorFeature::State,
// PhotoEditorFeature::Action>) without compiling the develop and geometry
// editors, the photo's information and the scopes behind it.
// PhotoEditorFeature.h defines them.
#pragma once

#include "FeatureStore/Effect.h"

namespace pelora {

// The widths of the develop editor's side panels (PhotoEditorFeature.h).
struct DetailEditorPreferences;

struct PhotoEditorFeature {
  struct State;

  struct info;
  struct geometryEditor;
  struct detailEditor;
  struct editableItemChanged;
  struct modeChanged;
  struct cropButtonTapped;
  struct task;
  struct recordStored;
  struct Action;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
