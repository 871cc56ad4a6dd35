// Whether each row of the edit list is expanded, kept apart from the rows
// (which are rebuilt collapsed whenever the photo or its edit changes) in
// one in-memory shared value under "editListLayers". Keyed by row identity
// only: every photo shares the input row's entry, every row of one look the
// look's entry, a node row follows its node's UUID. Nothing removes an
// entry, so a node that comes back by undo comes back as it was left.
//
// JSON: {"layers": [<id>, <entry>, <id>, <entry>, ...]} (the keys are no
// texts), an entry {"id": <id>, "isExpanded": b, "expandedHeight": h}, the
// height left out when absent.
#pragma once

#include <map>
#include <optional>

#include "Coding/Coding.h"
#include "DetailEditorFeature/EditLayer.h"
#include "SharedState/Shared.h"

namespace pelora {

struct LayerStates {
  struct Value {
    EditLayer::ID id;
    bool isExpanded = false;
    std::optional<double> expandedHeight;
    PELORA_RECORD(Value, id, isExpanded, expandedHeight)
  };

  std::map<EditLayer::ID, Value> layers;

  // The stored entry, else a collapsed one without height; never adds one.
  Value value(const EditLayer::ID& id) const;
  // Sets the flag of the entry (made without height when missing); a stored
  // height stays.
  void setExpanded(bool isExpanded, const EditLayer::ID& id);
  // Replaces the entry of the layer's identity with the layer's flag and
  // height (none for a look row).
  void update(const EditLayer& layer);

  // Only `balance`, expanded: at first use the balance row is open and every
  // other row closed.
  static const LayerStates& defaultValue();

  bool operator==(const LayerStates&) const = default;
};

template <>
struct Codable<LayerStates> {
  static void encode(Encoder& e, const LayerStates& v);
  static LayerStates decode(const Decoder& d);
};

// The shared layer states of the process ("editListLayers", in memory).
Shared<LayerStates> editListLayers();

// The edit list's features, views and tests hold the value: its box,
// observation and snapshot are compiled once, in LayerStatesShared.cpp.
PELORA_SHARED_EXTERN(LayerStates)

}  // namespace pelora
