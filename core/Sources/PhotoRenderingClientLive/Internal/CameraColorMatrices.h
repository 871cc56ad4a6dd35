// A photo's colour-matrix options, from the camera list, its LibRaw metadata
// or neither.
#pragma once

#include <optional>

#include "CameraSupportClient/CameraList.h"
#include "PhotoRenderingClient/AvailableColorMatrices.h"

namespace pelora {

// A photo's options, from the first source that applies:
//   1. monochrome LibRaw metadata: one `librawBuiltin` option, identity;
//   2. a camera-list entry (`cameraListColorMatrices`), when it gives options;
//   3. DNG LibRaw metadata; 4. other LibRaw metadata;
//   5. nothing, with the identity white-balance transform.
AvailableColorMatrices availableColorMatrices(const std::optional<CameraList::Camera>& camera,
                                              const std::optional<LibRAWRenderingMetadata>& libRAW, bool isDNG);

// The camera-list case. With A the first nine values of the Adobe matrix
// (XYZ to camera, row-major) and S the sRGB-to-XYZ (D50) matrix:
//   C = A · S, s_i = Σ_j C[i][j], P = (diag(1/s) · C)⁻¹, g_i = 1/s_i.
// With LibRaw metadata the gains become its `adjustedGains(g)` when that
// gives any (by the analog balance or the as-shot gains), else stay.
// Options: adobe (P, g), then pelora (its nine values as given, g) when
// present; white balance uses the adobe transform.
// Nothing (with an error logged) when the Adobe matrix has fewer than nine
// values, a row sum is zero or the normalised matrix is singular; a second
// matrix without exactly nine values is left out with an error logged.
std::optional<AvailableColorMatrices> cameraListColorMatrices(const CameraList::Camera& camera,
                                                             const std::optional<LibRAWRenderingMetadata>& libRAW);

}  // namespace pelora
