/*
 * Checks the JSON form of ImageMetadata: which keys are written, how a record is read back, how
 * documents with an older capture date are converted, and which input is refused. A record with
 * all its keys filled serves as the sample for the round trip and for equality.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageMetadata/ImageMetadata.h"

namespace pelora {
namespace {

// Has to set every field that has a coding key, since an unset one is not written and the key
// comparison below would then fail. A false flash counts as set.
ImageMetadata everyField() {
  return ImageMetadata{
      .aperture = 2.8,
      .artist = "A. Photographer",
      .cameraMake = "Canon",
      .cameraModel = "EOS R5",
      .copyright = "(c) 2024",
      .captureDateTime = CaptureDateTime{2024, 3, 9, 7, 5, 3},
      .captureOffsetSeconds = 3600,
      .exposureBias = -0.7,
      .exposureProgram = ImageMetadata::ExposureProgram::aperturePriority,
      .flash = false,
      .focalLength = 50,
      .focalLength35mm = 50,
      .gps = GPS{48.1, 11.5, 520},
      .iso = 400,
      .lensMake = "Canon",
      .lensModel = "RF50mm F1.8 STM",
      .meteringMode = ImageMetadata::MeteringMode::pattern,
      .originalFileName = "IMG_0001.CR3",
      .orientation = ImageOrientation::right,
      .orientedPixelSize = PixelSize(5464, 8192),
      .pixelSize = PixelSize(8192, 5464),
      .rating = 3,
      .imageType = ImageType::cr3(),
      .shutterSpeed = 0.004,
      .whiteBalanceMode = WhiteBalanceMode::automatic,
  };
}

TEST(ImageMetadataRecord, EmptyObjectIsTheEmptyRecord) {
  EXPECT_EQ(decodeJSON<ImageMetadata>("{}"), ImageMetadata{});
  EXPECT_EQ(encodeJSON(ImageMetadata{}), "{}");
  // A null is read as absent and an unknown key is ignored; neither is an error.
  EXPECT_EQ(decodeJSON<ImageMetadata>(R"({"aperture":null,"unknownKey":1})"), ImageMetadata{});
}

TEST(ImageMetadataRecord, WritesEveryKeyInKeyOrderAndReadsItBack) {
  auto record = everyField();
  auto text = encodeJSON(record);
  std::vector<std::string> keys;
  // Reads the keys back from the text through a decoder, so their order in the output is checked
  // as well as their presence.
  readJSON(text, {}, [&](const Decoder& d) {
    for (auto key : d.keys()) keys.emplace_back(key);
  });
  EXPECT_EQ(keys, std::vector<std::string>(ImageMetadata::codingKeys.begin(), ImageMetadata::codingKeys.end()));
  EXPECT_EQ(decodeJSON<ImageMetadata>(text), record);
  EXPECT_NE(text.find(R"("captureDateTime":"2024-03-09 07:05:03.000")"), std::string::npos);
  EXPECT_NE(text.find(R"("orientation":"right")"), std::string::npos);
  EXPECT_NE(text.find(R"("imageType":"com.canon.cr3-raw-image")"), std::string::npos);
  // The comma is part of the match, so 400.0 would not pass.
  EXPECT_NE(text.find(R"("iso":400,)"), std::string::npos);
  // A missing altitude is left out, not written as null.
  EXPECT_EQ(encodeJSON((ImageMetadata{.gps = GPS{48.1, 11.5, std::nullopt}})),
            R"({"gps":{"latitude":48.1,"longitude":11.5}})");
}

TEST(ImageMetadataRecord, OlderDocumentsConvertTheirCaptureInstant) {
  // `captureOffsetSeconds` counts only beside a `captureDateTime` that is not null. With the older
  // key, or with no capture time at all, the offset is dropped even if the document has one.
  struct Case {
    const char* name;
    std::string json;
    std::optional<CaptureDateTime> capture;
    std::optional<std::int64_t> offset;
  } cases[] = {
      {"current form wins", R"({"captureDateTime":"2024-03-09 07:05:03.000","captureOffsetSeconds":7200,)"
                            R"("dateTimeOriginal":"2020-01-01 00:00:00.000"})",
       CaptureDateTime{2024, 3, 9, 7, 5, 3}, 7200},
      {"null capture time takes the older path",
       R"({"captureDateTime":null,"dateTimeOriginal":"2024-03-09 06:05:03.000"})", CaptureDateTime{2024, 3, 9, 6, 5, 3},
       std::nullopt},
      {"older offset is never read",
       R"({"dateTimeOriginal":"2024-03-09 06:05:03.000","captureOffsetSeconds":3600})",
       CaptureDateTime{2024, 3, 9, 6, 5, 3}, std::nullopt},
      {"offset without any capture time", R"({"captureOffsetSeconds":3600})", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto record = decodeJSON<ImageMetadata>(c.json);
    EXPECT_EQ(record.captureDateTime, c.capture) << c.name;
    EXPECT_EQ(record.captureOffsetSeconds, c.offset) << c.name;
  }
  auto older = decodeJSON<ImageMetadata>(R"({"dateTimeOriginal":"2024-03-09 06:05:03.000","captureOffsetSeconds":3600})");
  // Writing the converted record gives the current key alone, without the older key or its offset.
  EXPECT_EQ(encodeJSON(older), R"({"captureDateTime":"2024-03-09 06:05:03.000"})");
  // The instant is read in the date form of the coder in use.
  auto seconds = decodeJSON<ImageMetadata>(R"({"dateTimeOriginal":731657103})",
                                           CodingOptions{.dates = DateCodingStrategy::secondsSinceReference});
  // The number counts seconds from the start of 2001 in UTC: 8468 days make 731635200, and the
  // remaining 21903 seconds are 06:05:03.
  EXPECT_EQ(seconds.captureDateTime, (CaptureDateTime{2024, 3, 9, 6, 5, 3}));
}

TEST(ImageMetadataRecord, ValuesOfTheWrongFormFailTheWholeDecode) {
  // One bad value throws rather than leaving its field empty. The inputs include a T between date
  // and time, a number in quotes, an unknown orientation, a width of zero, a fractional rating and
  // an array in place of the object.
  for (auto text : {R"({"captureDateTime":"2024-03-09T06:05:03"})", R"({"aperture":"2.8"})",
                    R"({"orientation":"sideways"})", R"({"pixelSize":{"width":0,"height":10}})",
                    R"({"rating":3.5})", R"({"dateTimeOriginal":"yesterday"})", R"([])"})
    EXPECT_THROW(decodeJSON<ImageMetadata>(text), DecodingError) << text;
}

TEST(ImageMetadataRecord, EqualityFieldByField) {
  EXPECT_EQ(everyField(), everyField());
  // NaN is not equal to itself, so a record that holds one differs even from an identical record.
  EXPECT_NE(ImageMetadata{.aperture = NAN}, ImageMetadata{.aperture = NAN});
  // An altitude of zero is a value and differs from none, as does a rating of zero below.
  EXPECT_NE((ImageMetadata{.gps = GPS{1, 2, std::nullopt}}), (ImageMetadata{.gps = GPS{1, 2, 0.0}}));
  EXPECT_NE(ImageMetadata{.rating = 0}, ImageMetadata{});
  auto renamed = everyField();
  renamed.cameraModel = "EOS R6";
  EXPECT_NE(renamed, everyField());
  // JSON has no way to write infinity, so encoding throws.
  EXPECT_THROW(encodeJSON(ImageMetadata{.exposureBias = INFINITY}), EncodingError);
}

}  // namespace
}  // namespace pelora
