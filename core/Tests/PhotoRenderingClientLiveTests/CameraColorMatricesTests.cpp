/*
 * Checks which camera-to-sRGB transforms availableColorMatrices offers, in what order and with
 * which gains. Its inputs are an optional camera-list entry, optional LibRAW metadata and a flag
 * that picks the DNG reading of that metadata. The tests go from the choice of source to the
 * arithmetic on a camera-list matrix, then to the gains' dependence on white balance, and end with
 * matrices that cannot be used. The arithmetic is checked by multiplying the result back to the
 * identity, so no precomputed matrix is needed.
 */
#include <gtest/gtest.h>

#include "ImageMetaModel/ColorMatrix.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClientLive/Internal/CameraColorMatrices.h"

namespace pelora {
namespace {

// Builds colour metadata whose white balance is not neutral. Callers set the monochrome, analog
// and as-shot fields themselves when a test depends on them.
LibRAWRenderingMetadata metadataWith(const ColorMatrix& matrix, std::optional<ColorMatrix> alt = std::nullopt) {
  LibRAWRenderingMetadata m;
  m.orientedNativeSize = PixelSize(6000, 4000);
  m.d65WhiteBalanceGains = {2.0f, 1.0f, 1.5f, 1.0f};
  m.nativeToSRGBMatrix = matrix;
  m.altNativeToSRGBMatrix = std::move(alt);
  return m;
}

// Each row of this matrix and of kAlt sums to 1, for example 1.7 - 0.5 - 0.2, so equal camera
// channels stay equal in sRGB.
const ColorMatrix kCamera = ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47});
const ColorMatrix kAlt = ColorMatrix::rowMajor({1.6, -0.4, -0.2, -0.2, 1.4, -0.2, 0.0, -0.4, 1.4});

// The ids 1 and 2 come back in the expected option keys. The Adobe slot is deliberately marked
// custom: the key's type follows the slot that held the matrix, not this mark.
CameraList::Camera cameraWith(std::vector<double> adobe, std::optional<std::vector<double>> second = std::nullopt) {
  CameraList::Camera camera;
  camera.libRAWCameraName = {"Maker", "Model"};
  camera.adobeMatrix = {UUID::fromInteger(1), CameraList::MatrixType::custom, std::move(adobe)};
  if (second) camera.peloraMatrix = CameraList::Matrix{UUID::fromInteger(2), CameraList::MatrixType::pelora, *second};
  return camera;
}

// Only the first nine values form the matrix. The tenth is large enough to upset the result if it
// were ever read, and its presence must not make the matrix unusable.
const std::vector<double> kAdobe{0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668, 9.9};
const std::vector<double> kSecond{1.5, -0.3, -0.2, -0.2, 1.4, -0.2, 0.0, -0.5, 1.5};

