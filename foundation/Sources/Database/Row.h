// Typed reading of result rows, by position.
//
// A row is read field by field, in order, each field taking one column (a
// column type) or several (a group: a nested record). Every field is read
// before any is tested: only then is a NULL in a required field reported, as a
// RowDecodingError naming the first such column. A value that is present but
// unreadable fails the row at once, optional field or not. Numbers are read
// strictly: an integer field takes an INTEGER (or a REAL holding a whole
// number, as INTEGER affinity would have stored it), a floating-point field a
// REAL or an INTEGER; text, a blob or a fraction fails the row as corrupted
// data rather than being read as 0 or truncated. Text is read as stored,
// byte for byte. Any other column whose storage class is not the one its
// type expects is converted by SQLite's own rules and read all the same; that
// is a runtime issue, reported once per column position in one run of a
// query, never a failure.
//
//   auto [id, name, rating] = row.read<std::int64_t, std::string, std::optional<double>>();
//
// Column types specialise ColumnDecoder; records and column groups specialise
// RowDecoder (see below).
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Coding/UTF8.h"
#include "Database/DatabaseError.h"
#include "Database/DatabaseValue.h"
#include "Database/Statement.h"

namespace pelora {

// One column of the current row, as its decoder sees it. Text and blob views
// stay valid until the row is left.
class ColumnValue {
 public:
  ColumnValue(const Statement& statement, int position) noexcept
      : statement_(&statement), position_(position) {}

  int position() const noexcept { return position_; }
  std::string_view name() const noexcept { return statement_->columnName(position_); }
  const Statement& statement() const noexcept { return *statement_; }
  StorageClass storageClass() const noexcept { return statement_->columnStorageClass(position_); }
  std::int64_t integer() const noexcept { return statement_->columnInteger(position_); }
  double real() const noexcept { return statement_->columnReal(position_); }
  std::string_view text() const noexcept { return statement_->columnText(position_); }
  std::span<const std::uint8_t> blob() const noexcept { return statement_->columnBlob(position_); }
  DatabaseValue value() const { return statement_->columnValue(position_); }

  // The integer the column holds: an INTEGER, or a REAL that is a whole
  // number within range. Anything else throws ColumnDecodingError
  // (dataCorrupted).
  std::int64_t exactInteger() const;
  // The number the column holds: a REAL, or an INTEGER as the nearest
  // double. Anything else throws ColumnDecodingError (dataCorrupted).
  double number() const;

 private:
  const Statement* statement_;
  int position_;
};

// How a column type reads one non-NULL column. A specialisation provides
//   static constexpr std::optional<StorageClass> storageClass;  // expected; nullopt: any
//   static T decode(const ColumnValue& column);  // may throw ColumnDecodingError
// NULL never reaches `decode` (unless the decoder declares
//   static constexpr bool nullIsValue = true;).
template <class T>
struct ColumnDecoder {};

// How a record, or a group of columns inside a record, reads its fields. A
// specialisation provides
//   static std::optional<T> decode(RowReader& row);
// which reads all of its columns and answers nullopt when one of its required
// fields is NULL (RowReader::readGroup does exactly that).
template <class T>
struct RowDecoder {};

template <class T>
concept ColumnDecodable = requires(const ColumnValue& column) {
  { ColumnDecoder<T>::decode(column) } -> std::convertible_to<T>;
};

class RowReader;

template <class T>
concept GroupDecodable = requires(RowReader& row) {
  { RowDecoder<T>::decode(row) } -> std::convertible_to<std::optional<T>>;
};

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsTuple : std::false_type {};
template <class... Ts>
struct IsTuple<std::tuple<Ts...>> : std::true_type {};
}  // namespace detail

class RowReader {
 public:
  // A reader for the rows of one run of `statement`.
  explicit RowReader(const Statement& statement);

  const Statement& statement() const noexcept { return *statement_; }
  // The position of the next column to read, from 0.
  int position() const noexcept { return position_; }
  void rewind() noexcept { position_ = 0; }
  void skip(int count = 1) noexcept { position_ += count; }

  // Reads the whole current row, from column 0, as T: a column type (NULL is
  // a RowDecodingError), an optional column type, a std::tuple of fields, or a
  // record with a RowDecoder.
  template <class T>
  T decodeRow();

  // Reads the next fields. Each is a column type or a record type, required,
  // or optional when wrapped in std::optional. Throws RowDecodingError when a
  // required field is NULL, after all of them are read.
  template <class... Fields>
  std::tuple<Fields...> read() {
    auto fields = readGroup<Fields...>();
    if (!fields) throwMissingColumn(missingPosition_);
    return std::move(*fields);
  }

  // As `read`, for a group of columns: answers nullopt when a required field
  // is NULL (the columns are all read; `missingPosition` tells which).
  template <class... Fields>
  std::optional<std::tuple<Fields...>> readGroup() {
    int firstMissing = -1;
    std::tuple<std::optional<Fields>...> fields{readField<Fields>(firstMissing)...};
    if (firstMissing >= 0) {
      missingPosition_ = firstMissing;
      return std::nullopt;
    }
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> std::optional<std::tuple<Fields...>> {
      // Always true here; testing it lets the compiler see that every
      // optional is engaged before it is moved from.
      if (!(std::get<I>(fields).has_value() && ...)) return std::nullopt;
      return std::tuple<Fields...>(std::move(*std::get<I>(fields))...);
    }(std::index_sequence_for<Fields...>{});
  }

  // Reads a group into the aggregate T, built from the fields in order.
  template <class T, class... Fields>
  std::optional<T> readRecord() {
    auto fields = readGroup<Fields...>();
    if (!fields) return std::nullopt;
    return std::apply([](auto&... field) { return T{std::move(field)...}; }, *fields);
  }

  // Reads the next column as T; nullopt when it is NULL.
  template <ColumnDecodable T>
  std::optional<T> readColumn() {
    int position = position_++;
    StorageClass found = checkedStorageClass(position);
    if constexpr (requires { ColumnDecoder<T>::nullIsValue; }) {
      return ColumnDecoder<T>::decode(ColumnValue(*statement_, position));
    }
    if (found == StorageClass::null) return std::nullopt;
    constexpr std::optional<StorageClass> expected = ColumnDecoder<T>::storageClass;
    if constexpr (expected.has_value()) {
      if (found != *expected) reportStorageClassMismatch(position, *expected, found);
    }
    return ColumnDecoder<T>::decode(ColumnValue(*statement_, position));
  }

  // The column of the last required field found NULL by `readGroup`.
  int missingPosition() const noexcept { return missingPosition_; }
  // For a RowDecoder that reads its fields one by one: names the column of
  // its first missing required field before it answers nullopt.
  void setMissingPosition(int position) noexcept { missingPosition_ = position; }
  [[noreturn]] void throwMissingColumn(int position) const;

 private:
  // The field's value; for a required field, nullopt when it is missing (and
  // `firstMissing` is set if still unset).
  template <class F>
  std::optional<F> readField(int& firstMissing) {
    if constexpr (detail::IsOptional<F>::value) {
      return F(readPresent<typename F::value_type>());
    } else {
      auto value = readPresent<F>();
      if (!value && firstMissing < 0) firstMissing = missingPosition_;
      return value;
    }
  }

  // A column or a group; nullopt when missing, with `missingPosition_` set.
  template <class T>
  std::optional<T> readPresent() {
    if constexpr (ColumnDecodable<T>) {
      int position = position_;
      auto value = readColumn<T>();
      if (!value) missingPosition_ = position;
      return value;
    } else if constexpr (GroupDecodable<T>) {
      return RowDecoder<T>::decode(*this);
    } else {
      static_assert(ColumnDecodable<T> || GroupDecodable<T>,
                    "no ColumnDecoder or RowDecoder for this type");
    }
  }

  StorageClass checkedStorageClass(int position) const;
  void reportStorageClassMismatch(int position, StorageClass expected, StorageClass found);

  const Statement* statement_;
  int columnCount_;
  int position_ = 0;
  int missingPosition_ = -1;
  std::vector<bool> mismatchReported_;
};

namespace detail {
template <class T>
struct TupleRead;
template <class... Fields>
struct TupleRead<std::tuple<Fields...>> {
  static std::tuple<Fields...> read(RowReader& row) { return row.template read<Fields...>(); }
};
}  // namespace detail

template <class T>
T RowReader::decodeRow() {
  rewind();
  if constexpr (detail::IsTuple<T>::value) {
    return detail::TupleRead<T>::read(*this);
  } else {
    return std::get<0>(read<T>());
  }
}

// Column types built in ---------------------------------------------------

template <std::integral T>
struct ColumnDecoder<T> {
  static constexpr std::optional<StorageClass> storageClass = std::nullopt;  // exactInteger checks
  static T decode(const ColumnValue& column) {
    std::int64_t value = column.exactInteger();
    if constexpr (std::is_unsigned_v<T>) {
      if (value < 0 || static_cast<std::uint64_t>(value) > std::numeric_limits<T>::max()) {
        throwOverflow(value);
      }
    } else if constexpr (sizeof(T) < sizeof(std::int64_t)) {
      if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
        throwOverflow(value);
      }
    }
    return static_cast<T>(value);
  }

 private:
  [[noreturn]] static void throwOverflow(std::int64_t value) {
    throw ColumnDecodingError(ColumnDecodingError::Kind::overflow,
                              "The stored integer " + std::to_string(value) +
                                  " does not fit the field",
                              value);
  }
};

// 0 is false, every other integer true.
template <>
struct ColumnDecoder<bool> {
  static constexpr std::optional<StorageClass> storageClass = std::nullopt;  // exactInteger checks
  static bool decode(const ColumnValue& column) { return column.exactInteger() != 0; }
};

template <>
struct ColumnDecoder<double> {
  static constexpr std::optional<StorageClass> storageClass = std::nullopt;  // number checks
  static double decode(const ColumnValue& column) { return column.number(); }
};

// Text exactly as stored. Bytes that are not UTF-8 (a Linux file name may be
// any bytes) come back unchanged, so a record read and written back writes
// the row it read; the JSON text of such a string escapes them (Coding/JSON.h).
template <>
struct ColumnDecoder<std::string> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static std::string decode(const ColumnValue& column) { return std::string(column.text()); }
};

// A zero-length BLOB reads as an empty buffer.
template <>
struct ColumnDecoder<Blob> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::blob;
  static Blob decode(const ColumnValue& column) {
    auto bytes = column.blob();
    return Blob(bytes.begin(), bytes.end());
  }
};

// Any storage class, as stored; NULL too (a column of this type is never
// missing).
template <>
struct ColumnDecoder<DatabaseValue> {
  static constexpr std::optional<StorageClass> storageClass = std::nullopt;
  static constexpr bool nullIsValue = true;
  static DatabaseValue decode(const ColumnValue& column) { return column.value(); }
};

}  // namespace pelora
