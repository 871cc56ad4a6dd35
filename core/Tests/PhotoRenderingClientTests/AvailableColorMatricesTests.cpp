#include <gtest/gtest.h>

#include "Coding/JSON.h"
#include "ImageMetaModel/ColorMatrix.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClient/AvailableColorMatrices.h"

namespace pelora {
namespace {

LibRAWRenderingMetadata metadataWith(const ColorMatrix& matrix, std::optional<ColorMatrix> alt = std::nullopt) {
  LibRAWRenderingMetadata m;
  m.orientedNativeSize = PixelSize(6000, 4000);
  m.d65WhiteBalanceGains = {2.0f, 1.0f, 1.5f, 1.0f};
  m.nativeToSRGBMatrix = matrix;
  m.altNativeToSRGBMatrix = std::move(alt);
  return m;
}

const ColorMatrix kCamera = ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47});
const ColorMatrix kAlt = ColorMatrix::rowMajor({1.6, -0.4, -0.2, -0.2, 1.4, -0.2, 0.0, -0.4, 1.4});

TEST(AvailableColorMatricesTests, IdentityMatrixKeepsD65ForBothTransforms) {
  const auto m = metadataWith(ColorMatrix::identity());
  const CameraToSRGB d65{ColorMatrix::identity(), {2, 1, 1.5}};
  EXPECT_EQ(AvailableColorMatrices::fromLibRAWMetadata(m).transformForWhiteBalance, d65);
  EXPECT_EQ(AvailableColorMatrices::fromDNGLibRAWMetadata(m).transformForWhiteBalance, d65);
}

TEST(AvailableColorMatricesTests, BuildersForRAWAndDNG) {
  const auto t = LibRAWTransforms::fromMetadata(metadataWith(kCamera));
  EXPECT_EQ(t.d65, (CameraToSRGB{kCamera, {2, 1, 1.5}}));
  EXPECT_EQ(t.d50, CameraToSRGB::d50(kCamera, {2, 1, 1.5}));

  const auto plain = AvailableColorMatrices::fromLibRAWMetadata(metadataWith(kCamera));
  ASSERT_EQ(plain.options.size(), 1u);
  EXPECT_EQ(plain.options[0].key, (ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}));
  EXPECT_EQ(plain.options[0].transform, t.d65);
  EXPECT_EQ(plain.transformForWhiteBalance, t.d50);

  const auto withAlt = AvailableColorMatrices::fromLibRAWMetadata(metadataWith(kCamera, kAlt));
  ASSERT_EQ(withAlt.options.size(), 2u);
  EXPECT_EQ(withAlt.options[1].key.type, ColorMatrixType::librawLegacyAlt);
  EXPECT_EQ(withAlt.options[1].transform, (CameraToSRGB{kAlt, t.d65.gains}));

  const auto dng = AvailableColorMatrices::fromDNGLibRAWMetadata(metadataWith(kCamera, kAlt));
  ASSERT_EQ(dng.options.size(), 1u);
  EXPECT_EQ(dng.options[0].transform, dng.transformForWhiteBalance);
  EXPECT_EQ(dng.options[0].transform, t.d50);

  EXPECT_EQ(fromJson<AvailableColorMatrices>(toJson(withAlt)), withAlt);
  EXPECT_EQ(dumpJSON(toJson(plain)).substr(0, 12), R"({"options":[)");
}

TEST(AvailableColorMatricesTests, SingularMatrixFallsBackToD65) {
  LogCapture capture;
  const auto singular = ColorMatrix::rowMajor({1, 1, 1, 1, 1, 1, 1, 1, 1});
  const auto t = LibRAWTransforms::fromMetadata(metadataWith(singular));
  EXPECT_EQ(t.d50, t.d65);
  auto zeroGain = metadataWith(kCamera);
  zeroGain.d65WhiteBalanceGains.blue = 0;
  const auto list = AvailableColorMatrices::fromLibRAWMetadata(zeroGain);
  EXPECT_EQ(list.transformForWhiteBalance, list.options[0].transform);
  const auto messages = capture.messages("PhotoEditor", "AvailableColorMatrices");
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.front().find("not finite"), std::string::npos) << messages.front();
  EXPECT_NE(messages.back().find("AvailableColorMatrices from LibRAWRenderingMetadata\n  isIdentity false\n  D65"),
            std::string::npos)
      << messages.back();
}

