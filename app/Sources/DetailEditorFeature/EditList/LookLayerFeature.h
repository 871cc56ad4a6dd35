// The row of the look the photo's edit uses (a project look, or the
// project's default look), with sub-rows for the look's formation and
// nodes, which show the look's settings without editing them. It keeps the
// three kinds of expansion, asks the image stack to turn the look into the
// photo's own layers, and resets the photo to the default look as one undo
// step "Reset Look".
#pragma once

#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "Coding/UUID.h"
#include "DetailEditorFeature/EditLayer.h"
#include "DetailEditorFeature/LayerStates.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {

struct LookLayerFeature {
  struct State {
    SharedReader<std::optional<ResolvedPhoto>> editableItem;
    LookLayer layer;
    std::optional<LookFormationLayer> formationLayer;
    std::vector<LookNodeLayer> nodeLayers;
    Shared<LayerStates> layerStates;

    EditLayer::ID id() const { return EditLayer::ID::look(layer.lookId); }
    // The look row, then its formation row when there is one, then one row
    // per node, in order.
    std::vector<EditLayer> layers() const;
    // The look row's flag from its entry; collapsed without one. The
    // sub-rows keep theirs.
    void restoreExpansion(const std::map<EditLayer::ID, LayerStates::Value>& layers);

    PELORA_STATE(State, editableItem, layer, formationLayer, nodeLayers, layerStates)
  };

  struct Delegate {
    struct didRequestModify {
      PELORA_EMPTY_CASE(didRequestModify, "didRequestModify")
    };
    using Case = std::variant<didRequestModify>;
  };
  // The look row's expansion, also stored under its id in the layer states
  // (as the node rows do), so that it survives the rows being rebuilt after
  // every write of the photo.
  struct isExpanded {
    bool value = false;
    PELORA_UNLABELLED_CASE(isExpanded, "isExpanded", value)
  };
  struct isFormationExpanded {
    bool value = false;
    PELORA_UNLABELLED_CASE(isFormationExpanded, "isFormationExpanded", value)
  };
  struct isNodeExpanded {
    UUID nodeId;
    bool value = false;
    PELORA_CASE(isNodeExpanded, "isNodeExpanded", nodeId, value)
  };
  struct delegate {
    Delegate::Case message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct modifyButtonTapped {
    PELORA_EMPTY_CASE(modifyButtonTapped, "modifyButtonTapped")
  };
  struct resetButtonTapped {
    PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
  };
  struct Action : std::variant<isExpanded, isFormationExpanded, isNodeExpanded, delegate, modifyButtonTapped,
                               resetButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
