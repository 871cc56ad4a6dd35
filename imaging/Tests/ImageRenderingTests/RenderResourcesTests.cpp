/*
 * Checks the chain that brings colour cube tables to rendering: a source becomes a request, the
 * request's id is the key in a ResourcePack, and getLut finds the table by that key. The sources
 * are zero-filled buffers told apart by their length alone. The tests cover a missing table, the
 * equality and hashing of ids, and which pipelines and switches lead to a request.
 */
#include <gtest/gtest.h>

#include "EditsModel/Edits.h"
#include "ImageRendering/RenderResources.h"

namespace pelora {
namespace {

// Equal counts give equal sources and different counts give different ones, so the count acts as
// the source's identity.
ColorCubeSource bytesSource(std::size_t count) { return ColorCubeSource::sourceData(Data(std::vector<std::uint8_t>(count))); }

TEST(ResourcePack, MissingTableNamesTheSource) {
  try {
    ResourcePack::empty().getLut(bytesSource(1024));
    // Reached only if getLut returns; without this line a lookup that stopped throwing would pass
    // unnoticed.
    ADD_FAILURE() << "found a table";
  } catch (const ResourcePack::MissingResourceError& error) {
    EXPECT_EQ(error.description, "getLut:(1024 bytes)");
  }
}

TEST(ResourcePack, FindsItsTableAndComparesByIdsOnly) {
  ResourcePack a;
  const ResourceRequestID id{bytesSource(8)};
  // The id goes into the set as well as the map: getLut finds the table through its source, while
  // equality looks at the ids.
  a.requestIds.insert(id);
  a.resources.emplace(id, Resource{LUTInput{Data(std::string_view("abc")), 2}});
  EXPECT_EQ(a.getLut(bytesSource(8)).cubeDimension, 2);
  ResourcePack b = a;
  // The table now differs, 33 against 2, yet the packs stay equal. Comparing packs therefore does
  // not reveal that a table was replaced under the same id.
  b.resources.at(id).lutInput.cubeDimension = 33;
  EXPECT_EQ(a, b);
  EXPECT_NE(a, ResourcePack::empty());
}

TEST(ResourceRequestID, DescribesItsSource) {
  EXPECT_EQ(ResourceRequestID{bytesSource(3)}.description(), "colorCube((3 bytes))");
  EXPECT_EQ(ResourceRequest{bytesSource(3)}.id(), ResourceRequestID{bytesSource(3)});
  EXPECT_NE(ResourceRequestID{bytesSource(3)}.hashValue(), ResourceRequestID{bytesSource(4)}.hashValue());
}

TEST(ResourceInstanceID, ComparesTheHeldValues) {
  EXPECT_EQ(ResourceInstanceID::defaultValue(), ResourceInstanceID("default"));
  EXPECT_EQ(ResourceInstanceID(42).hashValue(), ResourceInstanceID(42).hashValue());
  EXPECT_EQ(ResourceInstanceID(42), ResourceInstanceID(42));
  // The type of the held value counts: the number 42 and the text "42" are different ids.
  EXPECT_NE(ResourceInstanceID(42), ResourceInstanceID("42"));
  EXPECT_NE(ResourceInstanceID(42), ResourceInstanceID(43));
}

// One row of the request table. editsEnabled is the flag around the whole edits, while the next
// two are switches stored inside them; expected is the number of requests and also of ids.
struct PackRequestCase {
  const char* name;
  PipelineDescriptor descriptor;
  bool hasSource;
  bool editsEnabled;
  bool controlEnabled;
  bool formationsEnabled;
  std::size_t expected;
};

TEST(ResourcePackRequest, AsksForTheCubeOfAnOpenLUTPipelineOnly) {
  const PackRequestCase cases[] = {
      {"display domain", PipelineDescriptor::displayDomain(), true, true, true, true, 0},
      {"2499", PipelineDescriptor::libRAW2499(), true, true, true, true, 0},
      {"LUT", PipelineDescriptor::libRAWLUT(), true, true, true, true, 1},
      {"LUT, edits off", PipelineDescriptor::ciRAWLUT(), true, false, true, true, 0},
      {"LUT, switches off", PipelineDescriptor::ciRAWLUT(), true, true, false, false, 1},
      {"LUT, no source", PipelineDescriptor::libRAWLUT(), false, true, true, true, 0},
  };
  for (const auto& c : cases) {
    Edits edits;
    if (c.hasSource) edits.formations.usingLUT.colorCube.value.source = bytesSource(16);
    edits.formations.usingLUT.colorCube.isEnabled = c.controlEnabled;
    edits.formations.isEnabled = c.formationsEnabled;
    // Only the outer flag decides: with edits off no cube is requested, but with both inner
    // switches off the count is still 1. A pack must therefore hold the table even when the
    // control is disabled.
    const ResourcePackRequest request(c.descriptor, EffectiveValue<Edits>(edits, c.editsEnabled, true));
    EXPECT_EQ(request.requests.size(), c.expected) << c.name;
    EXPECT_EQ(request.requestIds.size(), c.expected) << c.name;
    EXPECT_EQ(request.description(), "ResourcePackRequest(" + std::to_string(c.expected) + ")") << c.name;
    if (c.expected) EXPECT_TRUE(request.requestIds.contains(ResourceRequestID{bytesSource(16)}));
  }
}

TEST(ResourcePackRequest, EqualRequestsHashEqually) {
  const ResourcePackRequest a({ResourceRequest{bytesSource(1)}});
  const ResourcePackRequest b({ResourceRequest{bytesSource(1)}});
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hashValue(), b.hashValue());
  EXPECT_NE(a, ResourcePackRequest());
}

}  // namespace
}  // namespace pelora
