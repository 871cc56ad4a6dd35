// The lens-correction data read from a photo: Lensfun records, the DNG opcode
// list, the maker's embedded spline. Kept as JSON until the lens-correction
// renderer that reads them defines their types.
#pragma once

#include <optional>

#include "Coding/Coding.h"
#include "Coding/JSONDocument.h"

namespace pelora {

struct LensCorrectionsMetadata {
  std::optional<JSONDocument> lensfunRecords;
  std::optional<JSONDocument> dngOpcodeInstructions;
  std::optional<JSONDocument> embeddedLensCorrectionSpline;

  PELORA_RECORD(LensCorrectionsMetadata, lensfunRecords, dngOpcodeInstructions, embeddedLensCorrectionSpline)
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    for (const auto* member : {&lensfunRecords, &dngOpcodeInstructions, &embeddedLensCorrectionSpline}) {
      hasher.combine(member->has_value());
      if (*member) (*member)->hashInto(hasher);
    }
  }
};

}  // namespace pelora
