// The row of one of the photo's own tool nodes. It keeps the row's
// expansion, mirrored into the shared layer states so that it survives the
// rows being rebuilt; duplicating and removing the node are requests to
// the image stack, which writes them.
#pragma once

#include <map>
#include <variant>

#include "DetailEditorFeature/EditLayer.h"
#include "DetailEditorFeature/EditList/NodeLayerFeatureFwd.h"
#include "DetailEditorFeature/LayerStates.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct NodeLayerFeature::State {
  NodeLayer layer;
  Shared<LayerStates> layerStates;

  EditLayer::ID id() const { return EditLayer::ID::node(layer.nodeId); }
  // The row's flag from its entry; collapsed without one. The height
  // stays.
  void restoreExpansion(const std::map<EditLayer::ID, LayerStates::Value>& layers);

  PELORA_STATE(State, layer, layerStates)
};

struct NodeLayerFeature::Delegate {
  struct didRequestDuplicate {
    PELORA_EMPTY_CASE(didRequestDuplicate, "didRequestDuplicate")
  };
  struct didRequestRemove {
    PELORA_EMPTY_CASE(didRequestRemove, "didRequestRemove")
  };
  using Case = std::variant<didRequestDuplicate, didRequestRemove>;
};
struct NodeLayerFeature::isExpanded {
  bool value = false;
  PELORA_UNLABELLED_CASE(isExpanded, "isExpanded", value)
};
struct NodeLayerFeature::delegate {
  Delegate::Case message;
  PELORA_UNLABELLED_CASE(delegate, "delegate", message)
};
struct NodeLayerFeature::duplicateButtonTapped {
  PELORA_EMPTY_CASE(duplicateButtonTapped, "duplicateButtonTapped")
};
struct NodeLayerFeature::removeButtonTapped {
  PELORA_EMPTY_CASE(removeButtonTapped, "removeButtonTapped")
};
// Nothing sends it; a node's values are reset through its panel.
struct NodeLayerFeature::resetButtonTapped {
  PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
};
struct NodeLayerFeature::Action
    : std::variant<isExpanded, delegate, duplicateButtonTapped, removeButtonTapped, resetButtonTapped> {
  PELORA_ACTION(Action)
};

}  // namespace pelora
