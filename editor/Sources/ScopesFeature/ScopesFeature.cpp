/*
 * Supplies the scope titles and the two preference-backed shared values, and handles a pick by
 * writing its kind into the shared selection.
 */
#include "ScopesFeature/ScopesFeature.h"

namespace pelora {

std::string_view label(ScopeKind kind) {
  switch (kind) {
    case ScopeKind::histogram: return "Histogram";
    case ScopeKind::waveform: return "Waveform";
    case ScopeKind::colorWaveform: return "Color";
  }
  return "Histogram";
}

Shared<ScopeKind> scopeSelection() { return Shared<ScopeKind>(SharedKey::preference("scopeSelection"), ScopeKind::histogram); }

Shared<bool> scopeIsExpanded() { return Shared<bool>(SharedKey::preference("scopeIsExpanded"), true); }

Effect<ScopesFeature::Action> ScopesFeature::reduce(State& state, const Action& action) const {
  // Action has a single alternative, so this get cannot throw; with a second one it would throw
  // std::bad_variant_access for the other.
  const auto& changed = std::get<selectedScopeChanged>(action);
  state.selectedScope.withLock([&](ScopeKind& kind) { kind = changed.kind; });
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(ScopesFeature)
PELORA_STATE_DEFINITION(ScopesFeature)

}  // namespace pelora
