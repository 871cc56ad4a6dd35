// The header of the edit-list column: the titles of the three scopes, and
// below them, while expanded, the selected scope. A title toggles its own
// scope and selects any other:
//   collapsed, any title            → expanded on that scope
//   expanded, the selected title    → collapsed, the selection kept
//   expanded, another title         → stays expanded on that scope
// The flag and the selection are shared values of the caller (the editors
// bind them to the preferences "scopeIsExpanded" and "scopeSelection"); the
// selection is the very value the embedded scopes show.
#pragma once

#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "ScopesFeature/ScopesFeature.h"
#include "SharedState/Shared.h"

namespace pelora {

struct ScopesHeaderFeature {
  struct State {
    ScopesFeature::State scopes;
    Shared<bool> isExpanded;
    // One and the same shared value as `scopes.selectedScope`.
    Shared<ScopeKind> selection;
    PELORA_RECORD(State, scopes, isExpanded, selection)

    // The state over a scopes model and the caller's two shared values.
    static State make(std::shared_ptr<ScopesModel> model, Shared<bool> isExpanded, Shared<ScopeKind> selection);
  };

  struct isExpandedChanged {
    bool isExpanded = false;
    PELORA_UNLABELLED_CASE(isExpandedChanged, "isExpandedChanged", isExpanded)
  };
  struct selectedScopeChanged {
    ScopeKind kind = ScopeKind::histogram;
    PELORA_UNLABELLED_CASE(selectedScopeChanged, "selectedScopeChanged", kind)
  };
  struct scopes {
    ScopesFeature::Action action;
    PELORA_UNLABELLED_CASE(scopes, "scopes", action)
  };
  using Action = std::variant<isExpandedChanged, selectedScopeChanged, scopes>;

  // The embedded scopes first, then the header's own logic; no effects.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
