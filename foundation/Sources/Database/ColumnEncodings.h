// The stored forms of UUIDs, dates and byte buffers: how they bind as
// statement arguments and how columns read back into them.
//
//   UUID  TEXT, 36 lower-case characters; either letter case reads back.
//         A tagged UUID (Coding/TaggedUUID.h) is stored as its UUID.
//   Date  TEXT "yyyy-MM-dd HH:mm:ss.SSS" in UTC; the form without the
//         fraction reads back too.
//   Data  BLOB; an empty buffer is a zero-length BLOB, never NULL.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "Coding/Data.h"
#include "Coding/Date.h"
#include "Coding/TaggedUUID.h"
#include "Coding/UUID.h"
#include "Database/Row.h"
#include "Database/Statement.h"

namespace pelora {

// The date text of an instant, for a column or a statement argument. The
// instant is raised by one unit in the last place first, so that an instant
// a hair below a whole millisecond is written as that millisecond.
std::string formatDatabaseDate(Date date);
// The instant of date text, with or without milliseconds; ColumnDecodingError
// (invalidDate) otherwise.
Date parseDatabaseDate(std::string_view text);

// The 36-character lower-case text of a UUID, without allocating.
std::array<char, 36> formatDatabaseUUID(const UUID& uuid) noexcept;
// The UUID of UUID text in either letter case; ColumnDecodingError
// (invalidUUID) otherwise.
UUID parseDatabaseUUID(std::string_view text);

template <>
struct StatementBinding<UUID> {
  static void bind(Statement& statement, int index, const UUID& value) {
    auto text = formatDatabaseUUID(value);
    statement.bindText(index, std::string_view(text.data(), text.size()));
  }
};

template <>
struct ColumnDecoder<UUID> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static UUID decode(const ColumnValue& column) { return parseDatabaseUUID(column.text()); }
};

template <class Tag>
struct StatementBinding<TaggedUUID<Tag>> {
  static void bind(Statement& statement, int index, const TaggedUUID<Tag>& value) {
    StatementBinding<UUID>::bind(statement, index, value.rawValue);
  }
};

template <class Tag>
struct ColumnDecoder<TaggedUUID<Tag>> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static TaggedUUID<Tag> decode(const ColumnValue& column) {
    return TaggedUUID<Tag>(parseDatabaseUUID(column.text()));
  }
};

template <>
struct StatementBinding<Date> {
  static void bind(Statement& statement, int index, const Date& value) {
    statement.bindText(index, formatDatabaseDate(value));
  }
};

// Only TEXT is a date: a number or a blob fails the row (invalidDate), even
// one whose bytes would spell a date.
template <>
struct ColumnDecoder<Date> {
  static constexpr std::optional<StorageClass> storageClass = std::nullopt;  // decode checks
  static Date decode(const ColumnValue& column);
};

template <>
struct ColumnDecoder<Data> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::blob;
  static Data decode(const ColumnValue& column) {
    auto bytes = column.blob();
    return Data(bytes.begin(), bytes.end());
  }
};

}  // namespace pelora
