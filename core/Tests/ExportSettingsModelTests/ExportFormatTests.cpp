/*
 * Tests the JSON form in which an export format is stored, in both directions, and the equality
 * those tests lean on. Encoding is compared as exact text, so key order and number format are part
 * of what is fixed. Decoding is more lenient: it fills in some options and ignores unknown keys,
 * but it throws DecodingError when a choice is missing, doubled or malformed.
 */
#include "ExportSettingsModel/ExportFormat.h"

#include <gtest/gtest.h>

#include "Coding/CodingErrors.h"
#include "ExportSettingsModel/ExportSettings.h"

namespace pelora {
namespace {

using F = ExportFormat;

TEST(ExportFormat, WritesFieldAndCaseNamesWithOptionsUnderTheFirstLabel) {
  // A choice is written as an object whose one key names the case. The options of a data format
  // sit one level deeper, under "_0", while those of a size stand directly under the case name. A
  // case without options still gets an empty object.
  EXPECT_EQ(encodeJSON(F::defaultValue()),
            R"({"colorSpace":"sRGB","dataFormat":{"jpg":{"_0":{"quality":1.0}}},"size":{"fullSize":{}}})");
  F png{.colorSpace = F::ColorSpace::displayP3,
        .dataFormat = F::PNGFormat{ExportPixelFormat::rgba16, PNGCompressionFilter::paeth},
        .size = F::LongEdge{2048}};
  EXPECT_EQ(encodeJSON(png),
            R"({"colorSpace":"displayP3","dataFormat":{"png":{"_0":{"pixelFormat":"rgba16","compressionFilter":"paeth"}}},)"
            R"("size":{"longEdge":{"pixels":2048}}})");
  // Between them these formats use the three kinds of size and four kinds of data format. The
  // round trip shows that the decoder accepts what the encoder writes, also where the exact text
  // is not spelled out.
  for (const F& format : {F::defaultValue(), png,
                          F{F::ColorSpace::proPhotoRGB, F::TIFFFormat{ExportPixelFormat::rgba8, TIFFCompressionMethod::lzw},
                            F::ShortEdge{1080}},
                          F{F::ColorSpace::itur2020, F::HEIF10Format{0.5}, F::FullSize{}}}) {
    EXPECT_EQ(decodeJSON<F>(encodeJSON(format)), format);
  }
}

TEST(ExportFormat, DecodesStoredFormsByItsRules) {
  // Builds the JSON from raw pieces, so a case can break one part and leave the others valid.
  // Strings must bring their own quotes, as the colour space does.
  auto format = [](const std::string& dataFormat, const std::string& size = R"({"fullSize":{}})",
                   const std::string& colorSpace = "\"sRGB\"") {
    return R"({"colorSpace":)" + colorSpace + R"(,"dataFormat":)" + dataFormat + R"(,"size":)" + size + "}";
  };
  // An absent compression filter falls back to adaptive, and in the next case a null compression
  // method falls back to lzw.
  EXPECT_EQ(decodeJSON<F>(format(R"({"png":{"_0":{"pixelFormat":"rgba8"}}})")).dataFormat,
            F::DataFormat(F::PNGFormat{ExportPixelFormat::rgba8, PNGCompressionFilter::adaptive}));
  EXPECT_EQ(decodeJSON<F>(format(R"({"tiff":{"_0":{"pixelFormat":"rgba16","compressionMethod":null}}})")).dataFormat,
            F::DataFormat(F::TIFFFormat{ExportPixelFormat::rgba16, TIFFCompressionMethod::lzw}));
  // The unknown key "other" does not count towards the one key a choice must have.
  EXPECT_EQ(decodeJSON<F>(format(R"({"jpg":{"_0":{"quality":1}}})", R"({"longEdge":{"pixels":10},"other":1})")).size,
            F::Size(F::LongEdge{10}));
  // What stands inside fullSize is ignored, as long as it is an object.
  EXPECT_EQ(decodeJSON<F>(format(R"({"jpg":{"_0":{"quality":1}}})", R"({"fullSize":{"pixels":3}})")).size,
            F::Size(F::FullSize{}));
  EXPECT_EQ(decodeJSON<F>(R"({"size":{"fullSize":{}},"extra":1,"dataFormat":{"heif":{"_0":{"quality":0.8}}},)"
                          R"("colorSpace":"adobeRGB"})"),
            (F{F::ColorSpace::adobeRGB, F::HEIFFormat{0.8}, F::FullSize{}}));

  const std::string jpg = R"({"jpg":{"_0":{"quality":1}}})";
  // Two cases at once, no case, true in place of an object, no "_0", no quality, a name in the
  // wrong letter case, a fraction of a pixel and no data format. Unlike the compression options,
  // quality has no fallback.
  for (const std::string& bad : {format(R"({"jpg":{"_0":{"quality":1}},"png":{"_0":{"pixelFormat":"rgba8"}}})"),
                                 format(jpg, "{}"), format(jpg, R"({"fullSize":true})"),
                                 format(R"({"jpg":{}})"), format(R"({"jpg":{"_0":{}}})"),
                                 format(jpg, R"({"fullSize":{}})", "\"SRGB\""),
                                 format(jpg, R"({"longEdge":{"pixels":1.5}})"),
                                 std::string(R"({"colorSpace":"sRGB","size":{"fullSize":{}}})")}) {
    EXPECT_THROW(decodeJSON<F>(bad), DecodingError) << bad;
  }
  // The loop above has shown that this input throws; here the wording of the error is what counts.
  try {
    decodeJSON<F>(format(jpg, "{}"));
  } catch (const DecodingError& error) {
    EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos);
  }
}

TEST(ExportFormat, ComparesCaseAndEveryOption) {
  // The quality is 0.9 on both sides, so the kind of format alone must tell them apart.
  EXPECT_NE(F(F{.dataFormat = F::JPGFormat{0.9}}), F(F{.dataFormat = F::HEIFFormat{0.9}}));
  EXPECT_NE(F(F{.dataFormat = F::TIFFFormat{ExportPixelFormat::rgba8, TIFFCompressionMethod::zip}}),
            F(F{.dataFormat = F::TIFFFormat{ExportPixelFormat::rgba8, TIFFCompressionMethod::lzw}}));
  EXPECT_EQ(ExportPathTemplate::defaultValue().rawValue, "{preset}/{filename}.{ext}");
  EXPECT_EQ(encodeJSON(CollisionStrategy::autoSuffix), "\"autoSuffix\"");
}

}  // namespace
}  // namespace pelora
