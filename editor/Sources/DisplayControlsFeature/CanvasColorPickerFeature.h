// The surround colour of a project window, stepped through a fixed list by
// the "Darker/Lighter Surround Color" commands or chosen in the picker. The
// colour is the window's shared value, so every holder sees each change.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

struct CanvasColorPickerFeature {
  struct State {
    // The colours offered, in stepping order, darkest first.
    std::vector<CanvasColor> options{kAllCanvasColors.begin(), kAllCanvasColors.end()};
    Shared<CanvasColor> currentColor{CanvasColor::middleGray};
    // Carried for the colour-scheme modifier; nothing here reads it.
    Shared<CanvasColor> colorSchemeThreshold{CanvasColor::middleGray};

    State() = default;
    State(Shared<CanvasColor> currentColor, Shared<CanvasColor> colorSchemeThreshold)
        : currentColor(std::move(currentColor)), colorSchemeThreshold(std::move(colorSchemeThreshold)) {}

    // The option after / before the current colour; none at the ends of
    // `options` and when the current colour is not among them. Stepping
    // never wraps around.
    std::optional<CanvasColor> nextColor() const;
    std::optional<CanvasColor> previousColor() const;
    bool hasNextColor() const { return nextColor().has_value(); }
    bool hasPreviousColor() const { return previousColor().has_value(); }

    PELORA_RECORD(State, options, currentColor, colorSchemeThreshold)
  };

  struct currentColorChanged {
    CanvasColor color = CanvasColor::middleGray;
    PELORA_UNLABELLED_CASE(currentColorChanged, "currentColorChanged", color)
  };
  struct nextColorCommand {
    PELORA_EMPTY_CASE(nextColorCommand, "nextColorCommand")
  };
  struct previousColorCommand {
    PELORA_EMPTY_CASE(previousColorCommand, "previousColorCommand")
  };
  using Action = std::variant<currentColorChanged, nextColorCommand, previousColorCommand>;

  // Writes the chosen or stepped colour into the shared value; starts no
  // effect.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
