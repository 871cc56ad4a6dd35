/*
 * Turns picker choices and step commands into writes to the shared canvas colour. Binding actions
 * go to the first of two combined reducers; the second works out at most one target colour and
 * writes it. Commands and the state's own queries use the same neighbour lookup, so a command is
 * enabled exactly when it would act.
 */
#include "DisplayControlsFeature/CanvasColorPickerFeature.h"

#include <algorithm>

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

// The colour `offset` places from the current one in `options`; none when
// the current colour is not offered or the step leaves the list.
std::optional<CanvasColor> neighbour(const CanvasColorPickerFeature::State& state, std::ptrdiff_t offset) {
  const CanvasColor current = state.currentColor.get();
  const auto found = std::find(state.options.begin(), state.options.end(), current);
  if (found == state.options.end()) return std::nullopt;
  // Signed, so that a step back from the first place gives -1 and is caught below instead of
  // wrapping to a huge index.
  const std::ptrdiff_t index = (found - state.options.begin()) + offset;
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(state.options.size())) return std::nullopt;
  return state.options[static_cast<std::size_t>(index)];
}

}  // namespace

std::optional<CanvasColor> CanvasColorPickerFeature::State::nextColor() const { return neighbour(*this, 1); }
std::optional<CanvasColor> CanvasColorPickerFeature::State::previousColor() const { return neighbour(*this, -1); }

Effect<CanvasColorPickerFeature::Action> CanvasColorPickerFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and reused for every state, so the reducers must keep nothing between
  // calls.
  static const auto body = combine(bindingReducer<CanvasColorPickerFeature>(&binding::action),
                                   reducer<CanvasColorPickerFeature>([](State& s, const Action& a) {
                                     std::optional<CanvasColor> target;
                                     // A chosen colour is not looked up in the options; after one
                                     // that is not offered, both steps find no neighbour.
                                     if (const auto* chosen = std::get_if<currentColorChanged>(&a)) target = chosen->color;
                                     if (std::holds_alternative<nextColorCommand>(a)) target = s.nextColor();
                                     if (std::holds_alternative<previousColorCommand>(a)) target = s.previousColor();
                                     // A step past either end leaves no target, and the shared
                                     // value is not written at all.
                                     if (target) s.currentColor.set(*target);
                                     return Effect<Action>::none();
                                   }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(CanvasColorPickerFeature)
PELORA_STATE_DEFINITION(CanvasColorPickerFeature)

}  // namespace pelora
