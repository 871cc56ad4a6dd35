#include "Database/Row.h"

#include "IssueReporting/IssueReporting.h"

namespace pelora {

std::string ColumnDecoder<std::string>::decode(const ColumnValue& column) {
  return repairedUTF8(column.text());
}

RowReader::RowReader(const Statement& statement)
    : statement_(&statement),
      columnCount_(statement.columnCount()),
      mismatchReported_(static_cast<std::size_t>(columnCount_), false) {}

StorageClass RowReader::checkedStorageClass(int position) const {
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
