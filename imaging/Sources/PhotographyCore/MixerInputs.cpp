/*
 * Fills a colour matrix per input: rows are output channels, columns input channels, and column 4
 * a constant added.
 */
#include "PhotographyCore/MixerInputs.h"

namespace pelora {

KitColorMatrix LabColorInput::colorMatrix() const {
  KitColorMatrix m;
  m.m[1][1] = static_cast<float>(totalSaturationA());
  m.m[1][4] = static_cast<float>(shiftA);
  m.m[2][2] = static_cast<float>(totalSaturationB());
  m.m[2][4] = static_cast<float>(shiftB);
  return m;
}

KitColorMatrix MonochromeMixerInput::colorMatrix() const {
  KitColorMatrix m;
  for (int c = 0; c < 3; ++c) {
    m.m[c][0] = static_cast<float>(redCoefficient);
    m.m[c][1] = static_cast<float>(greenCoefficient);
    m.m[c][2] = static_cast<float>(blueCoefficient);
    // Keeps alpha out of the grey; row 3 stays at its default.
    m.m[c][3] = 0;
  }
  return m;
}

}  // namespace pelora
