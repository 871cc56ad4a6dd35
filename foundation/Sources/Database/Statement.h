// A prepared SQL statement of one connection: values are bound by index, rows
// are stepped through and their columns read. Values reach SQLite only as
// bound parameters.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Coding/TypeTraits.h"
#include "Database/DatabaseValue.h"
#include "Database/TableSet.h"

struct sqlite3_stmt;

namespace pelora {

class Connection;
class Statement;

// How a value of type T is bound as a statement parameter. Specialise it for
// types of your own with
//   static void bind(Statement& statement, int index, const T& value);
// that binds through the statement's primitive `bind...` members. Integers,
// floating-point numbers, Booleans (0 or 1), text, blobs, DatabaseValue,
// std::optional (NULL when absent) and nullptr / std::nullopt are built in.
template <class T>
struct StatementBinding;

// A list of arguments decided at run time.
using StatementArguments = std::vector<DatabaseValue>;

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  const std::string& sql() const noexcept { return sql_; }
  Connection& connection() const noexcept { return *connection_; }
  sqlite3_stmt* handle() const noexcept { return handle_; }
  // Whether the statement leaves the database unchanged.
  bool isReadOnly() const noexcept;
  int parameterCount() const noexcept;
  int columnCount() const noexcept;
  std::string_view columnName(int position) const noexcept;

  // The tables the statement reads, views expanded, as SQLite's authorizer
  // reported them while the statement was prepared.
  const TableSet& tablesRead() const noexcept { return tablesRead_; }

  // Binding. Indexes start at 1, as in SQLite. A failing bind (an index out
  // of range) throws DatabaseError.
  void bindNull(int index);
  void bindInteger(int index, std::int64_t value);
  void bindReal(int index, double value);
  void bindText(int index, std::string_view value);
  // An empty buffer is bound as a zero-length BLOB, never as NULL.
  void bindBlob(int index, std::span<const std::uint8_t> bytes);
  void bindValue(int index, const DatabaseValue& value);

  // Binds one value of any bindable type.
  template <class T>
  void bind(int index, const T& value);

  // Binds `arguments` to parameters 1, 2, ...; their number must equal the
  // statement's parameter count.
  template <class... Args>
  void bindAll(const Args&... arguments) {
    checkArgumentCount(static_cast<int>(sizeof...(Args)));
    int index = 0;
    (bind(++index, arguments), ...);
  }
  void bindArguments(const StatementArguments& arguments);

  void clearBindings() noexcept;
  // Makes the statement ready to run again; bindings are kept.
  void reset() noexcept;

  // Runs the statement to its next row: true when a row is ready to read,
  // false when the statement is done. Throws DatabaseError (and resets the
  // statement, so that it holds no lock).
  bool step();
  // Runs the statement to its end, ignoring any rows.
  void execute();

  // Columns of the current row, from position 0. Reading text or a blob may
  // convert the value (SQLite's rules); ask for the storage class first.
  StorageClass columnStorageClass(int position) const noexcept;
  std::int64_t columnInteger(int position) const noexcept;
  double columnReal(int position) const noexcept;
  // Valid until the next step, reset or conversion of that column.
  std::string_view columnText(int position) const noexcept;
  std::span<const std::uint8_t> columnBlob(int position) const noexcept;
  DatabaseValue columnValue(int position) const;

 private:
  friend class Connection;
  Statement(Connection& connection, sqlite3_stmt* handle, std::string sql, TableSet tablesRead);
  void checkArgumentCount(int count) const;
  [[noreturn]] void throwBindError(int code) const;

  Connection* connection_ = nullptr;
  sqlite3_stmt* handle_ = nullptr;
  std::string sql_;
  TableSet tablesRead_;
  bool regionRecorded_ = false;
};

template <class T>
void Statement::bind(int index, const T& value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, std::nullptr_t> || std::is_same_v<V, std::nullopt_t>) {
    bindNull(index);
  } else if constexpr (std::is_same_v<V, bool>) {
    bindInteger(index, value ? 1 : 0);
  } else if constexpr (std::is_integral_v<V>) {
    if constexpr (std::is_unsigned_v<V> && sizeof(V) >= sizeof(std::int64_t)) {
      if (value > static_cast<V>(INT64_MAX)) throwBindError(25 /* SQLITE_RANGE */);
    }
    bindInteger(index, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_floating_point_v<V>) {
    bindReal(index, static_cast<double>(value));
  } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
    bindText(index, std::string_view(value));
  } else if constexpr (std::is_convertible_v<const V&, std::span<const std::uint8_t>>) {
    bindBlob(index, std::span<const std::uint8_t>(value));
  } else if constexpr (std::is_same_v<V, std::vector<std::byte>> ||
                       std::is_same_v<V, std::span<const std::byte>>) {
    bindBlob(index, std::span<const std::uint8_t>(
                        reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
  } else if constexpr (std::is_same_v<V, DatabaseValue>) {
    bindValue(index, value);
  } else if constexpr (IsOptional<V>::value) {
    if (value.has_value()) {
      bind(index, *value);
    } else {
      bindNull(index);
    }
  } else {
    StatementBinding<V>::bind(*this, index, value);
  }
}

}  // namespace pelora
