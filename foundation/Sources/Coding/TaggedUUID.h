// A UUID typed by what it identifies, so that the key of one table cannot be
// passed where another's is expected:
//
//   struct PathBindingTag;
//   using PathBindingID = TaggedUUID<PathBindingTag>;
//
// It compares, orders and hashes as its UUID. JSON writes it as the UUID's
// upper-case text; a SQL column holds the 36 lower-case characters
// (Database/ColumnEncodings.h).
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Coding/Coding.h"
#include "Coding/UUID.h"

namespace pelora {

template <class Tag>
struct TaggedUUID {
  UUID rawValue;

  constexpr TaggedUUID() = default;
  constexpr explicit TaggedUUID(const UUID& uuid) : rawValue(uuid) {}

  // The identifier of UUID text in either letter case.
  static std::optional<TaggedUUID> fromString(std::string_view text) {
    if (auto uuid = UUID::fromString(text)) return TaggedUUID(*uuid);
    return std::nullopt;
  }

  std::string uuidString() const { return rawValue.uuidString(); }
  std::string lowercaseString() const { return rawValue.lowercaseString(); }
  std::size_t hashValue() const { return rawValue.hashValue(); }

  static constexpr auto codingSingleValue() { return &TaggedUUID::rawValue; }
  friend constexpr bool operator==(const TaggedUUID&, const TaggedUUID&) = default;
  friend constexpr auto operator<=>(const TaggedUUID&, const TaggedUUID&) = default;
};

}  // namespace pelora

template <class Tag>
struct std::hash<pelora::TaggedUUID<Tag>> {
  std::size_t operator()(const pelora::TaggedUUID<Tag>& id) const noexcept { return id.hashValue(); }
};
