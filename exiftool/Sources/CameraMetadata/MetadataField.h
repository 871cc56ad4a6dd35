// Metadata fields: each metadata item (aperture, capture date, lens name...)
// is one field object of its own, identified by its address, naming the
// type of its value, how a value is described in diagnostics and how two
// values compare (with the field's tolerance). Any module may declare fields
// of its own:
//
//   inline constexpr MetadataField<std::string> OpcodeList1{"OpcodeList1"};
//
// A field is declared once, `inline constexpr` at namespace scope, so every
// translation unit sees the same object.
#pragma once

#include <any>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace pelora {

// The default description of a value: "%.6g" for a double, a text between
// double quotes with line feeds written as \n, decimal for an integer,
// "true"/"false", else the value's own `description()`.
template <class V>
std::string describeMetadataValue(const V& value) {
  if constexpr (std::is_same_v<V, double>) {
    char buffer[64];
    int length = std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return std::string(buffer, static_cast<std::size_t>(length));
  } else if constexpr (std::is_same_v<V, std::string>) {
    std::string out = "\"";
    for (char c : value) {
      if (c == '\n')
        out += "\\n";
      else
        out += c;
    }
    return out + "\"";
  } else if constexpr (std::is_same_v<V, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_integral_v<V>) {
    return std::to_string(value);
  } else {
    return value.description();
  }
}

template <class V>
bool metadataValuesEqual(const V& a, const V& b) {
  return a == b;
}

// The type-erased face of a field.
struct MetadataFieldDescriptor {
  std::string_view name;
  const std::type_info* valueType;
  // Of a box holding a value of `valueType`.
  std::string (*describeBox)(const MetadataFieldDescriptor& self, const std::any& box);
  bool (*isEqualBoxes)(const MetadataFieldDescriptor& self, const std::any& a, const std::any& b);
};

template <class V>
struct MetadataField : MetadataFieldDescriptor {
  using Value = V;
  using Describe = std::string (*)(const V&);
  using IsEqual = bool (*)(const V&, const V&);

  constexpr explicit MetadataField(std::string_view name, Describe describe = &describeMetadataValue<V>,
                                   IsEqual isEqual = &metadataValuesEqual<V>)
      : MetadataFieldDescriptor{name, &typeid(V), &describeErased, &isEqualErased},
        describeValue(describe),
        isEqualValue(isEqual) {}
  // A field is its object: never copied.
  MetadataField(const MetadataField&) = delete;
  MetadataField& operator=(const MetadataField&) = delete;

  std::string describe(const V& value) const { return describeValue(value); }
  bool isEqual(const V& a, const V& b) const { return isEqualValue(a, b); }

  Describe describeValue;
  IsEqual isEqualValue;

 private:
  static std::string describeErased(const MetadataFieldDescriptor& self, const std::any& box) {
    return static_cast<const MetadataField&>(self).describe(*std::any_cast<V>(&box));
  }
  static bool isEqualErased(const MetadataFieldDescriptor& self, const std::any& a, const std::any& b) {
    return static_cast<const MetadataField&>(self).isEqual(*std::any_cast<V>(&a), *std::any_cast<V>(&b));
  }
};

// A field as a run-time value. Equality and hashing: the field's identity.
// Its description is the field's name.
class AnyMetadataField {
 public:
  template <class V>
  AnyMetadataField(const MetadataField<V>& field) : type_(&field) {}  // NOLINT: every field converts

  const MetadataFieldDescriptor& type() const { return *type_; }
  std::string_view name() const { return type_->name; }
  std::string description() const { return std::string(type_->name); }

  friend bool operator==(AnyMetadataField a, AnyMetadataField b) { return a.type_ == b.type_; }
  std::size_t hashValue() const { return std::hash<const void*>()(type_); }

 private:
  const MetadataFieldDescriptor* type_;
};

struct AnyMetadataFieldHash {
  std::size_t operator()(AnyMetadataField field) const { return field.hashValue(); }
};

}  // namespace pelora

template <>
struct std::hash<pelora::AnyMetadataField> {
  std::size_t operator()(pelora::AnyMetadataField field) const noexcept { return field.hashValue(); }
};
