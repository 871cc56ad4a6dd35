/*
 * Exercises a colour cube source in its three forms (a file URL, raw bytes, a parsed cube) through
 * description, JSON, equality and hashing, plus the content type for cube files. JSON ties the
 * forms together: a source is written as an object keyed by its case name with the payload under
 * _0, and decoding must lead back to an equal value. Malformed JSON must end in a DecodingError.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "ColorCubeSource/ColorCubeSource.h"
#include "UniformTypes/UTType.h"

namespace pelora {
namespace {

// Three bytes are too few for a cube of either dimension used here; the tests compare and encode
// the fields and need no usable cube. Base64 turns 01 02 03 into the AQID expected below.
ParsedColorCube cube(std::string title = "Film", std::int64_t dimension = 33) {
  return {std::move(title), Data(std::string_view("\x01\x02\x03", 3)), dimension};
}

TEST(ColorCubeSource, Descriptions) {
  EXPECT_EQ(ColorCubeSource::sourceURL(URL::fileURL("/tmp/a/Film.cube")).description(), "\"Film.cube\"");
  EXPECT_EQ(ColorCubeSource::sourceData(Data(std::vector<std::uint8_t>(2048))).description(), "(2048 bytes)");
  EXPECT_EQ(ColorCubeSource::parsed(cube("Say \"hi\"", 17)).description(), R"("Say \"hi\"" (17))");
  EXPECT_EQ(cube().description(), ColorCubeSource::parsed(cube()).description());
}

TEST(ColorCubeSource, JSONForms) {
  EXPECT_EQ(encodeJSON(cube()), R"({"title":"Film","cubeData":"AQID","cubeDimension":33})");
  EXPECT_EQ(decodeJSON<ParsedColorCube>(encodeJSON(cube())), cube());
  EXPECT_EQ(encodeJSON(ColorCubeSource::sourceData(Data(std::string_view("ab")))), R"({"sourceData":{"_0":"YWI="}})");
  EXPECT_EQ(encodeJSON(ColorCubeSource::sourceURL(URL::fileURL("/tmp/a/Film.cube"))),
            R"({"sourceURL":{"_0":"file:///tmp/a/Film.cube"}})");
  for (const auto& source : {ColorCubeSource::parsed(cube()), ColorCubeSource::sourceData(Data(std::string_view("x"))),
                             ColorCubeSource::sourceURL(URL::fileURL("/tmp/Film.cube"))})
    EXPECT_EQ(decodeJSON<ColorCubeSource>(encodeJSON(source)), source);

  // Unknown keys don't count towards the one expected key, so "other" is skipped, while two known
  // case names, or none, are rejected below.
  EXPECT_EQ(decodeJSON<ColorCubeSource>(R"({"sourceURL":{"_0":"file:///tmp/x.cube"},"other":{}})").currentCase(),
            ColorCubeSource::Case::sourceURL);
  for (const char* bad : {R"({"parsed":{"_0":{"title":"","cubeData":"","cubeDimension":2}},"sourceURL":{"_0":"file:///x"}})",
                          R"({})"}) {
    try {
      decodeJSON<ColorCubeSource>(bad);
      // Without this, a decode that succeeds would pass the test unnoticed.
      ADD_FAILURE() << bad;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
    }
  }
  EXPECT_THROW(decodeJSON<ColorCubeSource>(R"({"sourceData":{}})"), DecodingError);
  EXPECT_THROW(decodeJSON<ColorCubeSource>(R"({"sourceData":{"_0":"not base64!"}})"), DecodingError);
  EXPECT_THROW(decodeJSON<ParsedColorCube>(R"({"title":"","cubeData":""})"), DecodingError);
}

TEST(ColorCubeSource, Equality) {
  EXPECT_NE(ColorCubeSource::parsed(cube("Film", 33)), ColorCubeSource::parsed(cube("Film", 17)));
  // Both sides hold the same bytes, so the case must take part in equality.
  EXPECT_NE(ColorCubeSource::parsed(cube()), ColorCubeSource::sourceData(cube().cubeData));
  EXPECT_EQ(hashValue(ColorCubeSource::parsed(cube())), hashValue(ColorCubeSource::parsed(cube())));
  EXPECT_NE(hashValue(ColorCubeSource::parsed(cube())), hashValue(ColorCubeSource::sourceData(cube().cubeData)));
}

TEST(ColorCubeSource, CubeContentType) {
  EXPECT_EQ(&cubeContentType(), &cubeContentType());
  EXPECT_TRUE(cubeContentType().conforms(UTType::data()));
  // The lookup ignores letter case.
  EXPECT_EQ(UTType::fromFilenameExtension("CUBE"), cubeContentType());
}

}  // namespace
}  // namespace pelora
