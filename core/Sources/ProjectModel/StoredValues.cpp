/*
 * Reads a stored crop orientation back by comparing the column's text with each orientation's own
 * text; anything else, including another letter case, throws.
 */
#include "ProjectModel/StoredValues.h"

#include <string>

namespace pelora {

CropOrientation ColumnDecoder<CropOrientation>::decode(const ColumnValue& column) {
  for (auto value : {CropOrientation::up, CropOrientation::right, CropOrientation::down, CropOrientation::left}) {
    if (CropOrientation(value).text() == column.text()) return value;
  }
  // The cut at 64 bytes can split a character, so the excerpt is repaired before it is quoted.
  throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                            "No crop orientation has the raw value \"" + repairedUTF8(column.text().substr(0, 64)) +
                                "\"");
}

}  // namespace pelora
