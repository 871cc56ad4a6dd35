// The develop editor of one photo. For now it holds only what its parents
// read: the render request of the photo with the edits the editor holds, and
// whether those edits differ from the last ones written.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "PhotoRenderingClient/RenderConfig.h"

namespace pelora {

struct DetailEditorFeature {
  struct State {
    // None while the editor has no photo it can render.
    std::optional<RenderConfig> interactiveRenderConfig;
    bool hasUncommittedEdits = false;
    PELORA_RECORD(State, interactiveRenderConfig, hasUncommittedEdits)
  };

  // The editor's controls write its state through bindings.
  struct binding {
    BindingAction<State> action;
    PELORA_UNLABELLED_CASE(binding, "binding", action)
  };
  using Action = std::variant<binding>;

  Effect<Action> reduce(State& state, const Action& action) const {
    const auto& change = std::get<binding>(action).action;
    change.apply(state);
    return Effect<Action>::none();
  }
};

}  // namespace pelora