AvailableColorMatrices::Option option(ColorMatrixType type, ColorMatrix matrix, RGBGains gains = {},
                                      std::optional<UUID> id = std::nullopt) {
  return {{id ? std::optional(ColorMatrixID::cameralist(*id)) : std::nullopt, type}, {std::move(matrix), gains}};
}

TEST(AvailableColorMatricesTests, ResolvingWithoutAKeyPrefersOwnThenAdobeThenAltThenBuiltin) {
  const CameraToSRGB wb{kAlt, {1, 1, 1}};
  const AvailableColorMatrices mixed{{option(ColorMatrixType::adobe, kCamera), option(ColorMatrixType::librawBuiltin, kAlt),
                                      option(ColorMatrixType::pelora, kAlt, {3, 1, 3})},
                                     wb};
  const auto resolved = mixed.resolvedTransform(std::nullopt);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->forWhiteBalance, wb);
  EXPECT_EQ(resolved->forRendering.gains, (RGBGains{3, 1, 3}));

  const AvailableColorMatrices libraw{
      {option(ColorMatrixType::librawBuiltin, kCamera), option(ColorMatrixType::librawLegacyAlt, kAlt)}, wb};
  EXPECT_EQ(libraw.resolvedTransform(std::nullopt)->forRendering.matrix, kAlt);

  const AvailableColorMatrices adobeOnly{{option(ColorMatrixType::adobe, kCamera)}, wb};
  EXPECT_EQ(adobeOnly.resolvedTransform(std::nullopt)->forRendering.matrix, kCamera);
  EXPECT_FALSE((AvailableColorMatrices{{}, wb}).resolvedTransform(std::nullopt));
}

TEST(AvailableColorMatricesTests, BestOptionIsTheSmallestMatrixAndTiesKeepTheEarlier) {
  auto small = ColorMatrix::identity();
  small.storage[1] = -0.5;
  auto large = ColorMatrix::identity();
  large.storage[1] = 0.5;
  for (bool smallFirst : {true, false}) {
    AvailableColorMatrices list{{}, CameraToSRGB::identity()};
    list.options = smallFirst ? std::vector{option(ColorMatrixType::pelora, small), option(ColorMatrixType::pelora, large)}
                              : std::vector{option(ColorMatrixType::pelora, large), option(ColorMatrixType::pelora, small)};
    EXPECT_EQ(list.bestOption(ColorMatrixType::pelora)->transform.matrix, small) << smallFirst;
  }
  const AvailableColorMatrices ties{
      {option(ColorMatrixType::pelora, kCamera, {2, 1, 2}), option(ColorMatrixType::pelora, kCamera, {1, 1, 1})},
      CameraToSRGB::identity()};
  EXPECT_EQ(ties.bestOption(ColorMatrixType::pelora)->transform.gains, (RGBGains{2, 1, 2}));
  // A NaN pair counts as equal: the next pair decides.
  auto nanA = small, nanB = large;
  nanA.storage[0] = nanB.storage[0] = NAN;
  const AvailableColorMatrices withNaN{{option(ColorMatrixType::adobe, nanB), option(ColorMatrixType::adobe, nanA)},
                                       CameraToSRGB::identity()};
  EXPECT_EQ(withNaN.bestOption(ColorMatrixType::adobe)->transform.matrix.storage[1], -0.5);
}

TEST(AvailableColorMatricesTests, KeysResolveByIdThenByType) {
  const UUID known = UUID::random(), unknown = UUID::random();
  const AvailableColorMatrices list{{option(ColorMatrixType::adobe, kCamera, {2, 1, 2}),
                                     option(ColorMatrixType::pelora, kAlt, {1, 1, 1}, known),
                                     option(ColorMatrixType::adobe, kAlt, {4, 1, 4})},
                                    CameraToSRGB::identity()};
  // An id found under another type resolves to that option.
  EXPECT_EQ(list.resolvedTransform(ColorMatrixKey{ColorMatrixID::cameralist(known), ColorMatrixType::adobe})
                ->forRendering.matrix,
            kAlt);
  // An unknown id falls back to the best option of the key's type.
  EXPECT_EQ(list.resolvedTransform(ColorMatrixKey{ColorMatrixID::cameralist(unknown), ColorMatrixType::adobe})
                ->forRendering.gains,
            (RGBGains{4, 1, 4}));
  // A key whose type has no option gives nothing, whatever else exists.
  EXPECT_FALSE(list.resolvedTransform(ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}));
}

