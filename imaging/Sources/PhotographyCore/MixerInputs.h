// Two adjustment inputs applied as colour matrices: scaling and shifting the
// a and b axes of an image whose channels already hold L, a, b; and mixing
// red, green and blue into grey with chosen weights.
#pragma once

#include "PhotographyCore/SmallFilters.h"

namespace pelora {

struct LabColorInput {
  double saturation = 1;
  double saturationA = 0;
  double saturationB = 0;
  double shiftA = 0;
  double shiftB = 0;

  double totalSaturationA() const { return saturation + saturationA; }
  double totalSaturationB() const { return saturation + saturationB; }
  void setDefaultValues() { *this = LabColorInput{}; }
  void resetSaturation() { saturation = 1, saturationA = 0, saturationB = 0; }
  void resetShift() { shiftA = 0, shiftB = 0; }
  // L and alpha pass; a·totalSaturationA + shiftA; b·totalSaturationB + shiftB.
  KitColorMatrix colorMatrix() const;
  bool operator==(const LabColorInput&) const = default;
};

// Weights used as given (no normalising); the default is Rec. 709 luma.
struct MonochromeMixerInput {
  double redCoefficient = 0.2126;
  double greenCoefficient = 0.7152;
  double blueCoefficient = 0.0722;
  KitColorMatrix colorMatrix() const;
  bool operator==(const MonochromeMixerInput&) const = default;
};

}  // namespace pelora
