// The surround colour behind photos, stepped lighter and darker by menu
// commands and chosen in the primary area's picker. The colour is the
// window's shared value: every holder sees each change at once.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "CanvasColor/CanvasColor.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

struct CanvasColorPickerFeature {
  struct State {
    // The colours offered, darkest first; stepping follows this order and
    // never wraps around.
    std::vector<CanvasColor> options{kAllCanvasColors.begin(), kAllCanvasColors.end()};
    Shared<CanvasColor> currentColor{CanvasColor::middleGray};
    // Carried for the host; nothing here reads it (the colour scheme goes by
    // the colour alone).
    Shared<CanvasColor> colorSchemeThreshold{CanvasColor::middleGray};

    State() = default;
    State(Shared<CanvasColor> currentColor, Shared<CanvasColor> colorSchemeThreshold)
        : currentColor(std::move(currentColor)), colorSchemeThreshold(std::move(colorSchemeThreshold)) {}

    // The colours after and before the current one in `options`; none at
    // the ends and when the current colour is not offered.
    std::optional<CanvasColor> nextColor() const;
    std::optional<CanvasColor> previousColor() const;
    // Whether the lighter and darker commands can act (they are enabled by
    // these).
    bool hasNextColor() const { return nextColor().has_value(); }
    bool hasPreviousColor() const { return previousColor().has_value(); }

    PELORA_STATE(State, options, currentColor, colorSchemeThreshold)
  };

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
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
  struct Action : std::variant<binding, currentColorChanged, nextColorCommand, previousColorCommand> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
