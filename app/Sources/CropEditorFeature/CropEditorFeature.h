// The geometry editor of one photo: crop, straighten and flip. Its state and
// tools are not built yet; the photo editor presents it in crop mode.
#pragma once

#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct CropEditorFeature {
  struct State {
    PELORA_EMPTY_RECORD(State)
  };

  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  using Action = std::variant<task>;

  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora
