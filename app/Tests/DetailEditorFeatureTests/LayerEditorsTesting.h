// What the layer editors' tests share: a stand-in for the edit list that
// reloads the editors and synchronises them with its rows, a RAW photo with
// an edit of each component, and the rows and panel actions of that photo.
#pragma once

#include <memory>
#include <vector>

#include "DetailEditorFeature/EditList/LayerEditorsFeature.h"
#include "FeatureStore/Reducer.h"

namespace pelora::testing {

using F = LayerEditorsFeature;
using D = EditorPanelDetailFeature;
// The panel case of the balance editor (its name is also a builder's).
using BalanceCase = std::variant_alternative_t<4, D::Action::variant>;

// The part of the edit list these tests need: the editors as a child, and
// `reload`, which reloads them and synchronises them with `layers`.
struct EditListStandIn {
  std::shared_ptr<std::vector<EditLayer>> layers = std::make_shared<std::vector<EditLayer>>();

  struct State {
    F::State editors;
    PELORA_RECORD(State, editors)
  };
  struct editors {
    F::Action action;
    PELORA_UNLABELLED_CASE(editors, "editors", action)
  };
  struct reload {
    PELORA_EMPTY_CASE(reload, "reload")
  };
  using Action = std::variant<editors, reload>;

  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<reload>(action)) {
      state.editors.reloadFromEditableItem();
      state.editors.synchronizeEditors(*layers);
      return Effect<Action>::none();
    }
    static const auto child = scope<EditListStandIn>(&State::editors, &editors::action, F{});
    return child.reduce(state, action);
  }
};
using Host = EditListStandIn;

inline const UUID sharpenId = UUID::fromInteger(10);
inline const UUID lookNodeId = UUID::fromInteger(11);

inline ResolvedPhoto photoWith(std::optional<std::int64_t> editId, PipelineInputType input) {
  ResolvedPhoto photo;
  photo.projectItemId = 1;
  photo.projectEditId = editId;
  photo.pipelineDocument = PipelineDocument::sample(PipelineDescriptor::ciRAW2499());
  photo.pipelineImageMetadata = ImageRenderingMetadata{};
  photo.inputComponent = InputComponent{input};
  const BalanceContext context = BalanceContext::ciRAW(5000, 10);
  photo.balanceComponent = {context, BalanceValues::defaultValue(context)};
  photo.formationComponent =
      FormationComponent{std::nullopt, PipelineFormationType::using2499(), EditFormations::defaultValue()};
  photo.intermediateComponent.postLookGraph = IntermediateGraph({IntermediateNode(sharpenId, Sharpen::defaultValue())});
  return photo;
}

inline EditLayer layerOf(EditLayerKind::Value kind) { return EditLayer{EditLayerKind{std::move(kind)}}; }

inline std::vector<EditLayer> rowsOf(const ResolvedPhoto& photo) {
  const PipelineInputType input = photo.inputComponent->inputType;
  const PipelineFormationType formation = *photo.formationComponent->formationType;
  return {layerOf(InputLayer{input}), layerOf(BalanceLayer{}), layerOf(FormationLayer{input, formation}),
          layerOf(NodeLayer{sharpenId, "Sharpen"})};
}

inline BalanceValues withExposure(const ResolvedPhoto& photo, double exposure) {
  BalanceValues values = *photo.balanceComponent.values;
  values.exposure.value = exposure;
  return values;
}

inline Host::Action setBalance(const BalanceValues& values) {
  return Host::editors{F::editor{{EditLayerID::balance(), F::Editor::detail{BalanceCase{BalanceEditorFeature::setValue{values}}}}}};
}

inline Host::Action setSharpen(double amount) {
  Sharpen sharpen = Sharpen::defaultValue();
  sharpen.amount.value.amount = amount;
  return Host::editors{F::editor{
      {EditLayerID::node(sharpenId), F::Editor::detail{D::sharpen{SharpenEditorFeature::setValue{sharpen}}}}}};
}

}  // namespace pelora::testing
