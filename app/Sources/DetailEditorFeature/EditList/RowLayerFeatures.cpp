/*
 * Reduces the actions of the input, balance and formation rows, which share one helper for writing
 * an expansion. The input and formation reducers combine their embedded picker's reducer with one
 * for the row itself, so a picker action is seen by both. Only the formation row reacts to what
 * its picker reports.
 */
#include "DetailEditorFeature/EditList/RowLayerFeatures.h"

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

// Works for any state with layer, layerStates and id(). Row and shared entry are written together,
// so that a later applyLayerStates does not undo the toggle.
template <class S>
void setExpanded(S& state, bool isExpanded) {
  state.layer.isExpanded = isExpanded;
  state.layerStates.withLock([&](LayerStates& states) { states.setExpanded(isExpanded, state.id()); });
}

}  // namespace

Effect<InputLayerFeature::Action> InputLayerFeature::reduce(State& state, const Action& action) const {
  using F = InputLayerFeature;
  // Built on the first call and reused by later ones for every row, so it must hold nothing that
  // belongs to one state.
  static const auto body = combine(scope<F>(&State::inputPicker, &inputPicker::action, InputPickerFeature{}),
                                   reducer<F>([](State& s, const Action& a) {
                                     if (const auto* expanded = std::get_if<isExpanded>(&a))
                                       setExpanded(s, expanded->value);
                                     return Effect<Action>::none();
                                   }));
  return body.reduce(state, action);
}

Effect<BalanceLayerFeature::Action> BalanceLayerFeature::reduce(State& state, const Action& action) const {
  // std::get relies on isExpanded being the only case: with a second one in the variant, it would
  // throw for that action.
  setExpanded(state, std::get<isExpanded>(action).value);
  return Effect<Action>::none();
}

Effect<FormationLayerFeature::Action> FormationLayerFeature::reduce(State& state, const Action& action) const {
  using F = FormationLayerFeature;
  static const auto body = combine(
      scope<F>(&State::formationPicker, &formationPicker::action, FormationPickerFeature{}),
      reducer<F>([](State& s, const Action& a) {
        if (const auto* expanded = std::get_if<isExpanded>(&a)) {
          setExpanded(s, expanded->value);
        } else if (const auto* picker = std::get_if<formationPicker>(&a)) {
          // Other picker actions, and delegate messages other than didChangeFormation, leave the
          // entry alone. A match writes only the shared states, not s.layer, unlike the helper
          // used above.
          const auto* message = std::get_if<FormationPickerFeature::delegate>(&picker->action);
          if (message && std::holds_alternative<FormationPickerFeature::Delegate::didChangeFormation>(message->message))
            s.layerStates.withLock([&](LayerStates& states) { states.setExpanded(true, s.id()); });
        }
        return Effect<Action>::none();
      }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(InputLayerFeature)
PELORA_STATE_DEFINITION(InputLayerFeature)
PELORA_ACTION_DEFINITION(BalanceLayerFeature)
PELORA_STATE_DEFINITION(BalanceLayerFeature)
PELORA_ACTION_DEFINITION(FormationLayerFeature)
PELORA_STATE_DEFINITION(FormationLayerFeature)

}  // namespace pelora
