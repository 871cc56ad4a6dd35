// Enumerations stored by their raw value, declared once per type at namespace
// scope:
//
//   PELORA_TEXT_ENUM_COLUMN(pelora::ImportBatchStatus);    // TEXT, the case's text
//   PELORA_INTEGER_ENUM_COLUMN(pelora::DataVersion);       // INTEGER, the case's number
//
// The texts and numbers are those the type declares for its coding
// (PELORA_ENUM_TEXTS, PELORA_ENUM_RAW_VALUES). Reading compares the text
// exactly, letter case included; a value that matches no case, or that is not
// a number where a number is stored, fails the row with a data-corrupted
// ColumnDecodingError, also in an optional field.
#pragma once

#include <string>

#include "Coding/Coding.h"
#include "Database/Row.h"
#include "Database/Statement.h"

namespace pelora {

template <TextEnum E>
struct TextEnumColumnDecoder {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static E decode(const ColumnValue& column) {
    if (auto value = enumFromText<E>(column.text())) return *value;
    throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                              "No case of the enumeration has the raw value \"" +
                                  repairedUTF8(column.text().substr(0, 64)) + "\"");
  }
};

template <TextEnum E>
struct TextEnumBinding {
  static void bind(Statement& statement, int index, E value) {
    statement.bindText(index, enumText(value));
  }
};

template <RawValueEnum E>
struct IntegerEnumColumnDecoder {
  static constexpr std::optional<StorageClass> storageClass = std::nullopt;  // exactInteger checks
  static E decode(const ColumnValue& column) {
    std::int64_t raw = column.exactInteger();
    if (auto value = enumFromRawValue<E>(raw)) return *value;
    throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                              "No case of the enumeration has the raw value " + std::to_string(raw), raw);
  }
};

template <RawValueEnum E>
struct IntegerEnumBinding {
  static void bind(Statement& statement, int index, E value) {
    statement.bindInteger(index, *enumRawValue(value));
  }
};

}  // namespace pelora

#define PELORA_TEXT_ENUM_COLUMN(Type)                                             \
  template <>                                                                     \
  struct pelora::ColumnDecoder<Type> : pelora::TextEnumColumnDecoder<Type> {};   \
  template <>                                                                     \
  struct pelora::StatementBinding<Type> : pelora::TextEnumBinding<Type> {}

#define PELORA_INTEGER_ENUM_COLUMN(Type)                                          \
  template <>                                                                     \
  struct pelora::ColumnDecoder<Type> : pelora::IntegerEnumColumnDecoder<Type> {}; \
  template <>                                                                     \
  struct pelora::StatementBinding<Type> : pelora::IntegerEnumBinding<Type> {}
