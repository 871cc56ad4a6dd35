// The edit list column of the detail editor: the input row (for a RAW
// pipeline), the balance row and the image stack, with one editor panel
// per row kept by the layer editors. It derives the column's rows from its
// children, keeps the panels in step with them, collapses or expands all
// rows but the looks' at once, and resets the photo's edits as one undo
// step. The shell calls `update()` and then `updateEditors()` whenever the
// photo changes.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "DetailEditorFeature/EditList/ImageStackFeature.h"
#include "DetailEditorFeature/EditList/LayerEditorsFeature.h"
#include "DetailEditorFeature/EditList/RowLayerFeatures.h"
#include "DetailEditorFeature/EditListFeatureFwd.h"
#include "EditsModel/EffectiveValue.h"

namespace pelora {

struct EditListFeature::State {
  std::int64_t projectId = 0;
  LayerEditorsFeature::State editors;
  std::optional<InputLayerFeature::State> inputLayer;
  std::optional<BalanceLayerFeature::State> balanceLayer;
  ImageStackFeature::State imageStack;
  SharedReader<std::optional<ResolvedPhoto>> editableItem;
  Shared<LayerStates> layerStates;

  State(std::int64_t projectId, SharedReader<std::optional<ResolvedPhoto>> editableItem);
  // Defined in the feature's source, as the children's are: left implicit,
  // each unit that copies or destroys the column compiles its rows, stack
  // and panels again.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  // The input and balance rows again, and the image stack's rows, from
  // the photo; each row's expansion from the layer states.
  void update();
  // The layer editors reloaded from the photo and their panels brought in
  // step with `layers()`.
  void updateEditors();

  // The column's rows in order: input, balance, formation, then the
  // stack's rows (a look with its formation and node rows).
  std::vector<EditLayer> layers() const;
  // The rows but the looks' and their sub-rows'.
  std::vector<EditLayer> collapsibleLayers() const;
  bool hasExpandedLayer() const;
  bool hasCollapsedLayer() const;
  bool hasUncommittedEdits() const { return editors.hasUncommittedEdits(); }
  // The editors' edit document as an effective value; none without one.
  std::optional<EffectiveValue<Edits>> effectiveEdits() const;

  PELORA_STATE(State, projectId, editors, inputLayer, balanceLayer, imageStack, editableItem, layerStates)
};

struct EditListFeature::editors {
  LayerEditorsFeature::Action action;
  PELORA_UNLABELLED_CASE(editors, "editors", action)
};
struct EditListFeature::imageStack {
  ImageStackFeature::Action action;
  PELORA_UNLABELLED_CASE(imageStack, "imageStack", action)
};
struct EditListFeature::inputLayer {
  InputLayerFeature::Action action;
  PELORA_UNLABELLED_CASE(inputLayer, "inputLayer", action)
};
struct EditListFeature::balanceLayer {
  BalanceLayerFeature::Action action;
  PELORA_UNLABELLED_CASE(balanceLayer, "balanceLayer", action)
};
struct EditListFeature::collapseAllButtonTapped {
  PELORA_EMPTY_CASE(collapseAllButtonTapped, "collapseAllButtonTapped")
};
struct EditListFeature::expandAllButtonTapped {
  PELORA_EMPTY_CASE(expandAllButtonTapped, "expandAllButtonTapped")
};
struct EditListFeature::resetButtonTapped {
  PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
};
struct EditListFeature::_update {
  PELORA_EMPTY_CASE(_update, "_update")
};
struct EditListFeature::Action
    : std::variant<editors, imageStack, inputLayer, balanceLayer, collapseAllButtonTapped, expandAllButtonTapped,
                   resetButtonTapped, _update> {
  PELORA_ACTION(Action)
};

}  // namespace pelora