// Inverse by cofactors over the determinant, in row-major order. The matrix must be invertible,
// since the determinant is divided by unchecked.
RowMatrix3 inverse(const RowMatrix3& m) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
          (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
          (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

void expectNear(const CameraToSRGB& actual, const RowMatrix3& matrix, const RGBGains& gains) {
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(actual.matrix.rows()[k], matrix[k], 1e-9) << "matrix element " << k;
  EXPECT_NEAR(actual.gains.r, gains.r, 1e-9);
  EXPECT_NEAR(actual.gains.g, gains.g, 1e-9);
  EXPECT_NEAR(actual.gains.b, gains.b, 1e-9);
}

TEST(AvailableColorMatricesTests, ChoiceOfSource) {
  auto mono = metadataWith(kCamera);
  mono.isMonochrome = true;
  // Monochrome wins even though the camera entry has two usable matrices: the one option is the
  // identity and its key carries no id.
  const auto monochrome = availableColorMatrices(cameraWith(kAdobe, kSecond), mono, false);
  ASSERT_EQ(monochrome.options.size(), 1u);
  EXPECT_EQ(monochrome.options[0].key, (ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}));
  EXPECT_EQ(monochrome.options[0].transform, CameraToSRGB::identity());
  EXPECT_EQ(monochrome.transformForWhiteBalance, CameraToSRGB::identity());

  const auto m = metadataWith(kCamera, kAlt);
  // Without a camera entry the flag alone decides between the two readings of the same metadata.
  EXPECT_EQ(availableColorMatrices(std::nullopt, m, true), AvailableColorMatrices::fromDNGLibRAWMetadata(m));
  EXPECT_EQ(availableColorMatrices(std::nullopt, m, false), AvailableColorMatrices::fromLibRAWMetadata(m));
  // A camera entry comes before the matrices in the metadata, so the first option is of the Adobe
  // type.
  EXPECT_EQ(availableColorMatrices(cameraWith(kAdobe), m, false).options[0].key.type, ColorMatrixType::adobe);

  const auto jpeg = availableColorMatrices(std::nullopt, std::nullopt, false);
  EXPECT_TRUE(jpeg.options.empty());
  // With no source at all there is nothing to choose from, but the white balance still gets a
  // usable transform.
  EXPECT_EQ(jpeg.transformForWhiteBalance, CameraToSRGB::identity());
}

TEST(AvailableColorMatricesTests, CameraListPreparesTheAdobeMatrix) {
  // An Adobe matrix that undoes sRGB-to-XYZ (D50) prepares to the identity.
  std::vector<double> undo;
  // With A the inverse of S, the product A · S is the identity. Its rows already sum to 1, so
  // normalising changes nothing and the gains are all 1.
  for (double v : inverse(sRGBToXYZD50())) undo.push_back(v);
  const auto identity = availableColorMatrices(cameraWith(undo), std::nullopt, false);
  ASSERT_EQ(identity.options.size(), 1u);
  expectNear(identity.options[0].transform, ColorMatrix::identity().rows(), {1, 1, 1});

  // A general matrix: P · diag(1/g) · A · S = I, i.e. P undoes the row-normalised camera matrix.
  LogCapture capture;
  const auto list = availableColorMatrices(cameraWith(kAdobe, kSecond), std::nullopt, false);
  ASSERT_EQ(list.options.size(), 2u);
  const auto& adobe = list.options[0];
  EXPECT_EQ(adobe.key, (ColorMatrixKey{ColorMatrixID::cameralist(UUID::fromInteger(1)), ColorMatrixType::adobe}));
  // White balance works with the Adobe transform even when a second matrix is offered.
  EXPECT_EQ(list.transformForWhiteBalance, adobe.transform);
  const RowMatrix3 p = adobe.transform.matrix.rows();
  const RowMatrix3& s = sRGBToXYZD50();
  const double g[3] = {adobe.transform.gains.r, adobe.transform.gains.g, adobe.transform.gains.b};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double product = 0;
      for (int k = 0; k < 3; ++k) {
        double cameraKJ = 0;  // (A · S)[k][j]
        for (int l = 0; l < 3; ++l) cameraKJ += kAdobe[3 * k + l] * s[3 * l + j];
        // The gains are multiplied in because they are the 1/g factors of the formula above. The
        // sum over k then gives one element of P · diag(1/g) · A · S.
        product += p[3 * i + k] * g[k] * cameraKJ;
      }
      EXPECT_NEAR(product, i == j ? 1 : 0, 1e-9) << i << "," << j;
    }
  const auto& second = list.options[1];
  EXPECT_EQ(second.key, (ColorMatrixKey{ColorMatrixID::cameralist(UUID::fromInteger(2)), ColorMatrixType::pelora}));
  // Unlike the Adobe matrix, the second one is used as it stands, with no inversion or
  // normalising. It has no gains of its own and takes those derived from the Adobe matrix.
  EXPECT_EQ(second.transform.matrix, ColorMatrix::rowMajor({1.5, -0.3, -0.2, -0.2, 1.4, -0.2, 0.0, -0.5, 1.5}));
  EXPECT_EQ(second.transform.gains, adobe.transform.gains);

  const auto lines = capture.messages("PhotoEditor", "AvailableColorMatrices");
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(lines.back().rfind("AvailableColorMatrices from CameraList.Camera\n  adobeMatrix     [0.6722, -0.0635", 0),
            0u);
  // With no metadata given, the log shows the defaults: not monochrome, no balance applied
  // beforehand and unity as-shot gains.
  EXPECT_NE(lines.back().find("\n  isMonochrome    false\n  hasPreAppliedWB false\n  asShotGains     "
                              "RGBGains(1.0, 1.0, 1.0)"),
            std::string::npos)
      << lines.back();
}

