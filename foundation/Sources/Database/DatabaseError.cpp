/*
 * Builds the what() text of the SQLite layer's exceptions and classifies a caught error by
 * rethrowing it and catching it by type.
 */
#include "Database/DatabaseError.h"

#include <sqlite3.h>

#include "URL/FileError.h"

namespace pelora {

namespace {

std::string describe(int code, const std::string& message, const std::string& sql) {
  std::string text = "SQLite error " + std::to_string(code) + ": " + message;
  if (!sql.empty()) text += " - while executing `" + sql + "`";
  return text;
}

}  // namespace

// The base is initialized before the members, so describe reads both strings before they are moved
// from.
DatabaseError::DatabaseError(int extendedResultCode, std::string message, std::string sql)
    : std::runtime_error(describe(extendedResultCode, message, sql)),
      extendedResultCode_(extendedResultCode),
      message_(std::move(message)),
      sql_(std::move(sql)) {}

bool isNoRoomError(const std::exception_ptr& error) {
  try {
    // A null pointer throws nothing and goes on to the last return.
    if (error) std::rethrow_exception(error);
  } catch (const DatabaseError& database) {
    // A DatabaseError is decided here and never reaches isOutOfSpaceError. SQLITE_IOERR_SHMSIZE
    // needs the extended code: its primary code, SQLITE_IOERR, also covers unrelated I/O failures.
    return database.resultCode() == SQLITE_FULL || database.extendedResultCode() == SQLITE_IOERR_SHMSIZE;
  } catch (...) {
  }
  return isOutOfSpaceError(error);
}

bool isLockedError(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const DatabaseError& database) {
    // Primary codes also match the extended variants: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff
    // is 5, SQLITE_BUSY.
    return database.resultCode() == SQLITE_BUSY || database.resultCode() == SQLITE_LOCKED;
  } catch (...) {
  }
  return false;
}

RowDecodingError::RowDecodingError(int position, std::string columnName, std::string sql)
    : std::runtime_error("Missing required column at position " + std::to_string(position) +
                         " (\"" + columnName + "\"): " + reason + " - while executing `" + sql +
                         "`"),
      position_(position),
      columnName_(std::move(columnName)),
      sql_(std::move(sql)) {}

ColumnDecodingError::ColumnDecodingError(Kind kind, std::string description,
                                         std::optional<std::int64_t> storedValue)
    : std::runtime_error(description),
      kind_(kind),
      description_(std::move(description)),
      storedValue_(storedValue) {}

}  // namespace pelora
