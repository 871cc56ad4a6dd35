/*
 * Checks the values that describe reads (requests, metadata and images) without decoding a photo:
 * the paths only supply names. Requests are compared by their cache keys and descriptions,
 * metadata by its sizes and defaults, and encoded values by their exact JSON. The last two tests
 * call the test and preview clients, whose answers here are errors with fixed texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Coding/Coding.h"
#include "Coding/CodingErrors.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "NativeDomainClient/NativeDomainClient.h"
#include "NativeDomainModel/DataRequests.h"
#include "NativeDomainModel/NativeDomainImage.h"

namespace pelora {
namespace {

// The second argument "V" is what file keys begin with; the path does not appear in them and
// supplies the name in descriptions instead.
const ImageSource kFile = ImageSource::fromFileURL(URL::fileURL("/photos/IMG_1.dng", false), "V");
// Keys for an asset join its identifier and type with an underscore, as in
// A1/L0_com.adobe.raw-image.
const ImageSource kAsset = ImageSource::photosAsset({{"A1/L0"}, UTType("com.adobe.raw-image")});

TEST(NativeDomainModelTests, RequestKeysAndDescriptions) {
  const CIRAWDataRequest full{kFile, {}, 1.0f};
  const auto key = full.fileCacheKey();
  // Two characters for "V:", 64 for the key of the values, one for the colon and seven for
  // "1.00000", 74 in all. The assertion is fatal, so a key of the wrong length ends the test.
  ASSERT_EQ(key.size(), 2 + 64 + 1 + 7);
  EXPECT_TRUE(key.starts_with("V:"));
  EXPECT_TRUE(key.ends_with(":1.00000"));
  EXPECT_TRUE(CIRAWDataRequest({kFile, {}, 0.5f}).fileCacheKey().ends_with(":0.50000"));
  EXPECT_EQ(full.description(), "\"IMG_1.dng\" @ 100.00%");

  // LibRAW keys write the size as 1.0 or 0.5, while system RAW keys write the scale with five
  // decimals. The two forms are not interchangeable.
  EXPECT_EQ((LibRAWDataRequest{kFile, {}, false}).fileCacheKey(), "V::1.0");
  EXPECT_EQ((LibRAWDataRequest{kAsset, {}, true}).fileCacheKey(), "A1/L0_com.adobe.raw-image::0.5");
  EXPECT_EQ((LibRAWDataRequest{kFile, {}, true}).description(), "\"IMG_1.dng\" @ 50%");
  EXPECT_EQ((CIImageDataRequest{kFile}).fileCacheKey(), "V");
  EXPECT_EQ(LibRAWToOpenDomainValues{}.fileCacheKey(), "");
}

// The key names proxy files on disk: its JSON text is a stored format.
TEST(NativeDomainModelTests, SystemRAWValuesKeyIsStable) {
  // Sorted keys fix the order of the fields, and whole numbers keep their ".0". A change to either
  // alters the text, and with it the names under which existing proxies are found.
  EXPECT_EQ(encodeJSON(CIRAWToOpenDomainValues::CodableValue{false, 0, 0, 0}, JSONWriteOptions{.sortedKeys = true}),
            R"({"colorNoiseReductionAmount":0.0,"isLensCorrectionEnabled":false,)"
            R"("luminanceNoiseReductionAmount":0.0,"moireReductionAmount":0.0})");
  // Compared with a literal, not with a value computed here, so a change in encoding cannot pass
  // by altering both sides together.
  EXPECT_EQ(CIRAWToOpenDomainValues().fileCacheKey(), "415caf412d3f2e7002e2e1870f2b3421daa87783d1895d0754e525278d23a590");
  const CIRAWToOpenDomainValues moire(false, 0, 0, 0.5);
  // Changing a single amount has to change both equality and key; otherwise two different
  // renderings would share one proxy file.
  EXPECT_NE(moire, CIRAWToOpenDomainValues());
  EXPECT_NE(moire.fileCacheKey(), CIRAWToOpenDomainValues().fileCacheKey());
  // JSON has no number for NaN, so asking for the key throws, and the request that contains these
  // values passes the error on.
  const CIRAWToOpenDomainValues nan(false, std::numeric_limits<double>::quiet_NaN(), 0, 0);
  EXPECT_THROW(nan.fileCacheKey(), EncodingError);
  EXPECT_THROW((CIRAWDataRequest{kFile, nan, 1}).fileCacheKey(), EncodingError);
}

TEST(NativeDomainModelTests, RequestsCompareByCase) {
  // Both requests name the same file, so what separates them is the kind of request.
  const NativeDomainDataRequest image{CIImageDataRequest{kFile}};
  const NativeDomainDataRequest raw{CIRAWDataRequest{kFile, {}, 1}};
  EXPECT_NE(image, raw);
  EXPECT_EQ(raw, (NativeDomainDataRequest{CIRAWDataRequest{kFile, {}, 1}}));
  EXPECT_NE((LibRAWDataRequest{kFile, {}, true}), (LibRAWDataRequest{kFile, {}, false}));
}

TEST(NativeDomainModelTests, LibRAWOrientationAndOrientedSize) {
  struct Case {
    RAWOrientation raw;
    std::uint32_t orientation;
    std::int64_t width, height;
  };
  // Quarter turns swap the sides, so 300 by 200 becomes 200 by 300, while the half turn keeps
  // them.
  for (const auto& c : {Case{RAWOrientation::up, 1, 300, 200}, Case{RAWOrientation::rotate180, 3, 300, 200},
                        Case{RAWOrientation::rotate90clockwise, 6, 200, 300},
                        Case{RAWOrientation::rotate90counterClockwise, 8, 200, 300}}) {
    UnpackedImageInfo info;
    // The origin at (4, 4) must not enter the size: the expected width is 300, not 304.
    info.rawVisibleFrame = Rect{4, 4, 300, 200};
    info.rawOrientation = c.raw;
    info.dngBaselineExposure = 0.5f;
    const LibRAWMetadata metadata(info);
    EXPECT_EQ(metadata.orientation, c.orientation);
    EXPECT_EQ(metadata.orientedNativeWidth, c.width);
    EXPECT_EQ(metadata.orientedNativeHeight, c.height);
    // The baseline exposure seeds both the original values and the edits. Exact comparison works
    // because 0.5 has an exact form in float and in double.
    EXPECT_EQ(metadata.adjustments().original.values.exposure, 0.5);
    EXPECT_EQ(metadata.adjustments().edits.exposure, 0.5);
    EXPECT_FALSE(metadata.libRawDefaultValues.values.altNativeToSRGBMatrix);
  }
  UnpackedImageInfo superCCD;
  superCCD.rawVisibleFrame = Rect{0, 0, 100, 100};
  // The pattern's final size takes precedence over the visible frame, so this 100 by 100 frame is
  // reported as 4000 by 3000.
  superCCD.rawPattern = RAWPattern{SuperCCDPattern{.finalWidth = 4000, .finalHeight = 3000}};
  EXPECT_EQ(LibRAWMetadata(superCCD).orientedNativeWidth, 4000);
  EXPECT_EQ(LibRAWMetadata(superCCD).orientedNativeHeight, 3000);

  auto withAlternative = LibRAWValues::fromImageInfo(superCCD);
  // A matrix that is present differs from an absent one, even when it is the identity.
  withAlternative.altNativeToSRGBMatrix = Float4x3::identity();
  EXPECT_NE(withAlternative, LibRAWValues::fromImageInfo(superCCD));
}

// Provides just the orientation and native size that CIRAWMetadata::make needs here, so sizes can
// be tested without opening a RAW file.
struct FakeFilter {
  int orientation() const { return o; }
  std::pair<double, double> nativeSize() const { return {6000, 4000}; }
  int o = 1;
};

TEST(NativeDomainModelTests, SystemRAWMetadataSizes) {
  EXPECT_EQ(CIRAWMetadata::make(FakeFilter{6}, {}).orientedNativeWidth, 4000);
  EXPECT_EQ(CIRAWMetadata::make(FakeFilter{6}, {}).orientedNativeHeight, 6000);
  EXPECT_EQ(CIRAWMetadata::make(FakeFilter{3}, {}).orientedNativeWidth, 6000);
  // Fractional sizes are cut, not rounded: 5.99 becomes 5.
  EXPECT_EQ(CIRAWMetadata(CIRAWFeatures{}, {}, 1, {10.9, 5.99}).orientedNativeHeight, 5);
}

TEST(NativeDomainModelTests, ImagesAndDisplayMetadata) {
  const auto image = Image::constant({0.5f, 0.5f, 0.5f, 1})->croppedTo(Rect{0, 0, 40, 30});
  const ManagedImage managed(image);
  // The domain is part of equality, so one managed image wrapped in two domains gives two
  // different values.
  EXPECT_NE(NativeDomainImage::displayDomain(managed), NativeDomainImage::openDomain(managed));
  // Choosing the domain through the pipeline input type has to give the same value as the named
  // factory.
  EXPECT_EQ(NativeDomainImage(image, PipelineInputType::usingCIRAW()), NativeDomainImage::openDomain(managed));
  EXPECT_EQ(NativeDomainImage(image, PipelineInputType::displayDomainInput()).domain(),
            NativeDomainImage::Domain::displayDomain);

  const CIImageMetadata metadata(image);
  const auto json = encodeJSON(metadata);
  // The size is stored as an array of width and height, taken from the image's 40 by 30 extent.
  EXPECT_EQ(json, R"({"orientedNativeSize":[40.0,30.0]})");
  EXPECT_EQ(decodeJSON<CIImageMetadata>(json), metadata);
}

TEST(NativeDomainModelTests, TestValueReportsEachOperation) {
  const auto client = NativeDomainClient::testValue();
  const auto file = ImageSourceFile::fromFileURL(URL::fileURL("/photos/a.jpg", false), "v");
  // Each operation has to do two things when called: throw, and report exactly one issue that
  // carries its own name. The expectation is created before the call so that it is in place when
  // the report arrives.
  const auto expect = [](const char* name, auto&& call) {
    ExpectedIssues issue(std::string("Unimplemented: 'NativeDomainClient.") + name + "'");
    EXPECT_THROW(call(), UnimplementedError) << name;
    EXPECT_EQ(issue.matched(), 1) << name;
  };
  expect("openCIImageData", [&] { client.openCIImageData({kFile}); });
  expect("openCIImageMeta", [&] { client.openCIImageMeta(file); });
  expect("openCIRAWData", [&] { client.openCIRAWData({kFile, {}, 1}); });
  expect("openCIRAWMeta", [&] { client.openCIRAWMeta(file); });
  expect("openLibRAWData", [&] { client.openLibRAWData({kFile, {}, false}); });
  expect("openLibRAWMeta", [&] { client.openLibRAWMeta(file); });
  expect("readLibRAWBasicInfo", [&] { client.readLibRAWBasicInfo(file); });
}

TEST(NativeDomainModelTests, PreviewValueReadsLocalFilesOnly) {
  const auto client = NativeDomainClient::previewValue();
  const auto file = ImageSourceFile::fromFileURL(URL::fileURL("/photos/a.dng", false), "v");
  // Turns an exception into its message, so that each refusal below can be compared in one line.
  const auto failure = [](auto&& call) -> std::string {
    try {
      call();
    } catch (const std::exception& error) {
      return error.what();
    }
    return "";
  };
  // The CIImage and CIRAW data calls refuse a Photos asset because of its source.
  EXPECT_EQ(failure([&] { client.openCIImageData({kAsset}); }),
            "openCIImageData Photos assets are not supported in preview");
  EXPECT_EQ(failure([&] { client.openCIRAWData({kAsset, {}, 1}); }),
            "openCIRAWData Photos assets are not supported in preview");
  // The LibRAW calls are refused outright, here even for a local file.
  EXPECT_EQ(failure([&] { client.openLibRAWData({kFile, {}, false}); }), "openLibRAWData is not supported in preview");
  EXPECT_EQ(failure([&] { client.openLibRAWMeta(file); }), "openLibRAWMeta is not supported in preview");
  EXPECT_EQ(failure([&] { client.readLibRAWBasicInfo(file); }), "readLibRAWBasicInfo is not supported in preview");
}

}  // namespace
}  // namespace pelora
