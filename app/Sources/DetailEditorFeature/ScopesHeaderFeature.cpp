/*
 * Builds the header's state and reduces its actions. An action passes through the embedded scopes
 * first and reduceHeader second, both working on the same state; the header's part only writes the
 * two shared values and yields no effects.
 */
#include "DetailEditorFeature/ScopesHeaderFeature.h"

#include "FeatureStore/Reducer.h"

namespace pelora {

ScopesHeaderFeature::State ScopesHeaderFeature::State::make(std::shared_ptr<ScopesModel> model,
                                                            Shared<bool> isExpanded, Shared<ScopeKind> selection) {
  // `selection` is passed twice, copied rather than moved, so the scopes and the header hold the
  // same shared value.
  return State{ScopesFeature::State{selection, std::move(model)}, std::move(isExpanded), selection};
}

namespace {
Effect<ScopesHeaderFeature::Action> reduceHeader(ScopesHeaderFeature::State& state,
                                                 const ScopesHeaderFeature::Action& action) {
  using F = ScopesHeaderFeature;
  if (const auto* changed = std::get_if<F::isExpandedChanged>(&action)) {
    state.isExpanded.withLock([&](bool& flag) { flag = changed->isExpanded; });
  } else if (const auto* picked = std::get_if<F::selectedScopeChanged>(&action)) {
    // Each shared value under its own lock, one after the other.
    if (state.selection.get() == picked->kind && state.isExpanded.get()) {
      state.isExpanded.withLock([](bool& flag) { flag = false; });
    } else {
      // Also reached when collapsed on the picked scope: the flag turns true and the selection is
      // written with the kind it already has.
      state.isExpanded.withLock([](bool& flag) { flag = true; });
      state.selection.withLock([&](ScopeKind& kind) { kind = picked->kind; });
    }
  }
  return Effect<F::Action>::none();
}
}  // namespace

Effect<ScopesHeaderFeature::Action> ScopesHeaderFeature::reduce(State& state, const Action& action) const {
  static const auto body = combine(scope<ScopesHeaderFeature>(&State::scopes, &scopes::action, ScopesFeature{}),
                                   reducer<ScopesHeaderFeature>(&reduceHeader));
  return body.reduce(state, action);
}

}  // namespace pelora
