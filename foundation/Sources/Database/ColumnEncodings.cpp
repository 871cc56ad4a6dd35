/*
 * Converts dates and UUIDs to and from the text stored in database columns. The parsers call
 * helpers that return an empty optional on a mismatch, and turn that into a ColumnDecodingError
 * quoting the start of the rejected text. No state is kept between calls.
 */
#include "Database/ColumnEncodings.h"

namespace pelora {

namespace {

// A short, printable excerpt of a rejected text for an error description.
std::string excerpt(std::string_view text) {
  constexpr std::size_t limit = 64;
  // The limit counts bytes, so the cut can split a multi-byte character; the repair therefore
  // follows the cut.
  std::string shown = repairedUTF8(text.substr(0, limit));
  if (text.size() > limit) shown += "...";
  return "\"" + shown + "\"";
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The direct scan of the 8-4-4-4-12 form.
std::optional<UUID> scanUUID(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  UUID::Bytes bytes{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    // These offsets hold the hyphens. With the length fixed at 36, 16 digit pairs and 4 hyphens
    // use it up exactly, so at + 1 never passes 35.
    if (at == 8 || at == 13 || at == 18 || at == 23) {
      if (text[at] != '-') return std::nullopt;
      ++at;
    }
    int high = hexValue(text[at]);
    int low = hexValue(text[at + 1]);
    // Tested before the shift, since -1 marks a non-digit. "4f" gives 4 and 15, so the byte is 79.
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    at += 2;
  }
  return UUID(bytes);
}

}  // namespace

std::string formatDatabaseDate(Date date) { return formatDateText(date); }

Date parseDatabaseDate(std::string_view text) {
  if (auto date = parseDateText(text)) return *date;
  throw ColumnDecodingError(ColumnDecodingError::Kind::invalidDate,
                            "Invalid date text " + excerpt(text) +
                                ": expected \"yyyy-MM-dd HH:mm:ss.SSS\" or \"yyyy-MM-dd HH:mm:ss\"");
}

Date ColumnDecoder<Date>::decode(const ColumnValue& column) {
  if (column.storageClass() != StorageClass::text) {
    throw ColumnDecodingError(ColumnDecodingError::Kind::invalidDate,
                              std::string("A date column holds ") + storageClassName(column.storageClass()) +
                                  " where date text is expected");
  }
  return parseDatabaseDate(column.text());
}

std::array<char, 36> formatDatabaseUUID(const UUID& uuid) noexcept {
  static constexpr char digits[] = "0123456789abcdef";
  std::array<char, 36> text{};
  std::size_t out = 0;
  const auto& bytes = uuid.bytes();
  for (std::size_t i = 0; i < 16; ++i) {
    // Hyphens precede these bytes, making 32 digits plus 4 hyphens. That fills the array with no
    // terminating zero, so callers must pass its size.
    if (i == 4 || i == 6 || i == 8 || i == 10) text[out++] = '-';
    text[out++] = digits[bytes[i] >> 4];
    text[out++] = digits[bytes[i] & 0x0f];
  }
  return text;
}

UUID parseDatabaseUUID(std::string_view text) {
  if (auto uuid = scanUUID(text)) return *uuid;
  // A failed scan is not yet a rejection: fromString has the last word.
  if (auto uuid = UUID::fromString(text)) return *uuid;
  throw ColumnDecodingError(ColumnDecodingError::Kind::invalidUUID,
                            "Invalid UUID text " + excerpt(text));
}

}  // namespace pelora
