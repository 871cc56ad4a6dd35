// The input, balance and formation rows of the edit list. Each keeps its
// row's expansion, mirrored into the shared layer states under the row's id
// so that it survives the rows being rebuilt and another photo; the input
// and formation rows embed their picker. None writes the photo's edit:
// their panels' values go through the layer editors, their choices
// through the pickers.
#pragma once

#include <variant>

#include "DetailEditorFeature/EditLayer.h"
#include "DetailEditorFeature/EditList/RowLayerFeaturesFwd.h"
#include "DetailEditorFeature/LayerStates.h"
#include "DetailEditorFeature/Pickers/FormationPickerFeature.h"
#include "DetailEditorFeature/Pickers/InputPickerFeature.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct InputLayerFeature::State {
  InputLayer layer;
  InputPickerFeature::State inputPicker;
  Shared<LayerStates> layerStates;

  EditLayer::ID id() const { return EditLayer::ID::input(); }
  // The flag of the `input` entry (collapsed without one).
  void applyLayerStates(const LayerStates& states) { layer.isExpanded = states.value(id()).isExpanded; }

  PELORA_STATE(State, layer, inputPicker, layerStates)
};
struct InputLayerFeature::isExpanded {
  bool value = false;
  PELORA_UNLABELLED_CASE(isExpanded, "isExpanded", value)
};
// Its delegate `didChangeInput` is the parent's to answer.
struct InputLayerFeature::inputPicker {
  InputPickerFeature::Action action;
  PELORA_UNLABELLED_CASE(inputPicker, "inputPicker", action)
};
struct InputLayerFeature::Action : std::variant<isExpanded, inputPicker> {
  PELORA_ACTION(Action)
};

struct BalanceLayerFeature::State {
  BalanceLayer layer;
  Shared<LayerStates> layerStates;

  EditLayer::ID id() const { return EditLayer::ID::balance(); }
  void applyLayerStates(const LayerStates& states) { layer.isExpanded = states.value(id()).isExpanded; }

  PELORA_STATE(State, layer, layerStates)
};
struct BalanceLayerFeature::isExpanded {
  bool value = false;
  PELORA_UNLABELLED_CASE(isExpanded, "isExpanded", value)
};
struct BalanceLayerFeature::Action : std::variant<isExpanded> {
  PELORA_ACTION(Action)
};

struct FormationLayerFeature::State {
  FormationLayer layer;
  FormationPickerFeature::State formationPicker;
  Shared<LayerStates> layerStates;

  EditLayer::ID id() const { return EditLayer::ID::formation(); }
  void applyLayerStates(const LayerStates& states) { layer.isExpanded = states.value(id()).isExpanded; }

  PELORA_STATE(State, layer, formationPicker, layerStates)
};
struct FormationLayerFeature::isExpanded {
  bool value = false;
  PELORA_UNLABELLED_CASE(isExpanded, "isExpanded", value)
};
// After the picker's `didChangeFormation` the row's entry reads expanded;
// the row opens when its owner next applies the layer states.
struct FormationLayerFeature::formationPicker {
  FormationPickerFeature::Action action;
  PELORA_UNLABELLED_CASE(formationPicker, "formationPicker", action)
};
struct FormationLayerFeature::Action : std::variant<isExpanded, formationPicker> {
  PELORA_ACTION(Action)
};

}  // namespace pelora
