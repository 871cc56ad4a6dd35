// The menu that appends a tool layer to the photo: a node with the tool's
// default settings at the end of the graph after the look, written straight
// into the photo's edit as one undo step "Add Layer". It keeps nothing of
// its own; the new layer shows once the photo is read again. The parent
// hears `didAddLayer` with the new node's id, even when the write failed.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "SharedState/Shared.h"

namespace pelora {

struct AddLayerFeature {
  struct State {
    SharedReader<std::optional<ResolvedPhoto>> editableItem;
    PELORA_STATE(State, editableItem)
  };

  struct Delegate {
    struct didAddLayer {
      UUID nodeId;
      PELORA_UNLABELLED_CASE(didAddLayer, "didAddLayer", nodeId)
    };
    using Case = std::variant<didAddLayer>;
  };
  struct delegate {
    Delegate::Case message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
#define PELORA_ADD_LAYER_CASE(name) \
  struct name {                     \
    PELORA_EMPTY_CASE(name, #name)  \
  };
  PELORA_ADD_LAYER_CASE(borderTapped)
  PELORA_ADD_LAYER_CASE(colorControlsTapped)
  PELORA_ADD_LAYER_CASE(contrastTapped)
  PELORA_ADD_LAYER_CASE(diffusionTapped)
  PELORA_ADD_LAYER_CASE(filmResponseTapped)
  PELORA_ADD_LAYER_CASE(grainTapped)
  PELORA_ADD_LAYER_CASE(halationTapped)
  PELORA_ADD_LAYER_CASE(sharpenTapped)
  PELORA_ADD_LAYER_CASE(vignetteTapped)
  PELORA_ADD_LAYER_CASE(whiteBalanceTapped)
#undef PELORA_ADD_LAYER_CASE
  // After `delegate`, one case per tool, in the tools' order.
  struct Action : std::variant<delegate, borderTapped, colorControlsTapped, contrastTapped, diffusionTapped,
                               filmResponseTapped, grainTapped, halationTapped, sharpenTapped, vignetteTapped,
                               whiteBalanceTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
