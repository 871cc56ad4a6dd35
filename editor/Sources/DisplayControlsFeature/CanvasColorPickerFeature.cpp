#include "DisplayControlsFeature/CanvasColorPickerFeature.h"

#include <algorithm>

namespace pelora {

namespace {

// The option `offset` places from the first one equal to `current`.
std::optional<CanvasColor> neighbour(const std::vector<CanvasColor>& options, CanvasColor current, int offset) {
  const auto found = std::find(options.begin(), options.end(), current);
  if (found == options.end()) return std::nullopt;
  const auto index = (found - options.begin()) + offset;
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(options.size())) return std::nullopt;
  return options[static_cast<std::size_t>(index)];
}

}  // namespace

std::optional<CanvasColor> CanvasColorPickerFeature::State::nextColor() const {
  return neighbour(options, currentColor.get(), +1);
}

std::optional<CanvasColor> CanvasColorPickerFeature::State::previousColor() const {
  return neighbour(options, currentColor.get(), -1);
}

Effect<CanvasColorPickerFeature::Action> CanvasColorPickerFeature::reduce(State& state, const Action& action) const {
  std::optional<CanvasColor> color;
  if (const auto* chosen = std::get_if<currentColorChanged>(&action)) color = chosen->color;
  if (std::holds_alternative<nextColorCommand>(action)) color = state.nextColor();
  if (std::holds_alternative<previousColorCommand>(action)) color = state.previousColor();
  if (color) state.currentColor.withLock([&](CanvasColor& current) { current = *color; });
  return Effect<Action>::none();
}

}  // namespace pelora
