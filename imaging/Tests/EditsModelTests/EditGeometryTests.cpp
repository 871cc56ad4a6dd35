/*
 * Checks the geometry part of an edit document: its defaults, JSON form, equality and hashing, and
 * the transform derived from it. Decoding tests go through one helper that turns an expected
 * exception into a value whose kind and path can be compared. The transform tests start from one
 * geometry with changes in every part and flip switches on copies of it, so a part that falls back
 * to its default shows up in the comparison.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "EditsModel/EditGeometry.h"

namespace pelora {
namespace {

// Hands the DecodingError back by value so that a test can inspect its kind and path, which
// EXPECT_THROW alone does not offer. An exception of another type passes through and fails the
// test.
template <class T>
DecodingError geometryDecodeFailure(std::string_view text) {
  try {
    decodeJSON<T>(text);
  } catch (const DecodingError& error) {
    return error;
  }
  // Reached when decoding succeeded. ADD_FAILURE marks the test as failed but does not leave the
  // function, so a placeholder error is still needed as the return value.
  ADD_FAILURE() << "decoded " << text;
  return DecodingError(DecodingError::Kind::dataCorrupted, "", "");
}

TEST(GeometrySettings, Defaults) {
  EXPECT_EQ(Crop::defaultValue().settings, (Control<CropSettings>{CropSettings::defaultValue(), true}));
  EXPECT_EQ(Crop{}, Crop::defaultValue());
  EXPECT_EQ(Perspective::defaultValue().settings,
            (Control<PerspectiveWarpSettings>{PerspectiveWarpSettings::identity(), true}));
  EXPECT_EQ(Perspective{}, Perspective::defaultValue());
  EXPECT_EQ(Orientation{}, Orientation::defaultValue());
  // Comparing addresses shows that repeated calls give the same object rather than equal copies.
  EXPECT_EQ(&Crop::defaultValue(), &Crop::defaultValue());

  EXPECT_EQ(encodeJSON(Orientation::defaultValue()), R"({"settings":{"value":"up","isEnabled":true}})");
  EXPECT_EQ(decodeJSON<Orientation>(encodeJSON(Orientation::defaultValue())), Orientation::defaultValue());
  EXPECT_EQ(encodeJSON(Perspective::defaultValue()),
            R"({"settings":{"value":{"desqueeze":1.0,"lensShiftV":0.0,"lensShiftH":0.0,"shear":0.0},)"
            R"("isEnabled":true}})");
}

TEST(GeometrySettings, CodingAndEquality) {
  Crop crop;
  crop.settings.value.rotation = CropRotation(0.2);
  crop.settings.value.ratio = CropRatio::relation(16, 9);
  EXPECT_EQ(decodeJSON<Crop>(encodeJSON(crop)), crop);

  Crop off = crop;
  off.settings.isEnabled = false;
  EXPECT_NE(off, crop);
  EXPECT_NE(hashValue(off), hashValue(crop));

  // The unary plus converts each captureless lambda to a plain function pointer. Lambdas have
  // distinct types, so the braced list could not be deduced without it.
  for (auto* error : {+[] { return geometryDecodeFailure<Crop>(R"({"other":1})"); },
                      +[] { return geometryDecodeFailure<Orientation>(R"({})"); },
                      +[] { return geometryDecodeFailure<Perspective>(R"({"setting":{}})"); }}) {
    auto e = error();
    EXPECT_EQ(e.kind(), DecodingError::Kind::keyNotFound);
    EXPECT_EQ(e.codingPath(), "settings");
  }
  EXPECT_EQ(geometryDecodeFailure<Orientation>(R"({"settings":{"value":"sideways","isEnabled":true}})").kind(),
            DecodingError::Kind::dataCorrupted);
  // The outer key is present here but isEnabled is missing beside value, so the failure arises
  // inside settings.
  EXPECT_EQ(geometryDecodeFailure<Crop>(R"({"settings":{"value":{}}})").kind(), DecodingError::Kind::keyNotFound);
}

TEST(EditGeometry, JSONRequiresEveryKey) {
  EditGeometry g;
  g.isAutoCrop = false;
  g.orientation.value.settings.value = CropOrientation::left;
  EXPECT_EQ(decodeJSON<EditGeometry>(encodeJSON(g)), g);
  const std::string json = encodeJSON(EditGeometry::defaultValue());
  // Index 1 is the place right after the opening brace, so this pins crop as the first key
  // written.
  EXPECT_EQ(json.find("\"crop\""), 1u) << json;
  for (const char* key : {"crop", "orientation", "perspective", "isAutoCrop", "isEnabled"}) {
    // Parsing afresh for each key keeps exactly one key missing at a time, so the path in the
    // error has to name that key.
    auto full = Json::parse(json);
    full.erase(key);
    auto error = geometryDecodeFailure<EditGeometry>(full.dump());
    EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound) << key;
    EXPECT_EQ(error.codingPath(), key);
  }
}

// A geometry holding a change in every part.
EditGeometry changedGeometry() {
  EditGeometry g;
  g.crop.value.settings.value.rotation = CropRotation(0.1);
  g.crop.value.settings.value.scaleAfterFit = 0.5;
  g.orientation.value.settings.value = CropOrientation::right;
  g.perspective.value.settings.value.lensShiftV = 8;
  g.isAutoCrop = false;
  return g;
}

TEST(EditGeometry, TransformFollowsTheOuterSwitches) {
  const EditGeometry stored = changedGeometry();
  const GeometryTransform all(stored.crop.value.settings.value, stored.perspective.value.settings.value, false,
                              CropOrientation::right);
  const CropSettings& defaultCrop = Crop::defaultSettings();
  const PerspectiveWarpSettings& identity = Perspective::defaultSettings();

  struct Case {
    const char* name;
    bool documentEnabled, geometryEnabled, cropEnabled, orientationEnabled, perspectiveEnabled;
    GeometryTransform expected;
  };
  // The document and geometry switches each drop the whole result to the default, while a
  // control's switch replaces only its own part. With crop off, for example, the stored lens shift
  // of 8, the right orientation and the false isAutoCrop all remain.
  const Case cases[] = {
      {"everything on", true, true, true, true, true, all},
      {"document off", false, true, true, true, true, GeometryTransform::defaultValue()},
      {"geometry off", true, false, true, true, true, GeometryTransform::defaultValue()},
      {"crop control off", true, true, false, true, true,
       GeometryTransform(defaultCrop, stored.perspective.value.settings.value, false, CropOrientation::right)},
      {"orientation control off", true, true, true, false, true,
       GeometryTransform(stored.crop.value.settings.value, stored.perspective.value.settings.value, false,
                         CropOrientation::up)},
      {"perspective control off", true, true, true, true, false,
       GeometryTransform(stored.crop.value.settings.value, identity, false, CropOrientation::right)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditGeometry g = stored;
    g.isEnabled = c.geometryEnabled;
    g.crop.isEnabled = c.cropEnabled;
    g.orientation.isEnabled = c.orientationEnabled;
    g.perspective.isEnabled = c.perspectiveEnabled;
    // The document's switch enters as the state of the parent, because a geometry holds only its
    // own isEnabled.
    const EffectiveValue<EditGeometry> effective(g, c.documentEnabled);
    EXPECT_EQ(geometryTransform(effective), c.expected);
    EXPECT_EQ(g.geometryTransform(), all) << "the stored values alone, whatever the switches";
  }

  // The inner `settings` switches play no part.
  EditGeometry inner = stored;
  // All three are off at once and the result still equals the fully enabled one, so only the outer
  // controls can drop a part.
  inner.crop.value.settings.isEnabled = false;
  inner.perspective.value.settings.isEnabled = false;
  inner.orientation.value.settings.isEnabled = false;
  EXPECT_EQ(geometryTransform(EffectiveValue<EditGeometry>(inner, true)), all);
}

}  // namespace
}  // namespace pelora
