/*
 * Checks the path from stored crop settings to a pixel rectangle and back. CropCalculation turns
 * an image size plus settings (ratio, relative centre, scale, rotation) into a crop rectangle and
 * a rotation scale, and update() or fromCalculation() turns an edited calculation back into
 * settings. Around that path the tests fix the geometry helpers, the three kinds of ratio,
 * rotation clamping, orientation steps and the JSON forms. Expected numbers are mostly worked out
 * by hand for a 6000 x 4000 image, with y measured from the top.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Coding/Hashing.h"
#include "CropModel/CropSettings.h"

namespace pelora {
namespace {

constexpr Size kCropImage6000x4000{6000, 4000};

// Returns the error by value so that callers can check its kind, description and path. If the text
// decodes after all, the failure is recorded and a placeholder error is returned, which lets the
// calling test run on.
template <class T>
DecodingError decodeFailure(std::string_view text) {
  try {
    decodeJSON<T>(text);
  } catch (const DecodingError& error) {
    return error;
  }
  ADD_FAILURE() << "decoded " << text;
  return DecodingError(DecodingError::Kind::dataCorrupted, "", "");
}

void expectRect(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.width, expected.width, tolerance);
  EXPECT_NEAR(actual.height, expected.height, tolerance);
}

// The default settings' JSON without one of its keys.
std::string settingsJSONWithout(std::string_view missing) {
  const std::pair<const char*, const char*> parts[] = {{"center", "[0.5,0.5]"}, {"ratio", "0"},
                                                       {"isRatioConstrained", "true"}, {"rotation", "0"},
                                                       {"scaleAfterFit", "1"}};
  std::string json = "{";
  for (const auto& [key, value] : parts) {
    if (key == missing) continue;
    // A length above 1 means a pair has already been written, so the commas stay right whichever
    // key is left out, the first one included.
    if (json.size() > 1) json += ",";
    json += std::string("\"") + key + "\":" + value;
  }
  return json + "}";
}

// The rotation goes through the clamping constructor, so angles beyond pi/4 can't be set up with
// this helper.
CropSettings settingsWith(CropRatio ratio, CropCenter center = {}, double scale = 1, double rotation = 0) {
  CropSettings s;
  s.ratio = ratio;
  s.center = center;
  s.scaleAfterFit = scale;
  s.rotation = CropRotation(rotation);
  return s;
}

TEST(CropCalculation, RectanglesFromSettings) {
  struct Case {
    const char* name;
    CropSettings settings;
    Rect rect;
    // The factor by which the rectangle must shrink to stay inside the image once rotated; 1 means
    // no shrinking.
    double rotationScale;
  };
  // The ratio gives the largest box that fits, the scale shrinks it, and the centre places it. For
  // the off-centre square, the centre lies at 0.9 * 6000 = 5400 and the half-width is 2000, so the
  // right edge would reach 7400; the box is pushed back to x = 2000. For the rotated case, the
  // turned box has a half-height of (599 + 3980) / 2 = 2289.5 but only 2000 is available, which
  // gives about 0.8736. The crop rectangle itself stays unshrunk; the factor is reported
  // separately.
  const Case cases[] = {
      {"default", CropSettings::defaultValue(), Rect{0, 0, 6000, 4000}, 1},
      {"square relation", settingsWith(CropRatio::relation(1, 1)), Rect{1000, 0, 4000, 4000}, 1},
      {"scale above 1 counts as 1", settingsWith(CropRatio::relation(1, 1), {}, 1.5), Rect{1000, 0, 4000, 4000}, 1},
      {"half of original", settingsWith(CropRatio::original(), {}, 0.5), Rect{1500, 1000, 3000, 2000}, 1},
      {"off-centre square moved inside", settingsWith(CropRatio::relation(1, 1), {0.9, 0.5}),
       Rect{2000, 0, 4000, 4000}, 1},
      {"portrait ratio fits the height", settingsWith(CropRatio::ratio(0.5)), Rect{2000, 0, 2000, 4000}, 1},
      {"rotation keeps the rectangle", settingsWith(CropRatio::original(), {}, 1, 0.1), Rect{0, 0, 6000, 4000},
       2000 / ((std::sin(0.1) * 6000 + std::cos(0.1) * 4000) / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CropCalculation calc(kCropImage6000x4000, c.settings);
    expectRect(calc.cropRect, c.rect);
    EXPECT_NEAR(calc.rotationScale, c.rotationScale, 1e-12);
    EXPECT_EQ(calc.size, kCropImage6000x4000);
  }
  // A literal guards against the same mistake in both the code and the formula used in the table.
  EXPECT_NEAR(CropCalculation(kCropImage6000x4000, settingsWith(CropRatio::original(), {}, 1, 0.1)).rotationScale, 0.87355,
              1e-5);
}

TEST(CropCalculation, RotatedCropKeepsItsCentreAndShrinksToFit) {
  const CropCalculation calc(kCropImage6000x4000, settingsWith(CropRatio::relation(1, 1), {0.9, 0.5}, 1, 0.2));
  // With a rotation the box is not pushed back inside as in the unrotated case: it keeps its
  // centre at x = 5400 and runs from 3400 to 7400, past the right edge. The rotation scale has to
  // make up for that.
  expectRect(calc.cropRect, Rect{5400 - 2000, 0, 4000, 4000});
  // Bound by the right edge: 600 pixels left for the box's half-width.
  const double ex = (std::cos(0.2) * 4000 + std::sin(0.2) * 4000) / 2;
  // In numbers, ex is about 2357.5, so the scale is about 0.2545 and the 4000 pixel side ends up
  // near 1018.
  EXPECT_NEAR(calc.rotationScale, 600 / ex, 1e-12);
  expectRect(calc.scaledCropRect(), scaledRect(calc.cropRect, calc.rotationScale));
  EXPECT_NEAR(calc.scaledSize().width, 4000 * calc.rotationScale, 1e-9);
}

TEST(CropCalculation, BadInputStaysFinite) {
  struct Case {
    const char* name;
    Size size;
    CropRatio ratio;
    Rect rect;
  };
  // Each dimension is limited on its own: a width of -10 counts as 0 while the height of 20 is
  // kept. A ratio that isn't positive and finite falls back to the image's own, so the crop covers
  // the whole image.
  const Case cases[] = {
      {"zero size", Size{0, 0}, CropRatio::original(), Rect{0, 0, 0, 0}},
      {"zero width", Size{0, 4000}, CropRatio::relation(1, 1), Rect{0, 0, 0, 4000}},
      {"negative size", Size{-10, 20}, CropRatio::original(), Rect{0, 0, 0, 20}},
      {"relation with zero height", kCropImage6000x4000, CropRatio::relation(3, 0), Rect{0, 0, 6000, 4000}},
      {"relation with zero width", kCropImage6000x4000, CropRatio::relation(0, 2), Rect{0, 0, 6000, 4000}},
      {"negative relation", kCropImage6000x4000, CropRatio::relation(-3, 2), Rect{0, 0, 6000, 4000}},
      {"negative ratio", kCropImage6000x4000, CropRatio::ratio(-1.5), Rect{0, 0, 6000, 4000}},
      {"infinite ratio", kCropImage6000x4000, CropRatio::ratio(INFINITY), Rect{0, 0, 6000, 4000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second angle sends the same boxes, some without any area, through the rotation fit,
    // where dividing the room left by the box's half-extent could otherwise be 0 / 0.
    for (double rotation : {0.0, 0.3}) {
      CropSettings s = settingsWith(c.ratio, {}, 1, rotation);
      const CropCalculation calc(c.size, s);
      expectRect(calc.cropRect, c.rect);
      EXPECT_TRUE(std::isfinite(calc.rotationScale));
      EXPECT_GE(calc.rotationScale, 0);
      EXPECT_LE(calc.rotationScale, 1);
    }
  }
  // A negative scale gives an empty crop rather than a reversed one.
  const CropCalculation negative(kCropImage6000x4000, settingsWith(CropRatio::original(), {}, -2));
  // The scale is held between 0 and 1, so -2 acts as 0 and the empty box sits at the image centre.
  expectRect(negative.cropRect, Rect{3000, 2000, 0, 0});
}

TEST(CropGeometry, FitScaleAndClamping) {
  EXPECT_EQ(rotationFitScale(0.3, kCropImage6000x4000, (Rect{100, 100, 0, 0})), 1) << "an empty box needs no fit";
  // The box's centre is at x = -6500, so the room to the left edge is negative; divided by the
  // half-width of 500 it would give -13.
  EXPECT_EQ(rotationFitScale(0, kCropImage6000x4000, (Rect{-7000, 0, 1000, 1000})), 0) << "never negative";
  // The box would span 5500 to 6500 and start above the image; it is moved, not resized, so x
  // becomes 6000 - 1000 and y becomes 0.
  expectRect(clampRotatedRect(kCropImage6000x4000, 0, Rect{5500, -100, 1000, 1000}), Rect{5000, 0, 1000, 1000});
  // Larger than the image: the lower bound wins.
  expectRect(clampRotatedRect(Size{100, 100}, 0, Rect{50, 50, 300, 300}), Rect{0, 0, 300, 300});
  // Scaling works about the centre (25 = 50 - 50 / 2), not about the origin.
  expectRect(scaledRect(Rect{0, 0, 100, 50}, 0.5), Rect{25, 12.5, 50, 25});
}

TEST(CropRatio, EstimatedRelations) {
  struct Case {
    double value;
    std::int64_t p, d;
  };
  // The 100 bounds the denominator and not the numerator, as 311:99 for pi shows. 0.004 is nearer
  // to 0 than to 1/100, so no usable relation is left and the result is 1:1. Zero, negative and
  // non-finite values give the same fallback, as does 1e300, which no 64-bit integer can hold.
  const Case cases[] = {
      {1.5, 3, 2},   {4000.0 / 6000.0, 2, 3}, {0, 1, 1},  {-2, 1, 1},  {std::numbers::pi, 311, 99},
      {0.004, 1, 1}, {16.0 / 9.0, 16, 9},     {NAN, 1, 1}, {INFINITY, 1, 1}, {1e300, 1, 1},
  };
  for (const auto& c : cases) {
    auto [p, d] = estimateRelation(100, c.value);
    EXPECT_EQ(p, c.p) << c.value;
    EXPECT_EQ(d, c.d) << c.value;
  }
  EXPECT_GT(estimateRelation(100, 1e17).first, 1) << "large but representable values still estimate";
}

TEST(CropRatio, ValuesAndTransforms) {
  const Size size = kCropImage6000x4000;
  EXPECT_DOUBLE_EQ(CropRatio::relation(3, 2).value(size), 1.5);
  EXPECT_DOUBLE_EQ(CropRatio(1.25).value(size), 1.25);
  EXPECT_DOUBLE_EQ(CropRatio::original().value(size), 1.5);
  // The original ratio is unknown until an image size is given, so it has no fixed value; a
  // relation or a number has one.
  EXPECT_EQ(CropRatio::original().fixedValue(), std::nullopt);
  EXPECT_EQ(CropRatio::relation(3, 2).fixedValue(), 1.5);
  EXPECT_EQ(CropRatio::relation(3, 2).inverted(size), CropRatio::relation(2, 3));
  EXPECT_EQ(CropRatio(2.0).inverted(size), CropRatio(0.5));
  // Inverting needs a concrete value, so the original ratio turns into a plain number here and no
  // longer follows the image.
  EXPECT_EQ(CropRatio::original().inverted(size), CropRatio(4000.0 / 6000.0));
  EXPECT_EQ(CropRatio::relation(3, 2).oriented(CropOrientation::left), CropRatio::relation(2, 3));
  EXPECT_EQ(CropRatio(2.0).oriented(CropOrientation::right), CropRatio(0.5));
  EXPECT_EQ(CropRatio(2.0).oriented(CropOrientation::down), CropRatio(2.0));
  // Unlike inverting, orienting keeps the original ratio as it is.
  EXPECT_EQ(CropRatio::original().oriented(CropOrientation::right), CropRatio::original());
  EXPECT_EQ(CropRatio::original().asRelation(size), CropRatio::relation(3, 2));
  // 16 / 9 is 1.77778, close enough to 1.7777 to be the best match within the denominator limit.
  EXPECT_EQ(CropRatio(1.7777).relationEstimate(size), (std::pair<std::int64_t, std::int64_t>{16, 9}));
  EXPECT_EQ(CropRatio::square(), CropRatio(1.0));
  EXPECT_NE(CropRatio(1.0), CropRatio::relation(1, 1)) << "equal only in the same case";
}

TEST(CropRatio, TolerantComparisons) {
  using E = RatioEstimate;
  // The tolerance lies between 0.01 and 0.02: 1.51 matches 1.5 and 1.52 doesn't. It applies when
  // at least one side is a plain number.
  EXPECT_EQ(E{CropRatio::relation(3, 2)}, E{CropRatio(1.51)});
  EXPECT_NE(E{CropRatio::relation(3, 2)}, E{CropRatio(1.52)});
  EXPECT_NE(E{CropRatio::relation(3, 2)}, E{CropRatio::relation(6, 4)}) << "relations compare their integers";
  EXPECT_EQ(E{CropRatio(1.0)}, E{CropRatio(1.01)});
  EXPECT_EQ(E{CropRatio::original()}, E{CropRatio::original()});
  EXPECT_NE(E{CropRatio::original()}, E{CropRatio(1.5)});

  using O = RatioWithOriginalSizeEstimate;
  // With the image size at hand the original ratio resolves to 3:2, so it can equal a relation;
  // without a size, as above, it equals only itself.
  EXPECT_EQ((O{CropRatio::original(), kCropImage6000x4000}), (O{CropRatio::relation(3, 2), kCropImage6000x4000}));
  EXPECT_EQ((O{CropRatio::original(), kCropImage6000x4000}), (O{CropRatio::original(), kCropImage6000x4000}));
  EXPECT_NE((O{CropRatio::relation(3, 2), kCropImage6000x4000}), (O{CropRatio::relation(6, 4), kCropImage6000x4000}));
  EXPECT_NE((O{CropRatio::original(), kCropImage6000x4000}), (O{CropRatio(1.0), kCropImage6000x4000}));
}

TEST(CropRotation, ClampsWhenBuiltFromNumbersDegreesAndJSON) {
  const double limit = std::numbers::pi / 4;
  EXPECT_EQ(CropRotation(1.0).radians, limit);
  EXPECT_EQ(CropRotation(-limit).radians, -limit);
  EXPECT_EQ(CropRotation(0.2).radians, 0.2);
  // NaN compares false with both limits, so it needs its own answer, which is 0.
  EXPECT_EQ(CropRotation(NAN).radians, 0);
  // Decoding clamps too, so JSON can't bring in an angle beyond the limit.
  EXPECT_EQ(decodeJSON<CropRotation>("1.0").radians, limit);
  EXPECT_EQ(decodeJSON<CropRotation>("-3").radians, -limit);
  CropRotation r;
  r.setDegrees(-90);
  EXPECT_EQ(r.radians, -limit);
  r.setDegrees(10);
  EXPECT_NEAR(r.degrees(), 10, 1e-12);
  // The one way shown here to build a rotation past pi/4.
  EXPECT_EQ(CropRotation::unclamped(2).radians, 2);
  EXPECT_EQ(encodeJSON(CropRotation(0.5)), "0.5");
}

TEST(CropOrientation, TablesAndSteps) {
  using O = CropOrientation;
  struct Case {
    O orientation;
    int exif, degrees;
    O next, previous;
    const char* json;
  };
  // Stepping forward runs up, right, down, left and back to up, and stepping back runs the other
  // way. The second column holds Exif orientation codes, which don't follow the order of the
  // turns.
  const Case cases[] = {
      {O::up, 1, 0, O::right, O::left, "\"up\""},
      {O::right, 6, 90, O::down, O::up, "\"right\""},
      {O::down, 3, 180, O::left, O::right, "\"down\""},
      {O::left, 8, 270, O::up, O::down, "\"left\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.orientation.imageOrientation(), c.exif);
    EXPECT_EQ(c.orientation.degrees(), c.degrees);
    EXPECT_EQ(c.orientation.stepped(true), c.next);
    EXPECT_EQ(c.orientation.stepped(false), c.previous);
    EXPECT_EQ(encodeJSON(c.orientation), c.json);
    EXPECT_EQ(decodeJSON<O>(c.json), c.orientation);
  }
  EXPECT_EQ(O(O::left).orientedSize({6000, 4000}), (Size{4000, 6000}));
  EXPECT_EQ(O(O::down).orientedSize({6000, 4000}), (Size{6000, 4000}));
  // Names are matched with their letter case.
  EXPECT_EQ(decodeFailure<O>("\"Up\"").kind(), DecodingError::Kind::dataCorrupted);
  EXPECT_EQ(O::defaultValue(), O::up);
}

TEST(CropSettingsCoding, Forms) {
  EXPECT_EQ(encodeJSON(CropSettings::defaultValue()),
            R"({"center":[0.5,0.5],"ratio":0,"isRatioConstrained":true,"rotation":0.0,"scaleAfterFit":1.0})");
  // A plain ratio of 0 doesn't survive a round trip: it is written as 0.0, and zero in either
  // spelling is read back as the original ratio.
  EXPECT_EQ(encodeJSON(CropRatio(0.0)), "0.0");
  EXPECT_EQ(decodeJSON<CropRatio>("0.0"), CropRatio::original());
  EXPECT_EQ(decodeJSON<CropRatio>("0"), CropRatio::original());
  EXPECT_EQ(decodeJSON<CropRatio>("[16, 9]"), CropRatio::relation(16, 9));
  EXPECT_EQ(decodeJSON<CropRatio>("1.5"), CropRatio(1.5));
  EXPECT_EQ(encodeJSON(CropRatio::relation(16, 9)), "[16,9]");

  // The angle lies within the limit, so the clamping in the decoder leaves it alone and the round
  // trip is exact.
  CropSettings s = settingsWith(CropRatio::relation(4, 5), {0.25, 0.75}, 0.5, -0.1);
  s.isRatioConstrained = false;
  EXPECT_EQ(decodeJSON<CropSettings>(encodeJSON(s)), s);
  EXPECT_EQ(hashValue(decodeJSON<CropSettings>(encodeJSON(s))), hashValue(s));
  // Unknown keys are ignored, and whole numbers are accepted where the encoder writes 0.0 and 1.0.
  auto extra = decodeJSON<CropSettings>(
      R"({"center":[0.5,0.5],"ratio":0,"isRatioConstrained":true,"rotation":0,"scaleAfterFit":1,"x":[]})");
  EXPECT_EQ(extra, CropSettings::defaultValue());
}

TEST(CropSettingsCoding, Errors) {
  struct Case {
    const char* json;
    DecodingError::Kind kind;
    // Null where the wording isn't checked.
    const char* description;
  };
  // An array of the wrong length is corrupted data, while a value of the wrong JSON type is a type
  // mismatch; the centres below follow the same split.
  const Case ratios[] = {
      {"[3, 2, 1]", DecodingError::Kind::dataCorrupted, "Invalid relation format"},
      {"[]", DecodingError::Kind::dataCorrupted, "Invalid relation format"},
      {"\"wide\"", DecodingError::Kind::typeMismatch, nullptr},
      {"{}", DecodingError::Kind::typeMismatch, nullptr},
  };
  for (const auto& c : ratios) {
    auto error = decodeFailure<CropRatio>(c.json);
    EXPECT_EQ(error.kind(), c.kind) << c.json;
    if (c.description) {
      EXPECT_EQ(error.description(), c.description) << c.json;
    }
  }
  const Case centres[] = {
      {"[0.5]", DecodingError::Kind::dataCorrupted, "Invalid format"},
      {"[0.5, 0.5, 0.5]", DecodingError::Kind::dataCorrupted, "Invalid format"},
      {"[\"a\", 0.5]", DecodingError::Kind::typeMismatch, nullptr},
      {"{\"x\": 0.5}", DecodingError::Kind::typeMismatch, nullptr},
  };
  for (const auto& c : centres) {
    auto error = decodeFailure<CropCenter>(c.json);
    EXPECT_EQ(error.kind(), c.kind) << c.json;
    if (c.description) {
      EXPECT_EQ(error.description(), c.description) << c.json;
    }
  }
  // Every key is required, with no silent default, and the coding path names the missing one.
  for (const char* key : {"center", "ratio", "isRatioConstrained", "rotation", "scaleAfterFit"}) {
    auto json = settingsJSONWithout(key);
    auto error = decodeFailure<CropSettings>(json);
    EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound) << key;
    EXPECT_EQ(error.codingPath(), key);
  }
}

TEST(CropSettingsUpdate, FromEditedCalculations) {
  const Size size = kCropImage6000x4000;
  // Centre (2500, 1500), ratio 3:2, and half the width of the largest 3:2 box in the image, hence
  // the scale of 0.5 below.
  const CropCalculation drawn(size, Rect{1000, 500, 3000, 2000}, 0, 1);

  CropSettings free = settingsWith(CropRatio(1.7));
  free.update(drawn, size);
  EXPECT_EQ(free.ratio, CropRatio::relation(3, 2));
  EXPECT_EQ(free.scaleAfterFit, 0.5);
  EXPECT_EQ(free.center, (CropCenter{2500.0 / 6000, 1500.0 / 4000}));

  // An original ratio is kept while the ratio is constrained. When it isn't, as in the
  // fromCalculation() case further down, the ratio is taken from the rectangle.
  CropSettings constrainedOriginal = CropSettings::defaultValue();
  constrainedOriginal.update(drawn, size);
  EXPECT_EQ(constrainedOriginal.ratio, CropRatio::original());
  EXPECT_EQ(constrainedOriginal.scaleAfterFit, 0.5);

  // A changed rotation changes only the rotation, stored without clamping.
  CropSettings rotated = free;
  // Since the angle differs from the stored 0, the 10 x 10 rectangle is ignored.
  rotated.update(CropCalculation(size, Rect{0, 0, 10, 10}, 1.2, 0.3), size);
  EXPECT_EQ(rotated.rotation.radians, 1.2);
  EXPECT_EQ(rotated.center, free.center);
  EXPECT_EQ(rotated.ratio, free.ratio);
  EXPECT_EQ(rotated.scaleAfterFit, free.scaleAfterFit);

  CropSettings onlyCentre = CropSettings::defaultValue();
  // With these flags the centre is stored along with the new angle, (1500 / 6000, 1000 / 4000),
  // but the scale stays 1 although the rectangle is half size.
  onlyCentre.update(CropCalculation(size, Rect{0, 0, 3000, 2000}, 0.1, 1), size, false, true);
  EXPECT_EQ(onlyCentre.center, (CropCenter{0.25, 0.25}));
  EXPECT_EQ(onlyCentre.scaleAfterFit, 1);
  EXPECT_EQ(onlyCentre.rotation.radians, 0.1);

  CropSettings previous = settingsWith(CropRatio::original());
  previous.isRatioConstrained = false;
  // Unlike a plain update(), this takes over the rectangle even though the angle changed too. The
  // constraint flag comes from the previous settings.
  const CropSettings built =
      CropSettings::fromCalculation(CropCalculation(size, Rect{0, 0, 4000, 4000}, 0.05, 1), size, previous);
  EXPECT_EQ(built.ratio, CropRatio::relation(1, 1));
  EXPECT_FALSE(built.isRatioConstrained);
  EXPECT_EQ(built.rotation.radians, 0.05);
  EXPECT_EQ(built.center, (CropCenter{2000.0 / 6000, 0.5}));

  // Nothing meaningful comes from an image without area: only the rotation.
  CropSettings zero = free;
  zero.update(CropCalculation(Size{}, Rect{}, 0, 1), Size{});
  EXPECT_EQ(zero, free);

  CropSettings viaAssignment = settingsWith(CropRatio(1.7));
  // Must match update() called with its default flags.
  viaAssignment.setCalculation(drawn, size);
  EXPECT_EQ(viaAssignment, free);
}

TEST(CropSettings, DefaultsAreShared) {
  EXPECT_EQ(&CropSettings::defaultValue(), &CropSettings::defaultValue());
  const CropSettings& d = CropSettings::defaultValue();
  EXPECT_EQ(d.center, (CropCenter{0.5, 0.5}));
  EXPECT_TRUE(d.ratio.isOriginal());
  EXPECT_TRUE(d.isRatioConstrained);
  EXPECT_EQ(d.rotation, CropRotation::zero());
  EXPECT_EQ(d.scaleAfterFit, 1.0);
  EXPECT_EQ(d.calculation(kCropImage6000x4000), CropCalculation(kCropImage6000x4000, (Rect{0, 0, 6000, 4000}), 0, 1));
}

}  // namespace
}  // namespace pelora
