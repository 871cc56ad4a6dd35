// The 2499 kernels over whole planar rows, vectorised with Highway and
// dispatched at run time to the machine's widest SIMD unit. Each function
// computes what the per-pixel function of DRT2499Maths.h computes, stage for
// stage and with the same neutral stages skipped (so neutral settings stay
// exact identities), but with vector maths:
// - every signed power is evaluated in double precision lanes and rounded
//   once to float, as the per-pixel function does, with a logarithm and an
//   exponential good to about 1e-9 and 1e-8 of their values (short series in
//   place of full double precision, which a float result cannot show);
// - the intermediate encoding and decoding run in float lanes, twice as many
//   as double lanes, with the steps that would lose digits compensated (the
//   rounding of x + A carried on, and C·(e + B) + C·log2 m and y·(1/C) − n
//   each one fused multiply-add). Bounds against the exact maths:
//     encode: within 2⁻²² of (log2(x + A) + B)·C, and within a unit in the
//             last place for codes from 0.125 up (x above about 0.018);
//     decode: within 2⁻²³·(x + A) of x = 2^(y/C − B) − A,
//   so a round trip stays within 1e-6 of the value. The linear segments
//   (x·M, y / M), NaN, the infinities and the decoding's cap at 2¹²⁶ give
//   the bits the per-pixel functions give. Targets without a fused
//   multiply-add keep double lanes for these two (within the same bounds);
// - the density factor, the hue angle (atan2 from a polynomial arctangent)
//   and the hue rotation's sine and cosine are evaluated in float lanes.
// Results agree with the per-pixel functions to a few parts in 10⁶ of the
// value (relative, or absolute below 1); the tests hold them to that.
//
// Rows are padded planar rows (see ImageEngine/Kernel.h): `count` is a
// multiple of kRowPadding.
#pragma once

#include <array>
#include <cstddef>

#include "DRT2499/DRT2499Maths.h"
#include "DRT2499/LUTConfigurations.h"
#include "ImageEngine/Kernel.h"

namespace pelora::drt2499::rows {

// In place over `count` values (a multiple of kRowPadding).
void encode(float* values, std::size_t count);
void decode(float* values, std::size_t count);

void linearToIntermediate(const PlanarRow& row);
void intermediateToLinear(const PlanarRow& row);
void sceneToIntermediate(const SceneToIntermediate& f, const PlanarRow& row);
void intermediateToDisplay(const IntermediateToDisplay& f, const PlanarRow& row);
// The two above for rows that end as 8-bit codes (a display's bitmap), with
// a cheaper encoding and decoding: within about 1.5e-7 of log2 and 1.6e-7
// of the power instead of the bounds above, so a round trip stays within
// about 1e-6 of the value (a few times that for codes above 4, values beyond
// 2⁴⁷, which the tone scale maps to its ceiling). The linear segments, NaN, the
// infinities and the decoding's cap give the bits the exact functions give.
// Targets without a fused multiply-add run the exact functions.
void sceneToIntermediateForEightBitCodes(const SceneToIntermediate& f, const PlanarRow& row);
void intermediateToDisplayForEightBitCodes(const IntermediateToDisplay& f, const PlanarRow& row);
// sceneToIntermediate then intermediateToDisplay, without the encoding and
// decoding between them: the values the pair would decode are the scene
// stages' values themselves, capped at 2¹²⁶ (NaN too) as the decoding caps
// them. Bit for bit the pair's result on the encoding's linear segment; above
// it, the pair's result without its round-trip error (at most 1e-6 of the
// value up to 1000, and 2⁻¹⁶ of it beyond, before the tone scale).
void sceneToDisplay(const SceneToIntermediate& scene, const IntermediateToDisplay& display, const PlanarRow& row);
void displayToIntermediate(const DisplayToIntermediate& f, const PlanarRow& row);
void displayGrading(const DisplayGrading& f, const PlanarRow& row);
void intermediateGrading(const IntermediateGrading& f, const PlanarRow& row);
void intermediateCurves(const IntermediateCurves& f, const PlanarRow& row);
void huevsLuminance(const HuevsLuminance& f, const PlanarRow& row);
void huevsSaturation(const HuevsSaturation& f, const PlanarRow& row);
void huevsHue(const HuevsHue& f, const PlanarRow& row);

// A look (applyLook) and the intermediate white balance over a row, in the
// per-pixel functions' order of operations (a multiply and an add may be
// fused: within a few units in the last place of them).
void look(const LookParameters& look, const PlanarRow& row);
void whiteBalance(float temperature, float tint, const PlanarRow& row);

// The gamut clipper and mapper (gamutClip, gamutMap) over a row, bit for bit
// the per-pixel functions' results, NaN and the infinities included.
void gamutClip(const PlanarRow& row);
void gamutMap(const PlanarRow& row);

// The lookup-table formation's colour-space stages (LUTColorSpaceMaths.h)
// over a row: the input matrix and its compression toward grey, the
// shapers' logarithms and the outputs' curves in vector maths, within a few
// parts in 10⁶ of the per-pixel functions (the curves through the engine's
// transfer rows).
void lutInputColorSpace(const Matrix3& m, bool gamutMapping, const PlanarRow& row);
void lutInputShaper(LUTInputShaper shaper, const PlanarRow& row);
void lutOutputColorSpace(LUTOutputColorSpace space, const PlanarRow& row);

// In place over `count` angles in degrees (any count): each becomes
// hueCurve(values, angle), to within 2⁻²¹ of the largest of 1 and the
// values' magnitudes (a multiply-add may be fused).
void hueCurve(const std::array<float, 7>& values, float* degrees, std::size_t count);

}  // namespace pelora::drt2499::rows
