// The SQL forms of the rooted paths, for the database layer: each binds as
// TEXT holding its raw value (NULL for an absent optional) and reads back
// through `fromRawValue`, so reading normalises what is stored and a text
// that a type rejects (another scheme, a path climbing above its root) fails
// the row as corrupted data. Include it where rows hold rooted paths; the
// including module links the Database module.
#pragma once

#include <string>

#include "Database/Row.h"
#include "Database/Statement.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

namespace detail {
template <class T>
struct RawValueColumn {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static T decode(const ColumnValue& column) {
    auto value = T::fromRawValue(column.text());
    if (!value)
      throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                                "Invalid " + std::string(T::typeName) + " raw value");
    return *value;
  }
};
template <class T>
struct RawValueBinding {
  static void bind(Statement& statement, int index, const T& value) { statement.bindText(index, value.rawValue()); }
};
}  // namespace detail

template <>
struct ColumnDecoder<RootURL> : detail::RawValueColumn<RootURL> {};
template <>
struct ColumnDecoder<AbsoluteURL> : detail::RawValueColumn<AbsoluteURL> {};
template <>
struct ColumnDecoder<RelativeURL> : detail::RawValueColumn<RelativeURL> {};

template <>
struct StatementBinding<RootURL> : detail::RawValueBinding<RootURL> {};
template <>
struct StatementBinding<AbsoluteURL> : detail::RawValueBinding<AbsoluteURL> {};
template <>
struct StatementBinding<RelativeURL> : detail::RawValueBinding<RelativeURL> {};

}  // namespace pelora
