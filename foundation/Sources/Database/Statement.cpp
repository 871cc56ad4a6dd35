/*
 * Binds values to a prepared SQLite statement, runs it row by row and reads its columns back as
 * C++ values. Rows are produced in step() alone, which execute() repeats, and step() also keeps
 * the connection informed: it merges the tables read into the region being recorded and calls
 * afterStep() when changes are tracked. Columns hold a row only after a step that answered true.
 * Once stepped, a statement must be reset before it is bound again, or SQLite refuses the bind
 * with SQLITE_MISUSE.
 */
#include "Database/Statement.h"

#include <sqlite3.h>

#include <utility>

#include "Database/Connection.h"
#include "Database/DatabaseError.h"

namespace pelora {

const char* storageClassName(StorageClass storageClass) noexcept {
  switch (storageClass) {
    case StorageClass::integer:
      return "INTEGER";
    case StorageClass::real:
      return "REAL";
    case StorageClass::text:
      return "TEXT";
    case StorageClass::blob:
      return "BLOB";
    case StorageClass::null:
      return "NULL";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "NULL";
}

DatabaseValue::DatabaseValue(std::int64_t value) : storage_(value) {}
// Without this overload a plain int would be ambiguous between the 64-bit, bool and double
// constructors.
DatabaseValue::DatabaseValue(int value) : storage_(static_cast<std::int64_t>(value)) {}
DatabaseValue::DatabaseValue(bool value) : storage_(static_cast<std::int64_t>(value ? 1 : 0)) {}
DatabaseValue::DatabaseValue(double value) : storage_(value) {}
DatabaseValue::DatabaseValue(std::string value) : storage_(std::move(value)) {}
DatabaseValue::DatabaseValue(std::string_view value) : storage_(std::string(value)) {}
// Without this overload a string literal would convert to bool and be stored as 1. The pointer
// must not be null.
DatabaseValue::DatabaseValue(const char* value) : storage_(std::string(value)) {}
DatabaseValue::DatabaseValue(Blob value) : storage_(std::move(value)) {}

Statement::Statement(Connection& connection, sqlite3_stmt* handle, std::string sql,
                     TableSet tablesRead)
    : connection_(&connection),
      handle_(handle),
      sql_(std::move(sql)),
      tablesRead_(std::move(tablesRead)) {}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_),
      handle_(std::exchange(other.handle_, nullptr)),
      sql_(std::move(other.sql_)),
      tablesRead_(std::move(other.tablesRead_)),
      regionRecorded_(other.regionRecorded_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The statement held so far is released before its handle is overwritten. On self-assignment
    // this would destroy the very handle to be kept, hence the test above.
    sqlite3_finalize(handle_);
    connection_ = other.connection_;
    handle_ = std::exchange(other.handle_, nullptr);
    sql_ = std::move(other.sql_);
    tablesRead_ = std::move(other.tablesRead_);
    regionRecorded_ = other.regionRecorded_;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(handle_); }

bool Statement::isReadOnly() const noexcept { return sqlite3_stmt_readonly(handle_) != 0; }
int Statement::parameterCount() const noexcept { return sqlite3_bind_parameter_count(handle_); }
int Statement::columnCount() const noexcept { return sqlite3_column_count(handle_); }

std::string_view Statement::columnName(int position) const noexcept {
  const char* name = sqlite3_column_name(handle_, position);
  return name ? std::string_view(name) : std::string_view();
}

// SQLITE_RANGE has a message of its own because bind() also raises it for an unsigned value above
// INT64_MAX, such as 2^63. No SQLite call has failed then, so the connection would have no
// matching error to report.
void Statement::throwBindError(int code) const {
  if (code == SQLITE_RANGE) {
    throw DatabaseError(SQLITE_RANGE, "Statement argument index out of range, or value out of range",
                        sql_);
  }
  connection_->throwError(code, sql_);
}

void Statement::bindNull(int index) {
  if (int code = sqlite3_bind_null(handle_, index); code != SQLITE_OK) throwBindError(code);
}

void Statement::bindInteger(int index, std::int64_t value) {
  if (int code = sqlite3_bind_int64(handle_, index, value); code != SQLITE_OK) {
    throwBindError(code);
  }
}

void Statement::bindReal(int index, double value) {
  if (int code = sqlite3_bind_double(handle_, index, value); code != SQLITE_OK) {
    throwBindError(code);
  }
}

void Statement::bindText(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the view may end right after
  // the call. The length is passed along, so no terminating zero is needed.
  int code = sqlite3_bind_text64(handle_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
  if (code != SQLITE_OK) throwBindError(code);
}

void Statement::bindBlob(int index, std::span<const std::uint8_t> bytes) {
  // An empty span may have a null data pointer, which sqlite3_bind_blob64 would bind as NULL.
  int code = bytes.empty()
                 ? sqlite3_bind_zeroblob(handle_, index, 0)
                 : sqlite3_bind_blob64(handle_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (code != SQLITE_OK) throwBindError(code);
}

void Statement::bindValue(int index, const DatabaseValue& value) {
  if (auto* integer = value.integer()) {
    bindInteger(index, *integer);
  } else if (auto* real = value.real()) {
    bindReal(index, *real);
  } else if (auto* text = value.text()) {
    bindText(index, *text);
  } else if (auto* blob = value.blob()) {
    bindBlob(index, *blob);
  } else {
    bindNull(index);
  }
}

void Statement::checkArgumentCount(int count) const {
  // SQLite answers the largest parameter index, not the number of placeholders: "a = ?1 OR b = ?1"
  // expects 1 argument.
  int expected = parameterCount();
  if (count != expected) {
    throw DatabaseError(SQLITE_MISUSE,
                        "Wrong number of statement arguments: expected " +
                            std::to_string(expected) + ", got " + std::to_string(count),
                        sql_);
  }
}

void Statement::bindArguments(const StatementArguments& arguments) {
  // Checked before the first bind, so a wrong count leaves the earlier bindings as they were.
  checkArgumentCount(static_cast<int>(arguments.size()));
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    bindValue(static_cast<int>(i) + 1, arguments[i]);
  }
}

void Statement::clearBindings() noexcept { sqlite3_clear_bindings(handle_); }

void Statement::reset() noexcept {
  // The result is ignored: it only repeats the error of the last step, which step() has already
  // thrown.
  sqlite3_reset(handle_);
  regionRecorded_ = false;
}

bool Statement::step() {
  Connection& connection = *connection_;
  // SQLite prepares the statement again inside the step when the schema
  // changed since; the authorizer then reports what it reads now.
  TableSet reprepared;
  // The connection points at a local set only during the step. The former pointer is put back
  // right after, so a step made inside another leaves the outer one its set.
  TableSet* previous = std::exchange(connection.repreparingReads_, &reprepared);
  int code = sqlite3_step(handle_);
  connection.repreparingReads_ = previous;
  // An empty set means that no new reads were reported, and the known tables stay. Otherwise the
  // flag is cleared, since the recorded region may lack the new tables.
  if (!reprepared.empty()) {
    tablesRead_ = std::move(reprepared);
    regionRecorded_ = false;
  }
  // Merged once per run rather than for each row, and before the result is looked at: a query that
  // finds no row still depends on the tables it read.
  if (connection.recordedRegion_ != nullptr && !regionRecorded_) {
    connection.recordedRegion_->merge(tablesRead_);
    regionRecorded_ = true;
  }
  if (connection.tracksChanges_) connection.afterStep();
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // Capture the error before the reset, which must follow: a failed
  // statement that is not reset keeps its transaction's locks.
  int extended = sqlite3_extended_errcode(connection.handle());
  std::string message = sqlite3_errmsg(connection.handle());
  sqlite3_reset(handle_);
  regionRecorded_ = false;
  // The extended code is more precise, for example 2067 (SQLITE_CONSTRAINT_UNIQUE) where the plain
  // code is 19 (SQLITE_CONSTRAINT). The step's own code serves when the connection reports none.
  throw DatabaseError(extended != SQLITE_OK ? extended : code, std::move(message), sql_);
}

void Statement::execute() {
  while (step()) {
  }
}

StorageClass Statement::columnStorageClass(int position) const noexcept {
  // The cast needs the enumerators to have the values of SQLite's own type codes, SQLITE_INTEGER
  // to SQLITE_NULL.
  return static_cast<StorageClass>(sqlite3_column_type(handle_, position));
}

std::int64_t Statement::columnInteger(int position) const noexcept {
  return sqlite3_column_int64(handle_, position);
}

double Statement::columnReal(int position) const noexcept {
  return sqlite3_column_double(handle_, position);
}

std::string_view Statement::columnText(int position) const noexcept {
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, position));
  if (text == nullptr) return {};
  // The size is asked for after the text, because sqlite3_column_text may convert the value first:
  // the integer 42 becomes "42", and the size is then 2.
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(handle_, position)));
}

std::span<const std::uint8_t> Statement::columnBlob(int position) const noexcept {
  auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(handle_, position));
  // SQLite answers null for a zero-length blob as well as for NULL, so both give an empty span;
  // columnStorageClass() tells them apart.
  if (bytes == nullptr) return {};
  return std::span<const std::uint8_t>(
      bytes, static_cast<std::size_t>(sqlite3_column_bytes(handle_, position)));
}

// The storage class is read before any column call can convert the value. Text and blobs are
// copied, so the answer outlives the next step.
DatabaseValue Statement::columnValue(int position) const {
  switch (columnStorageClass(position)) {
    case StorageClass::integer:
      return DatabaseValue(columnInteger(position));
    case StorageClass::real:
      return DatabaseValue(columnReal(position));
    case StorageClass::text:
      return DatabaseValue(std::string(columnText(position)));
    case StorageClass::blob: {
      auto bytes = columnBlob(position);
      return DatabaseValue(Blob(bytes.begin(), bytes.end()));
    }
    case StorageClass::null:
      break;
  }
  return DatabaseValue();
}

}  // namespace pelora
