/*
 * Checks the whole edit document: its default state, the choice of pipeline from input and
 * formation, equality and hashing, the required keys of its containers, and the geometry it yields
 * when switched off. Container checks share one template that starts from the default JSON and
 * removes one key at a time. The geometry checks go from the document through its geometry branch
 * to a transform, so the document's own switch takes part in the result.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "EditsModel/Edits.h"

namespace pelora {
namespace {

// Returns the caught error for inspection. If decoding succeeds, the test is marked as failed and
// a placeholder error is returned, so a dataCorrupted result alone does not prove that anything
// was thrown.
template <class T>
DecodingError editsDecodeFailure(std::string_view text) {
  try {
    decodeJSON<T>(text);
  } catch (const DecodingError& error) {
    return error;
  }
  ADD_FAILURE() << "decoded " << text;
  return DecodingError(DecodingError::Kind::dataCorrupted, "", "");
}

// Every key of a container's default JSON is required.
template <class T>
void expectEveryKeyRequired(std::initializer_list<const char*> keys) {
  const std::string json = encodeJSON(T::defaultValue());
  // The untouched JSON must decode first; otherwise a later failure could not be put down to the
  // erased key.
  EXPECT_EQ(decodeJSON<T>(json), T::defaultValue());
  for (const char* key : keys) {
    auto object = Json::parse(json);
    // Guards against a misspelled key in the list, for which erase would do nothing. ASSERT_TRUE
    // returns from this helper only, so the calling test goes on with its next container.
    ASSERT_TRUE(object.contains(key)) << key;
    object.erase(key);
    const auto error = editsDecodeFailure<T>(object.dump());
    EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound) << key;
    EXPECT_EQ(error.codingPath(), key);
  }
}

TEST(Edits, DefaultDocument) {
  const Edits& d = Edits::defaultValue();
  EXPECT_EQ(Edits{}, d);
  EXPECT_EQ(&Edits::defaultValue(), &d);
  // These optionals start out absent, and without an input type there is no pipeline descriptor
  // either.
  EXPECT_FALSE(d.inputType);
  EXPECT_FALSE(d.formationType);
  EXPECT_FALSE(d.pipelineDescriptor());
  EXPECT_FALSE(d.lensCorrectionType);
  EXPECT_TRUE(d.isEnabled);
  EXPECT_TRUE(d.baseGrade.isEnabled);
  EXPECT_EQ(d.baseGrade.value, BaseGrade::defaultValue());
  EXPECT_TRUE(d.formations.isEnabled && d.geometry.isEnabled && d.inputs.isEnabled && d.intermediates.isEnabled &&
              d.lensCorrections.isEnabled);
  EXPECT_TRUE(d.geometry.isAutoCrop);
  EXPECT_TRUE(d.geometry.crop.isEnabled && d.geometry.orientation.isEnabled && d.geometry.perspective.isEnabled);
  EXPECT_TRUE(d.inputs.denoise.isEnabled);
  for (const IntermediateGraph* g :
       {&d.intermediates.lookGraph, &d.intermediates.preLookGraph, &d.intermediates.postLookGraph}) {
    EXPECT_TRUE(g->nodes.empty());
    EXPECT_TRUE(g->isEnabled);
  }
  EXPECT_FALSE(d.lensCorrections.isModified());
  // Follows the same route as rendering a document's geometry: wrap the document, branch to its
  // geometry, then derive the transform.
  EXPECT_EQ(geometryTransform(EffectiveValue<Edits>(d).branch(&Edits::geometry)), GeometryTransform::defaultValue());
}

TEST(Edits, PipelineDescriptors) {
  struct Case {
    std::optional<PipelineInputType> input;
    std::optional<PipelineFormationType> formation;
    std::optional<PipelineDescriptor> expected;
  };
  // The input decides first. Without one, even a LUT formation gives no descriptor. With LibRAW,
  // an absent formation gives the same descriptor as the explicit nothing(), and a display domain
  // input paired with a LUT gives displayDomain.
  const Case cases[] = {
      {std::nullopt, PipelineFormationType::usingLUT(), std::nullopt},
      {PipelineInputType::usingLibRAW(), std::nullopt, PipelineDescriptor::libRAW2499()},
      {PipelineInputType::usingLibRAW(), PipelineFormationType::nothing(), PipelineDescriptor::libRAW2499()},
      {PipelineInputType::usingCIRAW(), PipelineFormationType::usingLUT(), PipelineDescriptor::ciRAWLUT()},
      {PipelineInputType::displayDomainInput(), PipelineFormationType::usingLUT(),
       PipelineDescriptor::displayDomain()},
  };
  for (const auto& c : cases) {
    Edits e;
    e.inputType = c.input;
    e.formationType = c.formation;
    EXPECT_EQ(e.pipelineDescriptor(), c.expected);
  }
}

TEST(Edits, EqualityAndHashingCoverEveryField) {
  using Change = void (*)(Edits&);
  // Each entry alters one field, some of them nested, so a field left out of the comparison or the
  // hash shows up as its own failing entry. A new field in Edits needs an entry here.
  const Change changes[] = {
      [](Edits& e) { e.inputType = PipelineInputType::usingCIRAW(); },
      [](Edits& e) { e.formationType = PipelineFormationType::using2499(); },
      [](Edits& e) { e.baseGrade.isEnabled = false; },
      [](Edits& e) { e.formations.isEnabled = false; },
      [](Edits& e) { e.geometry.isAutoCrop = false; },
      [](Edits& e) { e.inputs.denoise.isEnabled = false; },
      [](Edits& e) { e.intermediates.postLookGraph.isEnabled = false; },
      [](Edits& e) { e.lensCorrectionType = LensCorrectionType::embedded(); },
      [](Edits& e) { e.lensCorrections.isEnabled = false; },
      [](Edits& e) { e.isEnabled = false; },
  };
  const std::size_t defaultHash = hashValue(Edits::defaultValue());
  for (Change change : changes) {
    Edits e;
    change(e);
    EXPECT_NE(e, Edits::defaultValue());
    EXPECT_NE(hashValue(e), defaultHash);
  }
  // A present optional differs from an absent one even when its value is
  // the first case.
  Edits dng;
  // A hash that fed in only the contained value could confuse this with the empty optional, so
  // presence must be hashed too.
  dng.lensCorrectionType = LensCorrectionType::dng();
  EXPECT_NE(hashValue(dng), defaultHash);
}

TEST(Edits, ContainersRequireEveryKey) {
  expectEveryKeyRequired<EditInputs>(
      {"displayDomain", "openDomainFromCIRAW", "openDomainFromLibRAW", "denoise", "isEnabled"});
  expectEveryKeyRequired<EditFormations>({"using2499", "usingLUT", "isEnabled"});
  expectEveryKeyRequired<EditIntermediates>({"lookGraph", "preLookGraph", "postLookGraph", "isEnabled"});
  expectEveryKeyRequired<EditGeometry>({"crop", "orientation", "perspective", "isAutoCrop", "isEnabled"});

  EditIntermediates changed;
  // Two switches at different depths are turned off, so the round trip cannot succeed by falling
  // back to defaults.
  changed.preLookGraph.isEnabled = false;
  changed.isEnabled = false;
  EXPECT_EQ(decodeJSON<EditIntermediates>(encodeJSON(changed)), changed);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix
  // and pins using2499 as the first key.
  EXPECT_EQ(encodeJSON(EditFormations::defaultValue()).rfind(R"({"using2499":)", 0), 0u);
}

TEST(Edits, SwitchedOffDocumentRendersTheDefaultGeometry) {
  Edits e;
  e.geometry.crop.value.settings.value.rotation = CropRotation(0.2);
  e.geometry.perspective.value.settings.value.lensShiftH = 12;
  e.geometry.orientation.value.settings.value = CropOrientation::right;
  e.geometry.isAutoCrop = false;

  // Kept from before the switch is touched, to compare with both the enabled result and the stored
  // values at the end.
  const GeometryTransform stored = e.geometry.geometryTransform();
  EXPECT_EQ(geometryTransform(EffectiveValue<Edits>(e).branch(&Edits::geometry)), stored);

  // Only the document's switch changes. The geometry and its controls stay enabled, so the default
  // transform below can come only from the parent's state being passed down the branch.
  e.isEnabled = false;
  const GeometryTransform off = geometryTransform(EffectiveValue<Edits>(e).branch(&Edits::geometry));
  // The parts are checked one by one before the whole, so a failure shows which stored value
  // leaked through: the 0.2 rotation, the lens shift of 12, the right orientation or the false
  // isAutoCrop.
  EXPECT_EQ(off.crop.crop, CropSettings::defaultValue());
  EXPECT_TRUE(off.crop.perspective.isIdentity());
  EXPECT_EQ(off.orientation, CropOrientation::up);
  EXPECT_TRUE(off.crop.isAutoCrop);
  EXPECT_EQ(off, GeometryTransform::defaultValue());
  EXPECT_EQ(e.geometry.geometryTransform(), stored) << "the stored values stay";
}

}  // namespace
}  // namespace pelora
