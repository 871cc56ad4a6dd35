// Value types stored as one column, declared once per type at namespace
// scope:
//
//   PELORA_SINGLE_VALUE_COLUMN(pelora::ReleaseVersion);  // as its one member
//   PELORA_RAW_VALUE_COLUMN(pelora::CaptureDateTime);    // TEXT, its raw value
//
// A single-value type (PELORA_SINGLE_VALUE) is stored exactly as its member
// is. A raw-value type offers `rawValue()` (text) and `static
// std::optional<T> fromRawValue(std::string_view)`; a stored text it rejects
// fails the row with a data-corrupted ColumnDecodingError, also in an
// optional field.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "Coding/Coding.h"
#include "Database/Row.h"
#include "Database/Statement.h"

namespace pelora {

template <SingleValueCoded T>
struct SingleValueColumnDecoder {
  using Member = std::remove_cvref_t<decltype(std::declval<T&>().*(T::codingSingleValue()))>;
  static constexpr std::optional<StorageClass> storageClass = ColumnDecoder<Member>::storageClass;
  static T decode(const ColumnValue& column) {
    T value{};
    value.*(T::codingSingleValue()) = ColumnDecoder<Member>::decode(column);
    return value;
  }
};

template <SingleValueCoded T>
struct SingleValueBinding {
  static void bind(Statement& statement, int index, const T& value) {
    statement.bind(index, value.*(T::codingSingleValue()));
  }
};

template <class T>
concept TextRawValued = requires(const T& value, std::string_view text) {
  { value.rawValue() } -> std::convertible_to<std::string_view>;
  { T::fromRawValue(text) } -> std::same_as<std::optional<T>>;
};

template <TextRawValued T>
struct RawValueColumnDecoder {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static T decode(const ColumnValue& column) {
    if (auto value = T::fromRawValue(column.text())) return *value;
    throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                              "Not a raw value of the type: \"" + repairedUTF8(column.text().substr(0, 64)) + "\"");
  }
};

template <TextRawValued T>
struct RawValueBinding {
  static void bind(Statement& statement, int index, const T& value) {
    const auto& text = value.rawValue();
    statement.bindText(index, std::string_view(text));
  }
};

}  // namespace pelora

#define PELORA_SINGLE_VALUE_COLUMN(Type)                                          \
  template <>                                                                     \
  struct pelora::ColumnDecoder<Type> : pelora::SingleValueColumnDecoder<Type> {}; \
  template <>                                                                     \
  struct pelora::StatementBinding<Type> : pelora::SingleValueBinding<Type> {}

#define PELORA_RAW_VALUE_COLUMN(Type)                                          \
  template <>                                                                  \
  struct pelora::ColumnDecoder<Type> : pelora::RawValueColumnDecoder<Type> {}; \
  template <>                                                                  \
  struct pelora::StatementBinding<Type> : pelora::RawValueBinding<Type> {}
