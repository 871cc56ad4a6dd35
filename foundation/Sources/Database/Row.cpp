#include "Database/Row.h"

#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

// The length of the well-formed UTF-8 sequence at `text[i]`, or the length of
// its maximal ill-formed subpart negated (at least -1).
int sequenceLength(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    if (i + k >= text.size()) return -k;
    unsigned char next = byte(i + k);
    if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xbf)) return -k;
  }
  return length;
}

}  // namespace

std::string repairedUTF8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    int length = sequenceLength(text, i);
    if (length < 0) break;
    i += static_cast<std::size_t>(length);
  }
  if (i == text.size()) return std::string(text);

  std::string repaired(text.substr(0, i));
  repaired.reserve(text.size() + 8);
  while (i < text.size()) {
    int length = sequenceLength(text, i);
    if (length > 0) {
      repaired.append(text.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    } else {
      repaired.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-length);
    }
  }
  return repaired;
}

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
