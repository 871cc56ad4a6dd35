/*
 * Pins the colour matrix type and what is derived from it: its JSON forms, its identity test, its
 * conversion to a column-based 3x3 matrix, the move of a camera transform from D65 to D50, and the
 * white points computed from temperature and tint. The matrix keeps three rows of four numbers in
 * one flat array, so entry (row, column) sits at 4 * row + column and indices 3, 7 and 11 are
 * spares. Spares are stored and count in equality and hashing, but take no part in the identity
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Coding/CodingErrors.h"
#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "ImageMetaModel/ColorMatrix.h"

namespace pelora {
namespace {

ColorMatrix decodeMatrix(std::string_view text) { return fromJson<ColorMatrix>(parseJSON(text)); }

TEST(ColorMatrixTests, ReadsCurrentAndLegacyFormsAndWritesStorageOnly) {
  const auto current = decodeMatrix(R"({"storage": [1,0,0,0, 0,1,0,0, 0,0,1,0]})");
  EXPECT_EQ(current, ColorMatrix::identity());
  EXPECT_EQ(dumpJSON(toJson(current)), R"({"storage":[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0]})");

  const auto legacy = decodeMatrix(
      R"({"x": {"x":1,"y":0,"z":0,"w":0}, "y": {"x":0,"y":1,"z":0,"w":0}, "z": {"x":0,"y":0,"z":1,"w":0}})");
  EXPECT_EQ(legacy, ColorMatrix::identity());

  // The w of row x, 5, lands in storage[3]. The matrix still counts as identity, yet it is unequal
  // to it, hashes differently and writes the 5 back.
  const auto spare = decodeMatrix(
      R"({"x": {"x":1,"y":0,"z":0,"w":5}, "y": {"x":0,"y":1,"z":0,"w":0}, "z": {"x":0,"y":0,"z":1,"w":0}})");
  EXPECT_TRUE(spare.isIdentity());
  EXPECT_NE(spare, ColorMatrix::identity());
  EXPECT_NE(hashValue(spare), hashValue(ColorMatrix::identity()));
  const Json written = toJson(spare);
  EXPECT_EQ(written.size(), 1u);
  EXPECT_EQ(written["storage"][3], 5.0);

  // Both forms: "storage" wins.
  const auto both = decodeMatrix(
      R"({"storage": [2,0,0,0, 0,2,0,0, 0,0,2,0], "x": {"x":1,"y":0,"z":0,"w":0},
          "y": {"x":0,"y":1,"z":0,"w":0}, "z": {"x":0,"y":0,"z":1,"w":0}})");
  EXPECT_EQ(both.at(0, 0), 2);
}

// A storage array of the wrong length is refused outright, whereas storage of the wrong type sends
// the decoder on to the legacy keys, where it finds no x.
TEST(ColorMatrixTests, RefusesWhatCannotBeAMatrix) {
  struct Case {
    const char* json;
    DecodingError::Kind kind;
  } cases[] = {
      // Would be read out of bounds later.
      {R"({"storage": [1, 0, 0]})", DecodingError::Kind::dataCorrupted},
      // Both forms fail: the legacy form's error.
      {R"({"storage": "identity"})", DecodingError::Kind::keyNotFound},
      {R"({"x": {"x":1,"y":0,"z":0}, "y": {"x":0,"y":1,"z":0,"w":0}, "z": {"x":0,"y":0,"z":1,"w":0}})",
       DecodingError::Kind::keyNotFound},
      {R"([1, 0, 0])", DecodingError::Kind::typeMismatch},
  };
  for (const auto& c : cases) {
    try {
      decodeMatrix(c.json);
      ADD_FAILURE() << c.json;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.json << ": " << error.what();
    }
  }
  // The loop above has shown that this input throws; here the message must hold the 3, the length
  // given.
  try {
    decodeMatrix(R"({"storage": [1, 0, 0]})");
  } catch (const DecodingError& error) {
    EXPECT_NE(std::string(error.what()).find("3"), std::string::npos) << error.what();
  }
}

// An entry may stray from identity by less than 0.01: 1.0099 at index 0 is off by 0.0099 and
// passes, while 0.01 at index 1 is the bound itself and fails. A NaN fails at index 10 but is
// ignored at the spare index 11.
TEST(ColorMatrixTests, IdentityToleranceIsStrictAndIgnoresSpares) {
  struct Case {
    int index;
    double value;
    bool isIdentity;
  } cases[] = {
      {0, 1.0099, true}, {0, 1.01, false}, {5, 0.9901, true}, {1, -0.0099, true}, {1, 0.01, false},
      {9, -0.01, false}, {10, NAN, false}, {3, 100, true},    {11, NAN, true},
  };
  for (const auto& c : cases) {
    ColorMatrix m = ColorMatrix::identity();
    m.storage[c.index] = c.value;
    EXPECT_EQ(m.isIdentity(), c.isIdentity) << c.index << " = " << c.value;
  }
}

// With s holding the columns {1,2,3}, {4,5,6} and {7,8,9}, its first row is 1, 4, 7, which becomes
// row 0 of the matrix read back. Going round twice therefore restores m.
TEST(ColorMatrixTests, Matrix3x3IsTheTransposeInBothDirections) {
  const auto m = ColorMatrix::rowMajor({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(m.storage, (std::vector<double>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}));
  const Matrix3x3 s = m.matrix3x3();
  // Column 0 is row 0 of M.
  EXPECT_EQ(s.columns[0], (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(s.columns[2], (std::array<double, 3>{7, 8, 9}));
  // From the value, row i of M is row i of the value: the round trip transposes.
  EXPECT_EQ(ColorMatrix::fromMatrix3x3(s), ColorMatrix::rowMajor({1, 4, 7, 2, 5, 8, 3, 6, 9}));
  EXPECT_EQ(ColorMatrix::fromMatrix3x3(ColorMatrix::fromMatrix3x3(s).matrix3x3()), m);
}

TEST(ColorMatrixTests, TextForms) {
  EXPECT_EQ(ColorMatrix::identity().description(),
            "ColorMatrix(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0)");
  EXPECT_EQ((RGBGains{0.5, 1, 1e-05}).description(), "RGBGains(0.5, 1.0, 1e-05)");
}

TEST(CameraToSRGBTests, D50OfIdentity) {
  const auto d50 = CameraToSRGB::d50(ColorMatrix::identity(), RGBGains::identity());
  EXPECT_NEAR(d50.gains.r, 0.85013, 1e-5);
  EXPECT_NEAR(d50.gains.g, 1.02497, 1e-5);
  EXPECT_NEAR(d50.gains.b, 1.38514, 1e-5);
  EXPECT_NEAR(d50.matrix.at(0, 0), 1.10470, 1e-5);
  EXPECT_NEAR(d50.matrix.at(0, 1), -0.09197, 1e-5);
  EXPECT_NEAR(d50.matrix.at(0, 2), -0.01273, 1e-5);
  // Each row sums to 1, as in 1.10470 - 0.09197 - 0.01273, so three equal channels stay equal
  // through the matrix.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(d50.matrix.at(i, 0) + d50.matrix.at(i, 1) + d50.matrix.at(i, 2), 1, 1e-12);
  EXPECT_EQ(d50.matrix.storage[3], 0);

  // Gains before the matrix change only the result's gains.
  const auto scaled = CameraToSRGB::d50(ColorMatrix::identity(), {2, 1, 1.5});
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(scaled.matrix.storage[k], d50.matrix.storage[k], 1e-12);
  EXPECT_NEAR(scaled.gains.r, 2 * d50.gains.r, 1e-12);
  EXPECT_NEAR(scaled.gains.b, 1.5 * d50.gains.b, 1e-12);
  EXPECT_TRUE(scaled.isFinite());
}

TEST(CameraToSRGBTests, D50RendersAsTheD65TransformAdaptedToD50) {
  // A camera transform (N, w): the D50 one maps every camera value c to
  // A50⁻¹ · A65 · N · diag(w) · c.
  const auto n = ColorMatrix::rowMajor({1.8, -0.6, -0.2, -0.3, 1.5, -0.2, 0.05, -0.45, 1.4});
  const RGBGains w{2.1, 1, 1.6};
  const auto d50 = CameraToSRGB::d50(n, w);
  const std::array<double, 3> camera{0.3, 0.5, 0.2};
  // Gains go first, then the matrix: (0.3, 0.5, 0.2) becomes (0.63, 0.5, 0.32), and row 0 of n
  // gives 1.134 - 0.3 - 0.064 = 0.77.
  auto apply = [](const ColorMatrix& m, const RGBGains& g, std::array<double, 3> c) {
    c = {c[0] * g.r, c[1] * g.g, c[2] * g.b};
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i) out[i] = m.at(i, 0) * c[0] + m.at(i, 1) * c[1] + m.at(i, 2) * c[2];
    return out;
  };
  auto times = [](const RowMatrix3& m, std::array<double, 3> v) {
    return std::array<double, 3>{m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
                                 m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
  };
  const auto viaD50 = times(sRGBToXYZD50(), apply(d50.matrix, d50.gains, camera));
  const auto viaD65 = times(sRGBToXYZD65(), apply(n, w, camera));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(viaD50[i], viaD65[i], 1e-9);
}

// Three equal rows, or a red gain of 0 that blanks a column, leave nothing to invert. The result
// is then non-finite and nothing is thrown, so a caller has to ask isFinite().
TEST(CameraToSRGBTests, SingularInputsAreNotFinite) {
  EXPECT_FALSE(CameraToSRGB::d50(ColorMatrix::rowMajor({1, 1, 1, 1, 1, 1, 1, 1, 1}), {1, 1, 1}).isFinite());
  EXPECT_FALSE(CameraToSRGB::d50(ColorMatrix::identity(), {0, 1, 1}).isFinite());
}

TEST(CameraToSRGBTests, JSONRoundTrip) {
  const CameraToSRGB value{ColorMatrix::rowMajor({1, 2, 3, 4, 5, 6, 7, 8, 10}), {2, 1, 0.5}};
  const Json json = toJson(value);
  EXPECT_EQ(dumpJSON(json).substr(0, 11), R"({"matrix":{)");
  EXPECT_EQ(fromJson<CameraToSRGB>(json), value);
  EXPECT_EQ(fromJson<ChromaticityPoint>(parseJSON(R"({"x":0.3,"y":0.31})")), (ChromaticityPoint{0.3, 0.31}));
  EXPECT_THROW(fromJson<RGBGains>(parseJSON(R"({"r":1,"g":1})")), DecodingError);
}

TEST(ChromaticityPointTests, RobertsonPoints) {
  struct Case {
    double temperature, tint, x, y;
  } cases[] = {
      {6500, 0, 0.31353, 0.32353},
      {5000, 0, 0.34510, 0.35162},
      {6500, 10, 0.31274, 0.32919},
  };
  for (const auto& c : cases) {
    const auto p = ChromaticityPoint::fromTemperature(c.temperature, c.tint);
    EXPECT_NEAR(p.x, c.x, 5e-6) << c.temperature << " " << c.tint;
    EXPECT_NEAR(p.y, c.y, 5e-6) << c.temperature << " " << c.tint;
  }
  // r is in mired, a million divided by the kelvins, so row 19 stands for about 3077 K.
  const auto& table = robertsonTable();
  EXPECT_EQ(table[19].r, 325);
  EXPECT_EQ(table[19].u, 0.24792);
  // Beyond the warm end it extrapolates along the last pair.
  const auto warm = ChromaticityPoint::fromTemperature(1000, 0);
  // 1000 K is 1000 mired and 1700 K about 588, and x has to be larger at the warmer one.
  EXPECT_TRUE(std::isfinite(warm.x) && warm.x > ChromaticityPoint::fromTemperature(1700, 0).x);
}

// The fallback is a fixed pair, not the table's answer for 6500 K, which is (0.31353, 0.32353)
// above.
TEST(ChromaticityPointTests, TemperaturesWithoutAPointGiveD65) {
  for (double t : {0.0, -100.0, double(NAN), double(INFINITY)}) {
    const auto p = ChromaticityPoint::fromTemperature(t, 0);
    EXPECT_EQ(p, (ChromaticityPoint{0.3127, 0.3290})) << t;
  }
}

}  // namespace
}  // namespace pelora
