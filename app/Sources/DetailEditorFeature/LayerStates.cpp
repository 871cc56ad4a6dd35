/*
 * Keeps the expansion entries in a map by layer identity and converts them to and from JSON. Reads
 * through value fall back to a collapsed entry, while setExpanded and update add one when it is
 * missing. The shared copy starts from defaultValue.
 */
#include "DetailEditorFeature/LayerStates.h"

namespace pelora {

LayerStates::Value LayerStates::value(const EditLayer::ID& id) const {
  if (auto found = layers.find(id); found != layers.end()) return found->second;
  return Value{id, false, std::nullopt};
}

void LayerStates::setExpanded(bool isExpanded, const EditLayer::ID& id) {
  // try_emplace leaves an existing entry as it is, so its height survives and just the flag is set
  // next.
  auto [entry, inserted] = layers.try_emplace(id, Value{id, false, std::nullopt});
  entry->second.isExpanded = isExpanded;
}

void LayerStates::update(const EditLayer& layer) {
  const EditLayer::ID id = layer.id();
  layers.insert_or_assign(id, Value{id, layer.kind.isExpanded(), layer.kind.expandedHeight()});
}

const LayerStates& LayerStates::defaultValue() {
  static const LayerStates value = [] {
    LayerStates states;
    states.layers.emplace(EditLayer::ID::balance(), Value{EditLayer::ID::balance(), true, std::nullopt});
    return states;
  }();
  return value;
}

void Codable<LayerStates>::encode(Encoder& e, const LayerStates& v) {
  e.encodeEmptyObject();
  e.field("layers", [&](Encoder& list) {
    list.encodeEmptyArray();
    // Written in map order, so the sequence does not depend on the order in which entries were
    // added.
    for (const auto& [id, entry] : v.layers) {
      list.element([&](Encoder& key) { encodeValue(key, id); });
      list.element([&](Encoder& value) { encodeValue(value, entry); });
    }
  });
}

LayerStates Codable<LayerStates>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  return d.field("layers", [](const Decoder& list) {
    if (list.kind() != Decoder::Kind::array) list.typeMismatch("an array");
    // Two entries make four elements; a list of three has a key without a value and is refused,
    // which also keeps element(i + 1) in range.
    if (list.count() % 2 != 0)
      list.fail(DecodingError::Kind::dataCorrupted, "Expected an even number of elements (keys and values).");
    LayerStates states;
    for (std::size_t i = 0; i < list.count(); i += 2) {
      auto id = list.element(i, [](const Decoder& key) { return decodeValue<EditLayer::ID>(key); });
      auto entry = list.element(i + 1, [](const Decoder& value) { return decodeValue<LayerStates::Value>(value); });
      // When an id is repeated, the last entry wins.
      states.layers.insert_or_assign(std::move(id), std::move(entry));
    }
    return states;
  });
}

Shared<LayerStates> editListLayers() {
  return Shared<LayerStates>(SharedKey::inMemory("editListLayers"), LayerStates::defaultValue());
}

}  // namespace pelora
