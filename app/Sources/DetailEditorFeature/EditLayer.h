// The rows of a photo's edit list ("layers"): their identity, what each kind
// of row shows, and the row itself, whose identity follows from its kind.
//
// The identity keys every per-row collection of the editor (row editors,
// stack rows, row frames, drop targets) and the shared expansion state. Its
// JSON form, the payload of a dragged row, is one member named after the
// case holding the payload under "_0" and "_1":
//   {"input":{}}  {"look":{"_0":12}}  {"look":{}} (no look id)
//   {"lookNode":{"_0":12,"_1":"<UUID>"}}  {"node":{"_0":"<UUID>"}}
// Reading ignores members that name no case and fails with "Invalid number
// of keys found, expected one." unless exactly one does.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

namespace edit_layer_id {
struct input {
  PELORA_EMPTY_CASE(input, "input")
  friend auto operator<=>(const input&, const input&) = default;
};
struct balance {
  PELORA_EMPTY_CASE(balance, "balance")
  friend auto operator<=>(const balance&, const balance&) = default;
};
struct formation {
  PELORA_EMPTY_CASE(formation, "formation")
  friend auto operator<=>(const formation&, const formation&) = default;
};
// A look without id is a look that is no stored project look.
struct look {
  std::optional<std::int64_t> lookId;
  static constexpr std::string_view caseName = "look";
  static constexpr auto codingFields() { return std::make_tuple(::pelora::field("_0", &look::lookId)); }
  bool operator==(const look&) const = default;
  friend auto operator<=>(const look&, const look&) = default;
};
struct lookFormation {
  std::optional<std::int64_t> lookId;
  static constexpr std::string_view caseName = "lookFormation";
  static constexpr auto codingFields() { return std::make_tuple(::pelora::field("_0", &lookFormation::lookId)); }
  bool operator==(const lookFormation&) const = default;
  friend auto operator<=>(const lookFormation&, const lookFormation&) = default;
};
struct lookNode {
  std::optional<std::int64_t> lookId;
  UUID nodeId;
  static constexpr std::string_view caseName = "lookNode";
  static constexpr auto codingFields() {
    return std::make_tuple(::pelora::field("_0", &lookNode::lookId), ::pelora::field("_1", &lookNode::nodeId));
  }
  bool operator==(const lookNode&) const = default;
  friend auto operator<=>(const lookNode&, const lookNode&) = default;
};
struct node {
  UUID nodeId;
  PELORA_UNLABELLED_CASE(node, "node", nodeId)
  friend auto operator<=>(const node&, const node&) = default;
};
}  // namespace edit_layer_id

// The identity of a row. Cases in order (which also orders and hashes them):
// input, balance, formation, look, lookFormation, lookNode, node. Equal when
// case and payload are equal; an absent look id equals only an absent one.
struct EditLayerID {
  using Value = std::variant<edit_layer_id::input, edit_layer_id::balance, edit_layer_id::formation,
                             edit_layer_id::look, edit_layer_id::lookFormation, edit_layer_id::lookNode,
                             edit_layer_id::node>;
  Value value;

  static EditLayerID input() { return {edit_layer_id::input{}}; }
  static EditLayerID balance() { return {edit_layer_id::balance{}}; }
  static EditLayerID formation() { return {edit_layer_id::formation{}}; }
  static EditLayerID look(std::optional<std::int64_t> lookId) { return {edit_layer_id::look{lookId}}; }
  static EditLayerID lookFormation(std::optional<std::int64_t> lookId) {
    return {edit_layer_id::lookFormation{lookId}};
  }
  static EditLayerID lookNode(std::optional<std::int64_t> lookId, UUID nodeId) {
    return {edit_layer_id::lookNode{lookId, nodeId}};
  }
  static EditLayerID node(UUID nodeId) { return {edit_layer_id::node{nodeId}}; }

  // Case paths: whether the identity is of a case, and its payload.
  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }
  // The look id of a look, lookFormation or lookNode identity; none for
  // other cases and for looks that are no project look.
  std::optional<std::int64_t> lookId() const;
  // The node UUID of a lookNode or node identity.
  std::optional<UUID> nodeId() const;

  static constexpr auto codingSingleValue() { return &EditLayerID::value; }
  bool operator==(const EditLayerID&) const = default;
  friend auto operator<=>(const EditLayerID&, const EditLayerID&) = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(value);
  }
};

