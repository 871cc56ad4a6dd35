// The result of one metadata read, with typed lookups that tell a field the
// file did not yield (`absent`) from one the backend does not serve
// (`unsupported`).
#pragma once

#include <any>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CameraMetadata/MetadataField.h"

namespace pelora {

using MetadataFieldSet = std::unordered_set<AnyMetadataField>;

// A lookup that found no value.
class MissingField : public std::exception {
 public:
  enum class Reason { absent, unsupported };

  MissingField(AnyMetadataField field, Reason reason);
  AnyMetadataField field;
  Reason reason;

  // "LensModel was not read from this file" or "LensModel is not served by
  // the configured backend".
  const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const MissingField& a, const MissingField& b) {
    return a.field == b.field && a.reason == b.reason;
  }

 private:
  std::string description_;
};

// One value read by a backend: a field and a box holding a value of the
// field's value type, or nothing when the file did not yield it.
struct MetadataEntry {
  AnyMetadataField field;
  std::any value;

  template <class V>
  MetadataEntry(const MetadataField<V>& field, std::nullopt_t) : field(field) {}
  template <class V, class Value>
  MetadataEntry(const MetadataField<V>& field, std::optional<Value> value) : field(field) {
    if (value) this->value = V(std::move(*value));
  }
  template <class V, class Value>
    requires std::is_convertible_v<Value, V>
  MetadataEntry(const MetadataField<V>& field, Value value) : field(field), value(V(std::move(value))) {}
};

class MetadataValues {
 public:
  using Storage = std::unordered_map<AnyMetadataField, std::any>;

  MetadataValues() = default;
  // When two entries name one field, the first wins.
  MetadataValues(std::vector<MetadataEntry> entries, MetadataFieldSet unsupported);
  static MetadataValues fromStorage(Storage storage, MetadataFieldSet unsupported) {
    MetadataValues values;
    values.storage_ = std::move(storage);
    values.unsupported_ = std::move(unsupported);
    return values;
  }

  // The field's value; nothing when it was not read or holds a value of
  // another type. Throws MissingField(unsupported) for an unsupported field.
  template <class V>
  std::optional<V> value(const MetadataField<V>& field) const {
    if (isUnsupported(field)) throw MissingField(field, MissingField::Reason::unsupported);
    auto found = storage_.find(field);
    if (found == storage_.end()) return std::nullopt;
    if (const V* value = std::any_cast<V>(&found->second)) return *value;
    return std::nullopt;
  }
  // As `value`, but nothing throws MissingField(absent).
  template <class V>
  V requiredValue(const MetadataField<V>& field) const {
    auto found = value(field);
    if (!found) throw MissingField(field, MissingField::Reason::absent);
    return std::move(*found);
  }

  // Whether the storage holds the field (even as nothing).
  bool hasValue(AnyMetadataField field) const { return storage_.contains(field); }
  bool isUnsupported(AnyMetadataField field) const { return unsupported_.contains(field); }

  // "unsupported", "nil", or the field's description of its value.
  std::string formattedValue(AnyMetadataField field) const;
  // The two values' descriptions (this collection's first) when both are
  // present and the field does not take them as equal; nothing otherwise.
  std::optional<std::pair<std::string, std::string>> difference(AnyMetadataField field,
                                                                const MetadataValues& other) const;

  const Storage& storage() const { return storage_; }
  const MetadataFieldSet& unsupported() const { return unsupported_; }

 private:
  // The box of a field holding a value of its type; null otherwise.
  const std::any* presentBox(AnyMetadataField field) const;

  Storage storage_;
  MetadataFieldSet unsupported_;
};

}  // namespace pelora
