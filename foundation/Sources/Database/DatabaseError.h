// The errors of the SQLite layer: what SQLite itself reports (with its
// extended result code and the statement that failed) and what reading a row
// into typed values can report.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace pelora {

// An error reported by SQLite, or a misuse of the layer that SQLite would
// report the same way (`SQLITE_MISUSE`).
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(int extendedResultCode, std::string message, std::string sql = {});

  // The extended result code (for example 2067, SQLITE_CONSTRAINT_UNIQUE).
  int extendedResultCode() const noexcept { return extendedResultCode_; }
  // The primary result code (for example 19, SQLITE_CONSTRAINT).
  int resultCode() const noexcept { return extendedResultCode_ & 0xff; }
  // SQLite's message, without the code or the SQL.
  const std::string& message() const noexcept { return message_; }
  // The SQL text of the statement that failed, when there is one.
  const std::string& sql() const noexcept { return sql_; }

 private:
  int extendedResultCode_;
  std::string message_;
  std::string sql_;
};

// Whether a write failed for want of room, which room made later lets
// through: SQLite's "database or disk is full" (SQLITE_FULL), the shared
// memory of a WAL database that its disk had no room to grow
// (SQLITE_IOERR_SHMSIZE), or a file the disk had no room for
// (URL/FileError.h's isOutOfSpaceError).
bool isNoRoomError(const std::exception_ptr& error);

// Whether a write or an opening failed because another connection (another
// program, most often) holds the database's lock beyond the busy wait
// (SQLITE_BUSY, SQLITE_LOCKED), which its letting go lets through.
bool isLockedError(const std::exception_ptr& error);

// A row could not be read because a required column holds NULL. Carries the
// column's position (from 0) and name as the statement reports them, and the
// statement's SQL text. Reported only after every column of the row was read.
class RowDecodingError : public std::runtime_error {
 public:
  RowDecodingError(int position, std::string columnName, std::string sql);

  int position() const noexcept { return position_; }
  const std::string& columnName() const noexcept { return columnName_; }
  const std::string& sql() const noexcept { return sql_; }
  // Why the column could not be read: "the value must not be NULL".
  static constexpr const char* reason = "the value must not be NULL";

 private:
  int position_;
  std::string columnName_;
  std::string sql_;
};

// A column value that is present but that its type cannot read. It fails the
// row at once, whether the field is optional or not, and carries no position.
class ColumnDecodingError : public std::runtime_error {
 public:
  enum class Kind {
    // A text or integer that matches no case of an enumeration, a text
    // that a text-held value type rejects, or a value that is not a number
    // of the field's kind (text or a fraction in an integer field).
    dataCorrupted,
    // A text that is not UUID text.
    invalidUUID,
    // A text that is not date text.
    invalidDate,
    // An integer that does not fit the field (for example a negative value
    // read as unsigned); `storedValue` carries it.
    overflow,
  };

  ColumnDecodingError(Kind kind, std::string description,
                      std::optional<std::int64_t> storedValue = std::nullopt);

  Kind kind() const noexcept { return kind_; }
  const std::string& description() const noexcept { return description_; }
  const std::optional<std::int64_t>& storedValue() const noexcept { return storedValue_; }

 private:
  Kind kind_;
  std::string description_;
  std::optional<std::int64_t> storedValue_;
};

}  // namespace pelora