// The row records. Each is built collapsed and without a height; the
// features that build rows then take the flag from the layer states.
struct InputLayer {
  PipelineInputType pipelineInput;
  bool isExpanded = false;
  std::optional<double> expandedHeight;
  PELORA_RECORD(InputLayer, pipelineInput, isExpanded, expandedHeight)
};

struct BalanceLayer {
  bool isExpanded = false;
  std::optional<double> expandedHeight;
  PELORA_RECORD(BalanceLayer, isExpanded, expandedHeight)
};

struct FormationLayer {
  PipelineInputType pipelineInput;
  PipelineFormationType pipelineFormation;
  bool isExpanded = false;
  std::optional<double> expandedHeight;
  PELORA_RECORD(FormationLayer, pipelineInput, pipelineFormation, isExpanded, expandedHeight)

  // Open-domain input and open-domain formation: the row shows its editors,
  // else the unsupported-formation note.
  bool isSupported() const { return pipelineInput.isOpenDomain() && pipelineFormation.isOpenDomain(); }
};

// A look row has no height.
struct LookLayer {
  std::optional<std::int64_t> lookId;
  std::string name;
  bool isEditing = false;
  bool isExpanded = false;
  PELORA_RECORD(LookLayer, lookId, name, isEditing, isExpanded)
};

struct LookFormationLayer {
  std::optional<std::int64_t> lookId;
  PipelineInputType pipelineInput;
  // The formation in effect in the photo's pipeline.
  PipelineFormationType resolvedPipelineFormation;
  // The formation the look itself names, if any.
  std::optional<PipelineFormationType> intendedPipelineFormation;
  bool isExpanded = false;
  std::optional<double> expandedHeight;
  PELORA_RECORD(LookFormationLayer, lookId, pipelineInput, resolvedPipelineFormation, intendedPipelineFormation,
                isExpanded, expandedHeight)

  // The look's own formation when it names one, else the resolved one.
  PipelineFormationType effectiveFormation() const {
    return intendedPipelineFormation ? *intendedPipelineFormation : resolvedPipelineFormation;
  }
  bool isSupported() const { return pipelineInput.isOpenDomain() && effectiveFormation().isOpenDomain(); }
};

struct LookNodeLayer {
  std::optional<std::int64_t> lookId;
  UUID nodeId;
  std::string name;
  bool isExpanded = false;
  std::optional<double> expandedHeight;
  PELORA_RECORD(LookNodeLayer, lookId, nodeId, name, isExpanded, expandedHeight)
};

struct NodeLayer {
  UUID nodeId;
  std::string name;
  bool isExpanded = false;
  std::optional<double> expandedHeight;
  PELORA_RECORD(NodeLayer, nodeId, name, isExpanded, expandedHeight)
};

// The records that remember a height: every record but the look's. The
// height survives copying between rows and layer states; nothing sizes a
// row by it.
template <class R>
concept ResizableRow = requires(R row) {
  { row.expandedHeight } -> std::same_as<std::optional<double>&>;
  { row.isExpanded } -> std::same_as<bool&>;
};
static_assert(ResizableRow<InputLayer> && ResizableRow<BalanceLayer> && ResizableRow<FormationLayer> &&
              ResizableRow<LookFormationLayer> && ResizableRow<LookNodeLayer> && ResizableRow<NodeLayer> &&
              !ResizableRow<LookLayer>);

// What a row shows: one record per kind, in the identity's case order.
struct EditLayerKind {
  using Value = std::variant<InputLayer, BalanceLayer, FormationLayer, LookLayer, LookFormationLayer, LookNodeLayer,
                             NodeLayer>;
  Value value;

  template <class Record>
  bool is() const {
    return std::holds_alternative<Record>(value);
  }
  template <class Record>
  const Record* as() const {
    return std::get_if<Record>(&value);
  }
  template <class Record>
  Record* as() {
    return std::get_if<Record>(&value);
  }

  bool isExpanded() const;
  // Always none for a look.
  std::optional<double> expandedHeight() const;

  bool operator==(const EditLayerKind&) const = default;
};

// One row of the edit list; its identity is derived from its kind.
struct EditLayer {
  using ID = EditLayerID;
  EditLayerKind kind;

  ID id() const;
  bool operator==(const EditLayer&) const = default;
};

}  // namespace pelora
