// The arithmetic of the lookup-table formation's colour-space stages.
//
// Input colour spaces: linear working values (Rec. 709 primaries, D65) to
// linear values of the camera gamut, by the matrix
//   N_target⁻¹ · W · N_709
// where N is the RGB-to-XYZ matrix built from a space's published primaries
// and white point, and W is the Bradford adaptation when the whites differ
// (only ACES AP1, white (0.32168, 0.33767)); all others are D65. With gamut
// mapping on, the result is then compressed toward grey (see
// drt2499::compressTowardGrey), so no channel ends negative.
//
// Shapers: the makers' published encodings of linear values:
//   LogC3 (EI 800): x > 0.010591 ? 0.247190·log10(5.555556x + 0.052272) + 0.385537
//                                : 5.367655x + 0.092809
//   LogC4: a = (2¹⁸ − 16)/117.45, b = (1023 − 95)/1023, c = 95/1023,
//          s = 7·ln2·2^(7 − 14c/b)/(a·b), t = (2^(6 − 14c/b) − 64)/a;
//          x ≥ t ? (log2(a·x + 64) − 6)/14·b + c : (x − t)/s
//   Canon Log 2 (scene reflectance x/0.9, full range):
//          sign(x)·0.24136077·log10(87.09937546·|x|/0.9 + 1) + 0.092864125
//   DaVinci Intermediate: drt2499::encode
//   S-Log3: x ≥ 0.01125 ? (420 + 261.5·log10((x + 0.01)/0.19))/1023
//                       : (x·(171.2102946929 − 95)/0.01125 + 95)/1023
//   F-Log:  x ≥ 0.00089 ? 0.344676·log10(0.555556x + 0.009468) + 0.790453
//                       : 8.735631x + 0.092864
//   F-Log2: x ≥ 0.000889 ? 0.245281·log10(5.555556x + 0.064829) + 0.384316
//                        : 8.799461x + 0.092864
//   V-Log:  x < 0.01 ? 5.6x + 0.125 : 0.241514·log10(x + 0.00873) + 0.598206
//   Apple Log: x ≥ 0.01 ? 0.08550479·log2(x + 0.00964052) + 0.69336945
//              : x ≥ −0.05641088 ? 47.28711236·(x + 0.05641088)² : 0
//   RED Log3G10: y = x + 0.01; y < 0 ? 15.1927·y : 0.224282·log10(155.975327·y + 1)
//   ACEScct: x ≤ 0.0078125 ? 10.5402377416545x + 0.0729055341958355
//                          : (log2(x) + 9.72)/17.52
// Logarithms see arguments held at or above the smallest normal float, so
// every finite input gives a finite code.
//
// Outputs: the table's display-encoded values to display-linear light in the
// working space:
//   displaySRGB, piecewiseSRGB: the piecewise sRGB curve (IEC 61966-2-1)
//   bt1886: a 2.4 power
//   rec709A: a 1.961 power (Rec. 709 as viewed with Apple's display gamma)
//   appleP3D65: the sRGB curve, then P3-D65 to Rec. 709 primaries
//   power22P3D65: a 2.2 power, then P3-D65 to Rec. 709 primaries
// Curves are mirrored for negative values.
#pragma once

#include <array>

#include "DRT2499/DRT2499Maths.h"
#include "DRT2499/LUTConfigurations.h"

namespace pelora::lut {

// The working-space-to-gamut matrix of an input colour space.
const drt2499::Matrix3& inputMatrix(LUTInputColorSpace space);
drt2499::RGB inputColorSpace(const drt2499::Matrix3& m, bool gamutMapping, drt2499::RGB c);

float shape(LUTInputShaper shaper, float x);
drt2499::RGB outputColorSpace(LUTOutputColorSpace space, drt2499::RGB c);
// The P3-D65 to Rec. 709 matrix of the P3 outputs, row-major.
const std::array<float, 9>& p3ToRec709Rows();

}  // namespace pelora::lut