TEST(AvailableColorMatricesTests, AdjustedGains) {
  auto m = metadataWith(kCamera);
  m.analogBalance = {2, 1, 4, 1};
  m.asShotWhiteBalanceGains = {1.005f, 0.995f, 1.0f, 1};
  EXPECT_EQ(m.adjustedGains({4, 1, 8}), (RGBGains{2, 1 / 1.0, 2}));

  m.asShotWhiteBalanceGains = {2, 1, 1.5, 1};
  m.hasPreAppliedWhiteBalance = true;
  EXPECT_EQ(m.adjustedGains({4, 1, 3}), (RGBGains{2, 1, 2}));
  m.hasPreAppliedWhiteBalance = false;
  EXPECT_FALSE(m.adjustedGains({4, 1, 3}));

  // A zero divisor gives no result rather than infinite gains.
  m.hasPreAppliedWhiteBalance = true;
  m.asShotWhiteBalanceGains = {2, 1, 0, 1};
  EXPECT_FALSE(m.adjustedGains({4, 1, 3}));
}

CameraList::Camera cameraWith(std::vector<double> adobe, std::optional<std::vector<double>> second = std::nullopt) {
  CameraList::Camera camera;
  camera.libRAWCameraName = {"Maker", "Model"};
  camera.adobeMatrix = {UUID::fromInteger(1), CameraList::MatrixType::custom, std::move(adobe)};
  if (second) camera.peloraMatrix = CameraList::Matrix{UUID::fromInteger(2), CameraList::MatrixType::pelora, *second};
  return camera;
}

const std::vector<double> kAdobe{0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668, 9.9};
const std::vector<double> kSecond{1.5, -0.3, -0.2, -0.2, 1.4, -0.2, 0.0, -0.5, 1.5};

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
  const auto monochrome = AvailableColorMatrices::make(cameraWith(kAdobe, kSecond), mono, false);
  ASSERT_EQ(monochrome.options.size(), 1u);
  EXPECT_EQ(monochrome.options[0].key, (ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}));
  EXPECT_EQ(monochrome.options[0].transform, CameraToSRGB::identity());
  EXPECT_EQ(monochrome.transformForWhiteBalance, CameraToSRGB::identity());

  const auto m = metadataWith(kCamera, kAlt);
  EXPECT_EQ(AvailableColorMatrices::make(std::nullopt, m, true), AvailableColorMatrices::fromDNGLibRAWMetadata(m));
  EXPECT_EQ(AvailableColorMatrices::make(std::nullopt, m, false), AvailableColorMatrices::fromLibRAWMetadata(m));
  EXPECT_EQ(AvailableColorMatrices::make(cameraWith(kAdobe), m, false).options[0].key.type, ColorMatrixType::adobe);

  const auto jpeg = AvailableColorMatrices::make(std::nullopt, std::nullopt, false);
  EXPECT_TRUE(jpeg.options.empty());
  EXPECT_EQ(jpeg.transformForWhiteBalance, CameraToSRGB::identity());
}

