/*
 * Builds a photo's colour-matrix options and picks the transform its white balance uses.
 * Monochrome data is answered at once; otherwise the camera-list entry is tried, and when it is
 * absent or refused the LibRaw metadata takes over. The camera-list path checks the Adobe matrix
 * before letting it be inverted, corrects the gains for what the RAW data already carries, and
 * gives both of its matrices those same gains. Unusable numbers in the list are logged and lead to
 * a fallback.
 */
#include "PhotoRenderingClientLive/Internal/CameraColorMatrices.h"

#include <algorithm>
#include <cmath>

#include "ImageSizing/ImageSize.h"
#include "ImageEngine/ColorMath.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& cameraMatricesLog() {
  static const Logger kLogger("AvailableColorMatrices");
  return kLogger;
}

// Drops green2: RGB gains have a single green, taken here from the first.
RGBGains gainsOf(const LibRAWRenderingMetadata::WhiteBalanceGains& gains) {
  return {static_cast<double>(gains.red), static_cast<double>(gains.green1), static_cast<double>(gains.blue)};
}

std::string listDescription(const std::vector<double>& values) {
  std::string text = "[";
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k) text += ", ";
    text += doubleDescription(values[k]);
  }
  return text + "]";
}

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

AvailableColorMatrices availableColorMatrices(const std::optional<CameraList::Camera>& camera,
                                                    const std::optional<LibRAWRenderingMetadata>& libRAW,
                                                    bool isDNG) {
  // Comes before the camera list, so an entry for the same camera cannot give a monochrome photo a
  // colour matrix.
  if (libRAW && libRAW->isMonochrome) {
    static const AvailableColorMatrices kMonochrome{
        {{ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}, CameraToSRGB::identity()}},
        CameraToSRGB::identity()};
    return kMonochrome;
  }
  if (camera)
    if (auto fromList = cameraListColorMatrices(*camera, libRAW)) return std::move(*fromList);
  if (libRAW) return isDNG ? AvailableColorMatrices::fromDNGLibRAWMetadata(*libRAW)
                 : AvailableColorMatrices::fromLibRAWMetadata(*libRAW);
  return {{}, CameraToSRGB::identity()};
}

std::optional<AvailableColorMatrices> cameraListColorMatrices(
    const CameraList::Camera& camera, const std::optional<LibRAWRenderingMetadata>& libRAW) {
  const auto& adobe = camera.adobeMatrix.values;
  // Only the first nine values are used for the matrix, so a longer list passes here, unlike the
  // second matrix below, which must hold exactly nine.
  if (adobe.size() < 9) {
    cameraMatricesLog().error("Adobe matrix of %s has %zu values, expected at least 9; not using the camera list",
                   camera.libRAWCameraName.description().c_str(), adobe.size());
    return std::nullopt;
  }
  // fromXYZToCamera takes C by columns: column i holds row i.
  Matrix3x3 columns;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) columns.columns[i][j] = adobe[3 * i + j];
  // Check the row-normalised C before inverting: a nearly singular one would
  // give finite but meaningless numbers.
  RowMatrix3 a{};
  std::copy(adobe.begin(), adobe.begin() + 9, a.begin());
  RowMatrix3 c = engine::multiply(a, sRGBToXYZD50());
  bool usable = true;
  for (int i = 0; i < 3; ++i) {
    // A row 0.4, 1.2, 0.4 has the sum 2 and becomes 0.2, 0.6, 0.2, so an equal red, green and blue
    // give the same value in each camera channel. A zero sum clears `usable`; the division then
    // yields infinities or NaN, which go no further than the checks.
    const double sum = c[3 * i] + c[3 * i + 1] + c[3 * i + 2];
    usable = usable && std::isfinite(sum) && sum != 0;
    for (int j = 0; j < 3; ++j) c[3 * i + j] /= sum;
  }
  const double det = c[0] * (c[4] * c[8] - c[5] * c[7]) - c[1] * (c[3] * c[8] - c[5] * c[6]) +
                     c[2] * (c[3] * c[7] - c[4] * c[6]);
  // The limit applies to normalised rows, so the scale of the list's numbers does not matter: an
  // Adobe matrix written 10000 times larger gives the same determinant.
  usable = usable && std::isfinite(det) && std::fabs(det) > 1e-9;
  // Only a matrix that passed is inverted; the result is checked once more before use.
  const CameraToSRGB prepared = usable ? CameraToSRGB::fromXYZToCamera(columns) : CameraToSRGB{};
  if (!usable || !prepared.isFinite()) {
    cameraMatricesLog().error("Adobe matrix of %s %s has a zero row sum or is singular; not using the camera list",
                   camera.libRAWCameraName.description().c_str(), listDescription(adobe).c_str());
    return std::nullopt;
  }

  RGBGains gains = prepared.gains;
  // These two serve the log below; `adjustedGains` reads the metadata itself.
  RGBGains asShot = RGBGains::identity(), analog = RGBGains::identity();
  if (libRAW) {
    asShot = gainsOf(libRAW->asShotWhiteBalanceGains);
    analog = gainsOf(libRAW->analogBalance);
    // Gains of 2, 1, 1.5 with as-shot gains of 1 and an analog balance of 2, 1, 1 become 1, 1,
    // 1.5.
    if (auto adjusted = libRAW->adjustedGains(gains)) gains = *adjusted;
  }
  const CameraToSRGB adobeTransform{prepared.matrix, gains};

  cameraMatricesLog().info(
      "AvailableColorMatrices from CameraList.Camera\n  adobeMatrix     %s\n  prepared matrix %s\n  prepared gains  "
      "%s\n  isMonochrome    %s\n  hasPreAppliedWB %s\n  asShotGains     %s\n  analogBalance   %s",
      listDescription(adobe).c_str(), adobeTransform.matrix.description().c_str(), gains.description().c_str(),
      boolText(libRAW && libRAW->isMonochrome), boolText(libRAW && libRAW->hasPreAppliedWhiteBalance),
      asShot.description().c_str(), analog.description().c_str());

  AvailableColorMatrices result{
      {{ColorMatrixKey{ColorMatrixID::cameralist(camera.adobeMatrix.id), ColorMatrixType::adobe}, adobeTransform}},
      adobeTransform};
  if (camera.peloraMatrix) {
    const auto& values = camera.peloraMatrix->values;
    // This matrix is used as given, without an inversion, so only its count and finiteness are
    // checked. A bad one costs its own option; the adobe option stays.
    bool usable = values.size() == 9;
    for (double v : values) usable = usable && std::isfinite(v);
    if (usable) {
      RowMatrix3 rows{};
      std::copy(values.begin(), values.end(), rows.begin());
      result.options.push_back(
          {ColorMatrixKey{ColorMatrixID::cameralist(camera.peloraMatrix->id), ColorMatrixType::pelora},
           {ColorMatrix::rowMajor(rows), gains}});
    } else {
      cameraMatricesLog().error("Second matrix of %s %s does not hold nine finite values; left out",
                     camera.libRAWCameraName.description().c_str(), listDescription(values).c_str());
    }
  }
  return result;
}

}  // namespace pelora
