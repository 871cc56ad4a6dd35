/*
 * Turns stored column values into strict numbers and supplies the checks and errors behind
 * RowReader's templates. The two numeric conversions switch on the storage class and throw through
 * one shared helper when the value does not qualify. On the reading side, each position is
 * range-checked before its column is decoded, and an unexpected storage class is reported without
 * stopping the read.
 */
#include "Database/Row.h"

#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

[[noreturn]] void throwWrongKind(const ColumnValue& column, const char* expected) {
  std::string shown;
  switch (column.storageClass()) {
    case StorageClass::text:
      // The cut at 64 bytes can split a multi-byte character, so the repair comes after it.
      shown = " \"" + repairedUTF8(column.text().substr(0, 64)) + "\"";
      break;
    case StorageClass::real:
      shown = " " + std::to_string(column.real());
      break;
    default:
      break;
  }
  throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                            "The column \"" + std::string(column.name()) + "\" holds " +
                                storageClassName(column.storageClass()) + shown + " where " + expected +
                                " is expected");
}

}  // namespace

std::int64_t ColumnValue::exactInteger() const {
  switch (storageClass()) {
    case StorageClass::integer:
      return integer();
    case StorageClass::real: {
      // The bounds are powers of two, exact as doubles: [-2^63, 2^63).
      double value = real();
      // The range test must come before the cast, which is undefined for a double outside int64;
      // NaN fails it too. 3.0 returns 3, while 2.5 casts to 2, compares unequal and ends in the
      // throw.
      if (value >= -9223372036854775808.0 && value < 9223372036854775808.0 &&
          value == static_cast<double>(static_cast<std::int64_t>(value))) {
        return static_cast<std::int64_t>(value);
      }
      break;
    }
    default:
      break;
  }
  throwWrongKind(*this, "an integer");
}

double ColumnValue::number() const {
  switch (storageClass()) {
    case StorageClass::real:
      return real();
    case StorageClass::integer:
      // Beyond 2^53 this may round: 9007199254740993 becomes 9007199254740992.
      return static_cast<double>(integer());
    default:
      throwWrongKind(*this, "a number");
  }
}

// The mismatch flags last as long as the reader; rewind() leaves them set, so later rows do not
// repeat a report.
RowReader::RowReader(const Statement& statement)
    : statement_(&statement),
      columnCount_(statement.columnCount()),
      mismatchReported_(static_cast<std::size_t>(columnCount_), false) {}

StorageClass RowReader::checkedStorageClass(int position) const {
  // skip() moves the position unchecked, so a bad one is caught here. With 3 columns, 0 to 2 pass.
  if (position < 0 || position >= columnCount_) {
    throw DatabaseError(25 /* SQLITE_RANGE */,
                        "Column position " + std::to_string(position) +
                            " out of range: the row has " + std::to_string(columnCount_) +
                            " columns",
                        statement_->sql());
  }
  return statement_->columnStorageClass(position);
}

void RowReader::reportStorageClassMismatch(int position, StorageClass expected,
                                           StorageClass found) {
  auto index = static_cast<std::size_t>(position);
  // The index is in range because readColumn calls checkedStorageClass first.
  if (mismatchReported_[index]) return;
  mismatchReported_[index] = true;
  reportIssue("Column " + std::to_string(position) + " (\"" +
              std::string(statement_->columnName(position)) + "\") holds " +
              storageClassName(found) + " where " + storageClassName(expected) +
              " is expected; it is read through SQLite's conversion");
}

void RowReader::throwMissingColumn(int position) const {
  throw RowDecodingError(position, std::string(statement_->columnName(position)),
                         statement_->sql());
}

}  // namespace pelora
