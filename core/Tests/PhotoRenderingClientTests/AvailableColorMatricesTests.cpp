/*
 * Checks how camera metadata becomes a list of candidate color transforms and how one of them is
 * picked for rendering. Metadata yields a D65 and a D50 transform; the RAW and DNG builders place
 * these differently among the options and in the transform used for white balance. Resolving takes
 * an optional key and looks for a matching id, then for the best option of the key's type, and
 * without a key goes by a ranking of types. Degenerate numbers such as singular matrices, zero
 * gains and NaN are covered throughout, since metadata read from files can contain them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Coding/JSON.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClient/AvailableColorMatrices.h"

namespace pelora {
namespace {

// The expected transforms below carry gains {2, 1, 1.5}, the first three of the four stored here.
LibRAWRenderingMetadata metadataWith(const ColorMatrix& matrix, std::optional<ColorMatrix> alt = std::nullopt) {
  LibRAWRenderingMetadata m;
  m.orientedNativeSize = PixelSize(6000, 4000);
  m.d65WhiteBalanceGains = {2.0f, 1.0f, 1.5f, 1.0f};
  m.nativeToSRGBMatrix = matrix;
  m.altNativeToSRGBMatrix = std::move(alt);
  return m;
}

// Each row of both matrices sums to 1, for example 1.7 - 0.5 - 0.2, so equal channels stay equal.
// The first elements differ, 1.7 against 1.6, which makes kAlt the smaller one when options are
// compared.
const ColorMatrix kCamera = ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47});
const ColorMatrix kAlt = ColorMatrix::rowMajor({1.6, -0.4, -0.2, -0.2, 1.4, -0.2, 0.0, -0.4, 1.4});

TEST(AvailableColorMatricesTests, IdentityMatrixKeepsD65ForBothTransforms) {
  const auto m = metadataWith(ColorMatrix::identity());
  // With an identity matrix the white balance transform stays at D65 in both builders. With a real
  // camera matrix, as in the next test, both use D50 instead.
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
  // The RAW builder renders with D65 but balances with D50, so the option and
  // transformForWhiteBalance differ on purpose.
  EXPECT_EQ(plain.options[0].transform, t.d65);
  EXPECT_EQ(plain.transformForWhiteBalance, t.d50);

  const auto withAlt = AvailableColorMatrices::fromLibRAWMetadata(metadataWith(kCamera, kAlt));
  ASSERT_EQ(withAlt.options.size(), 2u);
  EXPECT_EQ(withAlt.options[1].key.type, ColorMatrixType::librawLegacyAlt);
  // The alternative matrix is paired with the same D65 gains as the builtin one; only the matrix
  // changes.
  EXPECT_EQ(withAlt.options[1].transform, (CameraToSRGB{kAlt, t.d65.gains}));

  const auto dng = AvailableColorMatrices::fromDNGLibRAWMetadata(metadataWith(kCamera, kAlt));
  // The DNG builder leaves the alternative matrix out even though the metadata has one, and uses
  // D50 for rendering as well as for white balance.
  ASSERT_EQ(dng.options.size(), 1u);
  EXPECT_EQ(dng.options[0].transform, dng.transformForWhiteBalance);
  EXPECT_EQ(dng.options[0].transform, t.d50);

  EXPECT_EQ(fromJson<AvailableColorMatrices>(toJson(withAlt)), withAlt);
  // The twelve characters compared are exactly the opening brace, the options key and its bracket,
  // so this pins options as the first key in the output.
  EXPECT_EQ(dumpJSON(toJson(plain)).substr(0, 12), R"({"options":[)");
}

TEST(AvailableColorMatricesTests, SingularMatrixFallsBackToD65) {
  LogCapture capture;
  // All rows are equal, so the determinant is 0 and there is no inverse from which to derive a D50
  // transform. The D65 one is used in its place.
  const auto singular = ColorMatrix::rowMajor({1, 1, 1, 1, 1, 1, 1, 1, 1});
  const auto t = LibRAWTransforms::fromMetadata(metadataWith(singular));
  EXPECT_EQ(t.d50, t.d65);
  auto zeroGain = metadataWith(kCamera);
  // A zero gain triggers the same fallback although the matrix itself is invertible: the white
  // balance transform equals the D65 option.
  zeroGain.d65WhiteBalanceGains.blue = 0;
  const auto list = AvailableColorMatrices::fromLibRAWMetadata(zeroGain);
  EXPECT_EQ(list.transformForWhiteBalance, list.options[0].transform);
  const auto messages = capture.messages("PhotoEditor", "AvailableColorMatrices");
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.front().find("not finite"), std::string::npos) << messages.front();
  // The last message belongs to the list built last, the one with the zero gain, and sums up its
  // transforms.
  EXPECT_NE(messages.back().find("AvailableColorMatrices from LibRAWRenderingMetadata\n  isIdentity false\n  D65"),
            std::string::npos)
      << messages.back();
}

// Without an id the key holds the type alone, which is how several options of one type can share
// an equal key.
AvailableColorMatrices::Option option(ColorMatrixType type, ColorMatrix matrix, RGBGains gains = {},
                                      std::optional<UUID> id = std::nullopt) {
  return {{id ? std::optional(ColorMatrixID::cameralist(*id)) : std::nullopt, type}, {std::move(matrix), gains}};
}

TEST(AvailableColorMatricesTests, ResolvingWithoutAKeyPrefersOwnThenAdobeThenAltThenBuiltin) {
  const CameraToSRGB wb{kAlt, {1, 1, 1}};
  // The pelora option stands last, so its win comes from its type and not from its position. It
  // has the same matrix as the builtin option, so the gains {3, 1, 3} are what tells them apart.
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
  // With no options there is nothing to render with, so the result is empty even though a white
  // balance transform exists.
  EXPECT_FALSE((AvailableColorMatrices{{}, wb}).resolvedTransform(std::nullopt));
}

TEST(AvailableColorMatricesTests, BestOptionIsTheSmallestMatrixAndTiesKeepTheEarlier) {
  // Both matrices have entries of the same magnitude, so size here means signed element order:
  // they are equal at storage[0], and at storage[1] -0.5 sorts before 0.5.
  auto small = ColorMatrix::identity();
  small.storage[1] = -0.5;
  auto large = ColorMatrix::identity();
  large.storage[1] = 0.5;
  // Both orders are tried so that the choice cannot come from list position.
  for (bool smallFirst : {true, false}) {
    AvailableColorMatrices list{{}, CameraToSRGB::identity()};
    list.options = smallFirst ? std::vector{option(ColorMatrixType::pelora, small), option(ColorMatrixType::pelora, large)}
                              : std::vector{option(ColorMatrixType::pelora, large), option(ColorMatrixType::pelora, small)};
    EXPECT_EQ(list.bestOption(ColorMatrixType::pelora)->transform.matrix, small) << smallFirst;
  }
  const AvailableColorMatrices ties{
      {option(ColorMatrixType::pelora, kCamera, {2, 1, 2}), option(ColorMatrixType::pelora, kCamera, {1, 1, 1})},
      CameraToSRGB::identity()};
  // Equal matrices are a tie whatever their gains are, and the earlier option wins, hence {2, 1,
  // 2}.
  EXPECT_EQ(ties.bestOption(ColorMatrixType::pelora)->transform.gains, (RGBGains{2, 1, 2}));
  // A NaN pair counts as equal: the next pair decides.
  auto nanA = small, nanB = large;
  nanA.storage[0] = nanB.storage[0] = NAN;
  // The smaller matrix is listed second. If the NaN pair ended the comparison as a tie, the first
  // option would win and storage[1] would be 0.5.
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
  // As-shot gains this close to 1 count as neutral, and then the analog balance is the divisor:
  // 4/2, 1/1 and 8/4 give {2, 1, 2}.
  m.asShotWhiteBalanceGains = {1.005f, 0.995f, 1.0f, 1};
  EXPECT_EQ(m.adjustedGains({4, 1, 8}), (RGBGains{2, 1 / 1.0, 2}));

  m.asShotWhiteBalanceGains = {2, 1, 1.5, 1};
  m.hasPreAppliedWhiteBalance = true;
  // With white balance already applied the as-shot gains are divided out instead: 4/2, 1/1 and
  // 3/1.5. The analog balance set above plays no part.
  EXPECT_EQ(m.adjustedGains({4, 1, 3}), (RGBGains{2, 1, 2}));
  m.hasPreAppliedWhiteBalance = false;
  // As-shot gains that are not neutral, without the flag that says they were applied, give no
  // answer.
  EXPECT_FALSE(m.adjustedGains({4, 1, 3}));

  // A zero divisor gives no result rather than infinite gains.
  m.hasPreAppliedWhiteBalance = true;
  m.asShotWhiteBalanceGains = {2, 1, 0, 1};
  EXPECT_FALSE(m.adjustedGains({4, 1, 3}));
  // Nor do infinite or NaN balances from a damaged file.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (auto balance : {LibRAWRenderingMetadata::WhiteBalanceGains{2, inf, 1, 1},
                       LibRAWRenderingMetadata::WhiteBalanceGains{nan, 1, 1, 1}}) {
    m.asShotWhiteBalanceGains = balance;
    // Dividing by infinity gives 0, which is finite, so a check for infinite results alone would
    // let the first case through.
    EXPECT_FALSE(m.adjustedGains({4, 1, 3}));
  }
  m.hasPreAppliedWhiteBalance = false;
  // Neutral as-shot gains bring the analog balance back as the divisor, so its NaN is the value
  // under test here.
  m.asShotWhiteBalanceGains = {1, 1, 1, 1};
  m.analogBalance = {1, nan, 1, 1};
  EXPECT_FALSE(m.adjustedGains({4, 1, 3}));
}

}  // namespace
}  // namespace pelora
