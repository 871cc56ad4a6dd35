/*
 * Checks the JSON form of ExtractedMetadata in both directions. Encoding puts the record under
 * "imageMetadata"; decoding accepts that form and also an older flat one, from which four fields
 * are taken over. The two differ in how they store times and sizes, so most cases follow a flat
 * value to its converted result, to nothing, or to a DecodingError.
 */
#include <gtest/gtest.h>

#include "ProjectModel/Browsing/ExtractedMetadata.h"

namespace pelora {
namespace {

TEST(ExtractedMetadata, CurrentFormWrapsTheRecord) {
  ExtractedMetadata metadata{ImageMetadata{.cameraMake = "Fujifilm", .rating = 4}};
  EXPECT_EQ(encodeJSON(metadata), R"({"imageMetadata":{"cameraMake":"Fujifilm","rating":4}})");
  EXPECT_EQ(decodeJSON<ExtractedMetadata>(encodeJSON(metadata)), metadata);
  // With neither form's keys present, decoding gives an empty record instead of failing.
  EXPECT_EQ(decodeJSON<ExtractedMetadata>("{}"), ExtractedMetadata{});
  // No fallback to the older form once "imageMetadata" is there.
  for (auto text : {R"({"imageMetadata":null,"rating":3})", R"({"imageMetadata":{"rating":"3"}})", "[]", "3"})
    EXPECT_THROW(decodeJSON<ExtractedMetadata>(text), DecodingError) << text;
}

// The camera make is dropped because it is not among the four fields. The time loses its fraction,
// so .250 is written back as .000, and the size changes from an array to an object with named
// sides.
TEST(ExtractedMetadata, OlderFlatFormKeepsFourFields) {
  auto older = decodeJSON<ExtractedMetadata>(
      R"({"orientedPixelSize":[6000,4000],"rating":3,"originalFileName":"IMG_0001.CR3",)"
      R"("originalDateTime":"2021-07-04 18:30:15.250","cameraMake":"ignored"})");
  EXPECT_EQ(older.imageMetadata, (ImageMetadata{.captureDateTime = CaptureDateTime{2021, 7, 4, 18, 30, 15},
                                                .originalFileName = "IMG_0001.CR3",
                                                .orientedPixelSize = PixelSize(6000, 4000),
                                                .rating = 3}));
  EXPECT_EQ(encodeJSON(older),
            R"({"imageMetadata":{"captureDateTime":"2021-07-04 18:30:15.000","originalFileName":"IMG_0001.CR3",)"
            R"("orientedPixelSize":{"width":6000,"height":4000},"rating":3}})");
}

TEST(ExtractedMetadata, OlderCaptureTimesAndSizes) {
  struct Case {
    std::string json;
    std::optional<CaptureDateTime> capture;
    std::optional<PixelSize> size;
  } cases[] = {
      {R"({"originalDateTime":0})", CaptureDateTime{1970, 1, 1, 0, 0, 0}, std::nullopt},
      {R"({"originalDateTime":1500})", CaptureDateTime{1970, 1, 1, 0, 0, 1}, std::nullopt},
      {R"({"originalDateTime":-1000})", CaptureDateTime{1969, 12, 31, 23, 59, 59}, std::nullopt},
      {R"({"originalDateTime":1710000000000})", CaptureDateTime{2024, 3, 9, 16, 0, 0}, std::nullopt},
      {R"({"originalDateTime":"2021-07-04T18:30:15Z"})", std::nullopt, std::nullopt},
      {R"({"originalDateTime":"2021-07-04 18:30:15"})", std::nullopt, std::nullopt},
      {R"({"originalDateTime":true})", std::nullopt, std::nullopt},
      {R"({"originalDateTime":1.5})", std::nullopt, std::nullopt},
      {R"({"orientedPixelSize":[0.5,4000]})", std::nullopt, std::nullopt},
      {R"({"orientedPixelSize":[6000.9,4000.2]})", std::nullopt, PixelSize(6000, 4000)},
      {R"({"orientedPixelSize":[1e300,4000]})", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto metadata = decodeJSON<ExtractedMetadata>(c.json).imageMetadata;
    EXPECT_EQ(metadata.captureDateTime, c.capture) << c.json;
    EXPECT_EQ(metadata.orientedPixelSize, c.size) << c.json;
  }
  // A size with one side, or a rating or file name of the wrong type, fails the whole decode,
  // unlike an unusable time.
  for (auto text : {R"({"orientedPixelSize":[6000]})", R"({"rating":"3"})", R"({"originalFileName":7})"})
    EXPECT_THROW(decodeJSON<ExtractedMetadata>(text), DecodingError) << text;
}

}  // namespace
}  // namespace pelora