TEST(AvailableColorMatricesTests, CameraListPreparesTheAdobeMatrix) {
  // An Adobe matrix that undoes sRGB-to-XYZ (D50) prepares to the identity.
  std::vector<double> undo;
  for (double v : inverse(sRGBToXYZD50())) undo.push_back(v);
  const auto identity = AvailableColorMatrices::make(cameraWith(undo), std::nullopt, false);
  ASSERT_EQ(identity.options.size(), 1u);
  expectNear(identity.options[0].transform, ColorMatrix::identity().rows(), {1, 1, 1});

  // A general matrix: P · diag(1/g) · A · S = I, i.e. P undoes the row-normalised camera matrix.
  LogCapture capture;
  const auto list = AvailableColorMatrices::make(cameraWith(kAdobe, kSecond), std::nullopt, false);
  ASSERT_EQ(list.options.size(), 2u);
  const auto& adobe = list.options[0];
  EXPECT_EQ(adobe.key, (ColorMatrixKey{ColorMatrixID::cameralist(UUID::fromInteger(1)), ColorMatrixType::adobe}));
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
        product += p[3 * i + k] * g[k] * cameraKJ;
      }
      EXPECT_NEAR(product, i == j ? 1 : 0, 1e-9) << i << "," << j;
    }
  const auto& second = list.options[1];
  EXPECT_EQ(second.key, (ColorMatrixKey{ColorMatrixID::cameralist(UUID::fromInteger(2)), ColorMatrixType::pelora}));
  EXPECT_EQ(second.transform.matrix, ColorMatrix::rowMajor({1.5, -0.3, -0.2, -0.2, 1.4, -0.2, 0.0, -0.5, 1.5}));
  EXPECT_EQ(second.transform.gains, adobe.transform.gains);

  const auto lines = capture.messages("PhotoEditor", "AvailableColorMatrices");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("AvailableColorMatrices from CameraList.Camera\n  adobeMatrix     [0.6722, -0.0635", 0),
            0u);
  EXPECT_NE(lines.back().find("\n  isMonochrome    false\n  hasPreAppliedWB false\n  asShotGains     "
                              "RGBGains(1.0, 1.0, 1.0)"),
            std::string::npos)
      << lines.back();
}

TEST(AvailableColorMatricesTests, CameraListGainsFollowTheLibRAWBalance) {
  const RGBGains prepared = AvailableColorMatrices::make(cameraWith(kAdobe), std::nullopt, false).options[0].transform.gains;
  struct Case {
    LibRAWRenderingMetadata::WhiteBalanceGains asShot;
    bool preApplied;
    RGBGains divisor;
  };
  const Case cases[] = {
      {{1.005f, 0.995f, 1.0f, 1}, false, {2, 1, 4}},  // unity as-shot: by the analog balance
      {{2.0f, 1.0f, 1.5f, 1}, false, {1, 1, 1}},      // kept
      {{2.0f, 1.0f, 1.5f, 1}, true, {2, 1, 1.5}},     // by the as-shot gains
  };
  for (const auto& c : cases) {
    auto m = metadataWith(kCamera);
    m.analogBalance = {2, 1, 4, 1};
    m.asShotWhiteBalanceGains = c.asShot;
    m.hasPreAppliedWhiteBalance = c.preApplied;
    const auto list = AvailableColorMatrices::make(cameraWith(kAdobe, kSecond), m, false);
    ASSERT_EQ(list.options.size(), 2u);
    const RGBGains expected{prepared.r / c.divisor.r, prepared.g / c.divisor.g, prepared.b / c.divisor.b};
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
  const Case cases[] = {
      {"short", {1, 0, 0, 0, 1, 0, 0, 0}},
      {"zero row sum", {1, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"singular", {1, 2, 3, 2, 4, 6, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    LogCapture capture;
    EXPECT_EQ(AvailableColorMatrices::make(cameraWith(c.adobe), m, false), fromLibRAW) << c.name;
    bool loggedError = false;
    for (const auto& r : capture.records()) loggedError |= r.level == LogLevel::error;
    EXPECT_TRUE(loggedError) << c.name;
    const auto none = AvailableColorMatrices::make(cameraWith(c.adobe), std::nullopt, false);
    EXPECT_TRUE(none.options.empty()) << c.name;
    EXPECT_TRUE(none.transformForWhiteBalance.isFinite()) << c.name;
  }

  LogCapture capture;
  const auto withShortSecond = AvailableColorMatrices::make(cameraWith(kAdobe, std::vector<double>(8, 0.1)), m, false);
  ASSERT_EQ(withShortSecond.options.size(), 1u);
  EXPECT_EQ(withShortSecond.options[0].key.type, ColorMatrixType::adobe);
}

}  // namespace
}  // namespace pelora
