/*
 * Answers questions about a row from the case its variant holds; the identity is worked out anew
 * from the kind on each call.
 */
#include "DetailEditorFeature/EditLayer.h"

namespace pelora {

// An input row and a look without id both give none, so a caller that must tell them apart has to
// test the case.
std::optional<std::int64_t> EditLayerID::lookId() const {
  if (auto* c = as<edit_layer_id::look>()) return c->lookId;
  if (auto* c = as<edit_layer_id::lookFormation>()) return c->lookId;
  if (auto* c = as<edit_layer_id::lookNode>()) return c->lookId;
  return std::nullopt;
}

std::optional<UUID> EditLayerID::nodeId() const {
  if (auto* c = as<edit_layer_id::lookNode>()) return c->nodeId;
  if (auto* c = as<edit_layer_id::node>()) return c->nodeId;
  return std::nullopt;
}

bool EditLayerKind::isExpanded() const {
  return std::visit([](const auto& record) { return record.isExpanded; }, value);
}

std::optional<double> EditLayerKind::expandedHeight() const {
  return std::visit(
      [](const auto& record) -> std::optional<double> {
        // A look's record has no such member, so the branch must be chosen at compile time.
        if constexpr (ResizableRow<std::decay_t<decltype(record)>>)
          return record.expandedHeight;
        else
          return std::nullopt;
      },
      value);
}

EditLayer::ID EditLayer::id() const {
  // There is no catch-all overload: a new record kind fails to compile until it gets an identity.
  // Name, expansion and height stay out of it, so renaming or expanding a row keeps its id.
  struct Identify {
    ID operator()(const InputLayer&) const { return ID::input(); }
    ID operator()(const BalanceLayer&) const { return ID::balance(); }
    ID operator()(const FormationLayer&) const { return ID::formation(); }
    ID operator()(const LookLayer& r) const { return ID::look(r.lookId); }
    ID operator()(const LookFormationLayer& r) const { return ID::lookFormation(r.lookId); }
    ID operator()(const LookNodeLayer& r) const { return ID::lookNode(r.lookId, r.nodeId); }
    ID operator()(const NodeLayer& r) const { return ID::node(r.nodeId); }
  };
  return std::visit(Identify{}, kind.value);
}

}  // namespace pelora