TEST(AvailableColorMatricesTests, CameraListGainsFollowTheLibRAWBalance) {
  // The gains without metadata are the baseline; each case below says what they are divided by.
  const RGBGains prepared = availableColorMatrices(cameraWith(kAdobe), std::nullopt, false).options[0].transform.gains;
  struct Case {
    LibRAWRenderingMetadata::WhiteBalanceGains asShot;
    bool preApplied;
    RGBGains divisor;
  };
  // Gains of 1.005 and 0.995 are near enough to 1 to count as unity, so red is divided by 2 and
  // blue by 4. In the last case the balance is already in the pixels, so blue is divided by the
  // as-shot 1.5.
  const Case cases[] = {
      {{1.005f, 0.995f, 1.0f, 1}, false, {2, 1, 4}},  // unity as-shot: by the analog balance
      {{2.0f, 1.0f, 1.5f, 1}, false, {1, 1, 1}},      // kept
      {{2.0f, 1.0f, 1.5f, 1}, true, {2, 1, 1.5}},     // by the as-shot gains
  };
  for (const auto& c : cases) {
    auto m = metadataWith(kCamera);
    // Set in every case, so the last two also show that the analog balance is left out once the
    // as-shot gains are not unity.
    m.analogBalance = {2, 1, 4, 1};
    m.asShotWhiteBalanceGains = c.asShot;
    m.hasPreAppliedWhiteBalance = c.preApplied;
    const auto list = availableColorMatrices(cameraWith(kAdobe, kSecond), m, false);
    ASSERT_EQ(list.options.size(), 2u);
    const RGBGains expected{prepared.r / c.divisor.r, prepared.g / c.divisor.g, prepared.b / c.divisor.b};
    // Both options must carry the same gains, or switching between matrices would shift the white
    // balance.
    for (const auto& option : list.options) {
      EXPECT_NEAR(option.transform.gains.r, expected.r, 1e-6) << c.asShot.red << " " << c.preApplied;
      EXPECT_NEAR(option.transform.gains.g, expected.g, 1e-6);
      EXPECT_NEAR(option.transform.gains.b, expected.b, 1e-6);
    }
  }
}

TEST(AvailableColorMatricesTests, UnusableCameraListMatricesFallBack) {
  const auto m = metadataWith(kCamera);
  const auto fromLibRAW = AvailableColorMatrices::fromLibRAWMetadata(m);
  struct Case {
    const char* name;
    std::vector<double> adobe;
  };
  // The three fail at different points: eight values are too few, a row of zeros has no sum to
  // divide by, and in the last the second row is twice the first, so its rows have sums but the
  // matrix has no inverse.
  const Case cases[] = {
      {"short", {1, 0, 0, 0, 1, 0, 0, 0}},
      {"zero row sum", {1, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"singular", {1, 2, 3, 2, 4, 6, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so that an error logged by an earlier one cannot satisfy the
    // check.
    LogCapture capture;
    EXPECT_EQ(availableColorMatrices(cameraWith(c.adobe), m, false), fromLibRAW) << c.name;
    bool loggedError = false;
    for (const auto& r : capture.records()) loggedError |= r.level == LogLevel::error;
    EXPECT_TRUE(loggedError) << c.name;
    // Without metadata there is nothing to fall back on. The options are empty, and the white
    // balance transform must still be free of infinities and NaN from the failed division.
    const auto none = availableColorMatrices(cameraWith(c.adobe), std::nullopt, false);
    EXPECT_TRUE(none.options.empty()) << c.name;
    EXPECT_TRUE(none.transformForWhiteBalance.isFinite()) << c.name;
  }

  LogCapture capture;
  // A second matrix of eight values is dropped alone: the Adobe option stays and LibRAW's matrices
  // do not replace it.
  const auto withShortSecond = availableColorMatrices(cameraWith(kAdobe, std::vector<double>(8, 0.1)), m, false);
  ASSERT_EQ(withShortSecond.options.size(), 1u);
  EXPECT_EQ(withShortSecond.options[0].key.type, ColorMatrixType::adobe);
}

}  // namespace
}  // namespace pelora
