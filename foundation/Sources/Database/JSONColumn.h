// Values stored as JSON text in one column: compact JSON of the value's own
// coding, forward slashes escaped, bound as TEXT; read back by the shared
// decoder. Only SQL NULL means absent: the empty text, the JSON literal null
// (for a type that is not itself optional) or text that is not JSON fails the
// row with the decoder's DecodingError, unchanged. A value that cannot be
// written (NaN, an infinity) fails the statement with its EncodingError
// before anything runs.
//
// A type whose one stored form is JSON declares it once, at namespace scope:
//
//   PELORA_JSON_COLUMN(pelora::PipelineDocument);
//
// For a one-off column of a type stored otherwise elsewhere, wrap it:
// JSONColumn<std::set<std::string>>.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "Coding/Coding.h"
#include "Database/Row.h"
#include "Database/Statement.h"

namespace pelora {

template <class T>
std::string encodeColumnJSON(const T& value) {
  JSONWriteOptions options;
  options.escapeSlashes = true;
  return encodeJSON(value, options);
}

template <class T>
T decodeColumnJSON(std::string_view text) {
  return decodeJSON<T>(text);
}

template <class T>
struct JSONColumnDecoder {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static T decode(const ColumnValue& column) { return decodeColumnJSON<T>(column.text()); }
};

template <class T>
struct JSONColumnBinding {
  static void bind(Statement& statement, int index, const T& value) {
    statement.bindText(index, encodeColumnJSON(value));
  }
};

// A value read and bound as JSON text, whatever the stored form of its type.
template <class T>
struct JSONColumn {
  T value;
  bool operator==(const JSONColumn&) const = default;
};

template <class T>
struct ColumnDecoder<JSONColumn<T>> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static JSONColumn<T> decode(const ColumnValue& column) {
    return JSONColumn<T>{decodeColumnJSON<T>(column.text())};
  }
};

template <class T>
struct StatementBinding<JSONColumn<T>> {
  static void bind(Statement& statement, int index, const JSONColumn<T>& column) {
    statement.bindText(index, encodeColumnJSON(column.value));
  }
};

}  // namespace pelora

// Declares JSON text as the stored form of `Type` (a fully qualified name).
#define PELORA_JSON_COLUMN(Type)                                                \
  template <>                                                                   \
  struct pelora::ColumnDecoder<Type> : pelora::JSONColumnDecoder<Type> {};     \
  template <>                                                                   \
  struct pelora::StatementBinding<Type> : pelora::JSONColumnBinding<Type> {}
