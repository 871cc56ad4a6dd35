// The order a picker lists photos in: the field and the direction. JSON:
// {"field": {"captureTime": {}}, "isAscending": false}; "field" must hold
// exactly one case key (others are not counted) or reading fails with
// "Invalid number of keys found, expected one.".
#pragma once

#include "Coding/Coding.h"
#include "Coding/EmptyCaseEnumCoding.h"

namespace pelora {

struct PhotoSort {
  enum class Field { captureTime, fileName };
  Field field = Field::captureTime;
  // Oldest first, A to Z; false: newest first, Z to A.
  bool isAscending = false;
  PELORA_RECORD(PhotoSort, field, isAscending)
};

PELORA_ENUM_TEXTS(PhotoSort::Field, {captureTime, "captureTime"}, {fileName, "fileName"})
template <>
struct Codable<PhotoSort::Field> : EmptyCaseEnumCoding<PhotoSort::Field> {};

}  // namespace pelora
