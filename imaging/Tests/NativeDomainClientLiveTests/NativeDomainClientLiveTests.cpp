/*
 * Runs the live client on small files written to a temporary directory and checks the sizes,
 * colours, errors and log lines that result. Metadata calls take an opened file and data calls
 * take a request built from its source, so the two paths can be compared on one photo. Cache
 * behaviour is read from the log: a "read" line marks a decode, the suffix "task local cache:
 * true" a hit, and a "dropping" line the end of a cache. A LogCapture therefore has to exist
 * before the calls whose lines are counted. The orientation tests write four coloured quadrants
 * and compare what is shown with the expected layout.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ImageContext.h"
#include "LibRAW/LibRAW.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "NativeDomainClientLive/OpenDomainExtraction.h"
#include "NativeDomainClientLive/TaskLocalDecodeCache.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Tests that need files declare this first, so the directory object is destroyed last and outlives
// the clients, filters and tasks that use its paths.
struct Fixture {
  testing::TemporaryDirectory directory;
  // The scene is 0.25 in all three channels over 64 by 48 pixels. Size checks rely on this:
  // orientation 1 gives 64 by 48 and orientation 6 gives 48 by 64, while a neutral rendering gives
  // 0.25. The name is the file name the log lines quote, and using one name twice writes to the
  // same path.
  std::filesystem::path dng(const std::string& name, int orientation = 1, std::string make = "Pelora",
                            std::string model = "Synthetic Camera") const {
    testing::DNGDescription d;
    d.make = std::move(make);
    d.model = std::move(model);
    d.width = 64;
    d.height = 48;
    d.orientation = orientation;
    d.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.25; };
    const auto path = directory.path() / name;
    testing::writeDNG(path, d);
    return path;
  }
  // The content is text whatever extension the name carries, so "notes.jpg" looks like a photo by
  // name alone.
  std::filesystem::path text(const std::string& name) const {
    const auto path = directory.path() / name;
    // There is no explicit close: the stream's destructor flushes and closes the file as the
    // function returns, before a caller can open the path.
    std::ofstream out(path);
    for (int i = 0; i < 400; ++i) out << "Not an image, just a line of notes about a photo.\n";
    return path;
  }
};

// The result also carries its source, so one opened file serves metadata calls directly and data
// calls through file->source.
ImageSourceFileRef opened(const std::filesystem::path& path) {
  return ImageSourceFile::fromFileURL(URL::fileURL(path.string(), false));
}

[[maybe_unused]] void PrintTo(const LibRAWBasicInfo& info, std::ostream* os) {
  *os << "{" << info.isDNG << ", " << info.normalizedMake.value_or("<none>") << ", "
      << info.normalizedModel.value_or("<none>") << ", " << info.libRAWVersion << "}";
}

// Keeps one pair of log names only, so lines logged under other names cannot upset the counts and
// the checks on the last lines.
std::vector<std::string> clientLines(const LogCapture& capture) {
  return capture.messages("PhotoEditor", "NativeDomainClient");
}

// Renders the pixel at the centre of an image.
PixelF centre(const ImagePtr& image) {
  ImageContext context;
  const Rect e = image->extent();
  // Rounding down keeps the rectangle on a whole pixel when a side is odd: a width of 41 gives 20,
  // not 20.5. An extent of 48 by 64 at the origin gives the pixel at (24, 32).
  const Rect pixel{std::floor(e.x + e.width / 2), std::floor(e.y + e.height / 2), 1, 1};
  const Bitmap bitmap = context.createBitmap(image, pixel, PixelFormat::rgbaf);
  // The cast depends on the rgbaf format requested above, which stores four floats per pixel. The
  // values are copied into the result before the bitmap that owns them is destroyed.
  const auto* p = reinterpret_cast<const float*>(bitmap.data());
  return {p[0], p[1], p[2], p[3]};
}

// The readers fail in different ways. The display and system RAW calls throw, each with its own
// error type, while readLibRAWBasicInfo gives an empty optional that a caller has to test before
// using it.
TEST(NativeDomainClientLiveTests, FilesThatAreNoImage) {
  Fixture fixture;
  const auto client = liveNativeDomainClient();
  const auto text = fixture.text("notes.jpg");
  const auto source = imageSourceFromFileURL(URL::fileURL(text.string(), false));
  EXPECT_THROW(client.openCIImageMeta(opened(text)), CIImageFailedToInitializeUrlError);
  EXPECT_THROW(client.openCIRAWData({source, {}, 1}), CIRAWFilterFailedToInitializeUrlError);
  EXPECT_FALSE(client.readLibRAWBasicInfo(opened(text)));
  // The sentence the user reads carries the decoder's reason: what the file
  // is, for both.
  try {
    client.openCIImageData({source});
    // ADD_FAILURE records the problem without leaving the test, so the RAW reader below is still
    // checked when this one wrongly succeeds.
    ADD_FAILURE() << "decoded";
  } catch (const CIImageFailedToInitializeUrlError& error) {
    EXPECT_STREQ(error.what(), "The file could not be read as an image: the file holds text, not an image.");
  }
  try {
    client.openCIRAWMeta(opened(text));
    ADD_FAILURE() << "decoded";
  } catch (const CIRAWFilterFailedToInitializeUrlError& error) {
    EXPECT_STREQ(error.what(), "The file could not be read as an image: the file holds text, not an image.");
  }
}

// Orientation 6 is a quarter turn, so the stored 40 by 30 becomes 30 by 40. The metadata and the
// decoded image have to agree on that, and the turned image has to start at the origin again.
TEST(NativeDomainClientLiveTests, DisplayImagesAreReadUpright) {
  Fixture fixture;
  const auto path = fixture.directory.path() / "turned.jpg";
  testing::writeJPEG(path, {.width = 40, .height = 30, .orientation = 6});
  const auto client = liveNativeDomainClient();
  EXPECT_EQ(client.openCIImageMeta(opened(path)).orientedNativeSize, (CGSize{30, 40}));
  const auto image = client.openCIImageData({imageSourceFromFileURL(URL::fileURL(path.string(), false))});
  EXPECT_EQ(image.domain(), NativeDomainImage::Domain::displayDomain);
  EXPECT_EQ(image.ciImage()->extent(), (Rect{0, 0, 30, 40}));
}

// A BigTIFF, which exiv2 does not open, is read upright by its Orientation
// as a classic TIFF is.
TEST(NativeDomainClientLiveTests, TIFFsAndBigTIFFsAreReadUpright) {
  Fixture fixture;
  const auto client = liveNativeDomainClient();
  // Four different colours are needed because size alone cannot tell one quarter turn from the
  // other: orientations 6 and 8 both give 48 by 64, but put the colours in different corners.
  const std::array<std::array<std::uint8_t, 3>, 4> quadrants = {
      {{{220, 40, 40}}, {{40, 200, 40}}, {{40, 60, 220}}, {{230, 230, 230}}}};
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "BigTIFF" : "TIFF");
    testing::TIFFFixture tiff;
    tiff.width = 64;
    tiff.height = 48;
    // With 48 rows this makes three strips, so the reader also has to join strips in the right
    // order.
    tiff.rowsPerStrip = 16;
    tiff.bigTIFF = big;
    tiff.orientation = 6;
    tiff.samples = testing::quadrantSamples(64, 48, quadrants);
    const auto path = fixture.directory.path() / (big ? "big.tif" : "classic.tif");
    testing::writeTIFF(path, tiff);
    EXPECT_EQ(client.openCIImageMeta(opened(path)).orientedNativeSize, (CGSize{48, 64}));
    const auto image = client.openCIImageData({imageSourceFromFileURL(URL::fileURL(path.string(), false))});
    EXPECT_EQ(image.ciImage()->extent(), (Rect{0, 0, 48, 64}));
    const auto colours = testing::quadrantColours(image.ciImage());
    // The difference allowed is far below the distance between the quadrant colours. Each pair
    // differs by at least 180 in some channel, so 12 can absorb conversion error but cannot hide
    // two swapped quadrants.
    EXPECT_LE(testing::largestDifference(colours, testing::shownQuadrants(quadrants, 6)), 12)
        << ::testing::PrintToString(colours);
  }
}

// The TIFF layouts that libtiff's RGBA reader serves (palettes, grey of
// few bits, YCbCr as JPEG, CMYK) are read as their Orientation says, turned
// once.
TEST(NativeDomainClientLiveTests, TIFFsOfTheRGBAReaderAreReadTurnedOnce) {
  Fixture fixture;
  const auto client = liveNativeDomainClient();
  for (auto& tiff : testing::rgbaReaderQuadrantTIFFs()) {
    // These are the four rotations without a mirror. Orientation 3 keeps the size, and applying it
    // twice restores the stored layout, so a missing or doubled half turn shows up in the colour
    // check alone.
    for (const int orientation : {1, 3, 6, 8}) {
      SCOPED_TRACE(::testing::Message() << tiff.layout << ", orientation " << orientation);
      tiff.fixture.orientation = orientation;
      // Each pass overwrites the same path, so the file has to be written before it is opened. No
      // cache is bound here that could hand back the image of an earlier pass.
      const auto path = fixture.directory.path() / "turned.tif";
      testing::writeTIFF(path, tiff.fixture);
      // Orientations 5 to 8 swap the sides, so 6 and 8 give 48 by 64, while 1 and 3 keep 64 by 48.
      const CGSize upright = orientation >= 5 ? CGSize{48, 64} : CGSize{64, 48};
      EXPECT_EQ(client.openCIImageMeta(opened(path)).orientedNativeSize, upright);
      const auto image = client.openCIImageData({imageSourceFromFileURL(URL::fileURL(path.string(), false))});
      EXPECT_EQ(image.ciImage()->extent(), (Rect{0, 0, upright.width, upright.height}));
      const auto colours = testing::quadrantColours(image.ciImage());
      EXPECT_LE(testing::largestDifference(colours, testing::shownQuadrants(tiff.quadrants, orientation)), 12)
          << ::testing::PrintToString(colours);
    }
  }
}

// A HEIC turned by its container comes upright from libheif; its EXIF
// Orientation, which repeats the turn, is not applied again. One whose
// container does not turn it is turned by its EXIF Orientation.
TEST(NativeDomainClientLiveTests, HEIFImagesAreTurnedOnceByTheirContainerOrElseByTheirEXIF) {
  Fixture fixture;
  const auto client = liveNativeDomainClient();
  // The first two numbers are written into the file, and shown is the orientation the decoded
  // image must have as a result.
  struct Case {
    int container, exif, shown;
  };
  // The container wins unless it is 1, in which case EXIF decides. So {8, 6, 8} shows 8 although
  // EXIF says 6, {1, 6, 6} shows 6, and {1, 0, 1} stays as stored. Cases 2, 5 and 7 add mirrored
  // orientations.
  const Case cases[] = {
      {6, 6, 6}, {8, 8, 8}, {6, 0, 6}, {6, 1, 6}, {8, 6, 8}, {3, 3, 3},
      {5, 5, 5}, {1, 6, 6}, {1, 8, 8}, {1, 0, 1}, {2, 0, 2}, {7, 6, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "container " << c.container << ", EXIF " << c.exif);
    const testing::HEICFixture heic{.width = 64, .height = 48, .containerOrientation = c.container,
                                    .exifOrientation = c.exif};
    const auto path = fixture.directory.path() / "photo.heic";
    testing::writeHEIC(path, heic);
    const bool transposed = c.shown >= 5;
    const CGSize upright = transposed ? CGSize{48, 64} : CGSize{64, 48};
    EXPECT_EQ(client.openCIImageMeta(opened(path)).orientedNativeSize, upright);
    const auto image = client.openCIImageData({imageSourceFromFileURL(URL::fileURL(path.string(), false))});
    EXPECT_EQ(image.ciImage()->extent(), (Rect{0, 0, upright.width, upright.height}));
    const auto colours = testing::quadrantColours(image.ciImage());
    // The expected layout is built from shown, not from either stored value, so a turn applied by
    // both the container and EXIF fails here.
    EXPECT_LE(testing::largestDifference(colours, heic.shownQuadrants(c.shown)), 12)
        << ::testing::PrintToString(colours);
  }
}

TEST(NativeDomainClientLiveTests, BasicInfoOfDNGs) {
  Fixture fixture;
  const auto client = liveNativeDomainClient();
  // LibRaw normalises only the makes it knows; a DNG is reported without one.
  const auto unknown = client.readLibRAWBasicInfo(opened(fixture.dng("a.dng")));
  // A fatal assertion, because the lines below dereference the optional.
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->isDNG);
  EXPECT_EQ(unknown->normalizedMake.value_or("<none>"), "<none>");
  EXPECT_EQ(unknown->normalizedModel, "Synthetic Camera");
  EXPECT_EQ(unknown->libRAWVersion, LibRAW::version());
  const auto known = client.readLibRAWBasicInfo(opened(fixture.dng("b.dng", 1, "Canon", "EOS 5D Mark IV")));
  // The whole struct is compared, so the DNG flag and the library version count as well as the two
  // names.
  EXPECT_EQ(known, (LibRAWBasicInfo{true, "Canon", "EOS 5D Mark IV", LibRAW::version()}));
  // Without this check, the version comparisons above would also pass if the version were empty on
  // both sides.
  EXPECT_FALSE(LibRAW::version().empty());
}

// The metadata read fills the cache's ciRAW entry and the data read finds it there. The LibRAW
// read in the same scope gets an entry of its own, which is why two entries are dropped at the
// end.
TEST(NativeDomainClientLiveTests, OneCacheReadsTheFilterOnce) {
  Fixture fixture;
  const auto file = opened(fixture.dng("a.dng"));
  const auto client = liveNativeDomainClient();
  LogCapture capture;
  withAsyncTaskLocalCache([&] {
    client.openCIRAWMeta(file);
    client.openCIRAWData({file->source, {}, 1});
    client.openLibRAWMeta(file);
    return std::shared_ptr<void>();
  });
  // The lines are collected after the scope has ended, because the two drop lines are written only
  // when the cache is torn down.
  const auto lines = clientLines(capture);
  const auto count = [&](std::string_view prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
  };
  EXPECT_EQ(count("CIRAW read \"a.dng\" in "), 1);
  const auto meta = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("CIRAW meta"); });
  const auto data = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("CIRAW data"); });
  // Both searches have to succeed before the iterators are dereferenced, so these assertions stop
  // the test on a miss.
  ASSERT_NE(meta, lines.end());
  ASSERT_NE(data, lines.end());
  EXPECT_TRUE(meta->ends_with("(task local cache: false)")) << *meta;
  // The scale is logged as a percentage with two decimals, so the request's 1 appears as 100.00%.
  EXPECT_TRUE(data->starts_with("CIRAW data \"a.dng\" @ 100.00% in ")) << *data;
  EXPECT_TRUE(data->ends_with("(task local cache: true)")) << *data;
  // The size is unsigned, so with fewer than two lines the subtraction below would wrap and index
  // far out of range.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "🗑️ Task Local Cache dropping ciRAW \"a.dng\"");
  EXPECT_EQ(lines.back(), "🗑️ Task Local Cache dropping libRAW \"a.dng\"");
}

// A display image's metadata reads (its camera support's and its rendering
// metadata's) and its data read decode the file once in one cache, and each
// decodes it without one.
TEST(NativeDomainClientLiveTests, OneCacheDecodesADisplayImageOnce) {
  Fixture fixture;
  const auto path = fixture.directory.path() / "a.jpg";
  testing::writeJPEG(path, {.width = 40, .height = 30, .orientation = 6});
  const auto file = opened(path);
  const auto client = liveNativeDomainClient();
  // Runs the same three operations with or without a cache and returns how many times the file was
  // decoded. The capture is local to the call, so the second run does not count the lines of the
  // first.
  const auto reads = [&](bool cached) {
    LogCapture capture;
    const auto readAll = [&] {
      EXPECT_EQ(client.openCIImageMeta(file).orientedNativeSize, (CGSize{30, 40}));
      EXPECT_EQ(client.openCIImageMeta(file).orientedNativeSize, (CGSize{30, 40}));
      EXPECT_EQ(client.openCIImageData({file->source}).ciImage()->extent(), (Rect{0, 0, 30, 40}));
      return std::shared_ptr<void>();
    };
    if (cached) {
      withAsyncTaskLocalCache(readAll);
    } else {
      readAll();
    }
    const auto lines = clientLines(capture);
    if (cached) EXPECT_EQ(lines.back(), "🗑️ Task Local Cache dropping ciImage \"a.jpg\"");
    return std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("CIImage read \"a.jpg\""); });
  };
  // Two metadata reads and one data read share one decode in a cache, and need three without it.
  EXPECT_EQ(reads(true), 1);
  EXPECT_EQ(reads(false), 3);
}

TEST(NativeDomainClientLiveTests, ExtendedAccessBindsOneCacheAndNestedCachesStandApart) {
  Fixture fixture;
  const auto file = opened(fixture.dng("a.dng"));
  const auto client = liveNativeDomainClient();
  LogCapture capture;
  // The live cache client is installed for this scope, so that withExtendedNativeDomainAccess can
  // bind a cache around its body.
  withDependencies(
      [](DependencyValues& values) {
        values.set<NativeDomainTaskLocalCacheClient>(liveNativeDomainTaskLocalCacheClient());
      },
      [&] {
        withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
          client.openCIRAWMeta(file);
          // A nested cache does not see the outer entry and leaves it alone.
          withAsyncTaskLocalCache([&] {
            client.openCIRAWMeta(file);
            return std::shared_ptr<void>();
          });
          client.openCIRAWData({file->source, {}, 1});
        });
      });
  const auto lines = clientLines(capture);
  // Reduces the log to reads, hits and drops in the order they happened. Lines that report a cache
  // miss add no entry of their own.
  std::vector<std::string> summary;
  for (const auto& line : lines) {
    if (line.starts_with("CIRAW read")) summary.push_back("read");
    if (line.find("task local cache: true") != std::string::npos) summary.push_back("cached");
    if (line.starts_with("🗑️")) summary.push_back("drop");
  }
  // In order: the outer metadata read, the nested metadata read, the nested cache's drop, the
  // outer data read served by the outer entry, and the outer drop. A nested cache that shared the
  // outer entry would lose the second "read".
  EXPECT_EQ(summary, (std::vector<std::string>{"read", "read", "drop", "cached", "drop"}));
}

TEST(NativeDomainClientLiveTests, WithoutACacheEveryOperationReads) {
  Fixture fixture;
  const auto file = opened(fixture.dng("a.dng"));
  const auto client = liveNativeDomainClient();
  LogCapture capture;
  client.openCIRAWMeta(file);
  client.openCIRAWData({file->source, {}, 1});
  const auto lines = clientLines(capture);
  // The same pair of operations costs a single read inside a cache.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("CIRAW read"); }), 2);
  for (const auto& line : lines)
    if (line.find("task local cache") != std::string::npos) EXPECT_TRUE(line.ends_with("false)")) << line;
}

TEST(NativeDomainClientLiveTests, AThrowingOperationDropsWithoutALine) {
  Fixture fixture;
  const auto file = opened(fixture.dng("a.dng"));
  LogCapture capture;
  // The return type is spelled out because the lambda has no return statement, so it would
  // otherwise be deduced as void.
  EXPECT_THROW(withAsyncTaskLocalCache([&]() -> std::shared_ptr<void> {
                 // This read puts an entry in the cache before the exception. With an empty cache,
                 // the check for missing drop lines would prove nothing.
                 liveNativeDomainClient().openCIRAWMeta(file);
                 throw std::runtime_error("boom");
               }),
               std::runtime_error);
  for (const auto& line : clientLines(capture)) EXPECT_FALSE(line.starts_with("🗑️")) << line;
}

// A metadata read after a data read on the same cached filter reports the
// file's defaults, not the extraction's settings.
TEST(NativeDomainClientLiveTests, MetadataAfterDataReadsTheFileDefaults) {
  Fixture fixture;
  const auto file = opened(fixture.dng("a.dng"));
  const auto client = liveNativeDomainClient();
  // Read before a cache is bound, so this is a reference that no extraction settings can have
  // touched.
  const auto fresh = client.openCIRAWMeta(file);
  withAsyncTaskLocalCache([&] {
    // This read creates the cached filter and applies the extraction's settings to it. The
    // metadata read that follows has to look past them.
    client.openCIRAWData({file->source, {}, 1});
    EXPECT_EQ(client.openCIRAWMeta(file), fresh);
    return std::shared_ptr<void>();
  });
  // The extraction uses the white 0.3457, 0.3585, which lies about 0.03 from these values. That is
  // some fifteen times the tolerance, so the two cannot be confused.
  const auto [x, y] = fresh.ciRawDefaultValues.values.neutralChromaticity;
  EXPECT_NEAR(x, 0.3127, 2e-3);  // the fixture's neutral white balance under D65
  EXPECT_NEAR(y, 0.3290, 2e-3);
}

// An entry serves requests of its own size or smaller. The half-size read is stored first but
// cannot satisfy the full-size request, which reads again; the larger entry then answers the third
// call.
TEST(NativeDomainClientLiveTests, AHalfSizeEntryDoesNotServeAFullSizeRequest) {
  Fixture fixture;
  const auto file = opened(fixture.dng("a.dng"));
  const auto client = liveNativeDomainClient();
  LogCapture capture;
  withAsyncTaskLocalCache([&] {
    // The cache is empty, so this is the first read, and 64 sensor columns come out as 32.
    const auto half = client.openLibRAWData({file->source, {}, true});
    const auto full = client.openLibRAWData({file->source, {}, false});
    // A caller cannot infer the size from the request: this asks for half size and receives the
    // full 64 pixels, because reusing the entry saves another read.
    const auto again = client.openLibRAWData({file->source, {}, true});
    EXPECT_EQ(full.ciImage()->extent().width, 64);
    EXPECT_EQ(half.ciImage()->extent().width, 32);
    EXPECT_EQ(again.ciImage()->extent().width, 64);  // the full-size entry serves a half-size request
    return std::shared_ptr<void>();
  });
  const auto lines = clientLines(capture);
  // One read each for half and full, and none for the repeated half-size request.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("LibRAW read"); }), 2);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](auto& l) {
    // The log line quotes the scale requested, 50%, even though the image served from the cache is
    // full size.
    return l.starts_with("LibRAW data \"a.dng\" @ 50% in ") && l.ends_with("(task local cache: true)");
  }));
}

// A photo's LibRaw metadata is what LibRaw identified on opening the file:
// reading it unpacks nothing, so a metadata read and the decode after it
// unpack the file once, whether or not they share a decode cache.
TEST(NativeDomainClientLiveTests, TheLibRAWMetadataUnpacksNothingAndADecodeUnpacksOnce) {
  Fixture fixture;
  const auto file = opened(fixture.dng("turned.dng", 6));
  const auto client = liveNativeDomainClient();
  // The count at this moment is kept in the lambda as start, so unpacks done earlier in the
  // process do not enter the results.
  const auto unpacks = [start = libRAWUnpackCount()] { return libRAWUnpackCount() - start; };
  const LibRAWMetadata meta = client.openLibRAWMeta(file);
  EXPECT_EQ(unpacks(), 0u);
  EXPECT_EQ(meta.orientation, 6u);
  EXPECT_EQ(meta.orientedNativeWidth, 48);
  EXPECT_EQ(meta.orientedNativeHeight, 64);
  (void)client.openLibRAWData({file->source, {}, false});
  EXPECT_EQ(unpacks(), 1u);
  withAsyncTaskLocalCache([&] {
    // Nothing has been unpacked in this scope yet, so this compares metadata from the opening step
    // alone with the earlier result.
    EXPECT_EQ(client.openLibRAWMeta(file), meta);
    (void)client.openLibRAWData({file->source, {}, false});
    (void)client.openLibRAWData({file->source, {}, true});
    EXPECT_EQ(client.openLibRAWMeta(file), meta);  // the same after the unpack
    return std::shared_ptr<void>();
  });
  // One unpack came from the decode before the cache and one from the first decode inside it. The
  // half-size request is served by the full-size entry and adds none.
  EXPECT_EQ(unpacks(), 2u);
}

TEST(NativeDomainClientLiveTests, ExtractedImagesKeepTheSensorSizeAndAreOrientedAfterwards) {
  Fixture fixture;
  const auto path = fixture.dng("turned.dng", 6);
  auto filter = CIRAWFilter::fromFile(path);
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->orientation(), 6);
  const auto linear = openDomainImage(*filter, {}, 1);
  // openDomainImage leaves the pixels in sensor layout, 64 by 48. The turn is applied later, on
  // the client's path, so code that calls this function directly must not expect an upright image.
  EXPECT_EQ(linear->extent(), (Rect{0, 0, 64, 48}));
  const auto image = liveNativeDomainClient().openCIRAWData({imageSourceFromFileURL(URL::fileURL(path.string(), false)), {}, 1});
  EXPECT_EQ(image.domain(), NativeDomainImage::Domain::openDomain);
  EXPECT_EQ(image.ciImage()->extent(), (Rect{0, 0, 48, 64}));
  // The fixture's grey is neutral under D65; taking D50 as white, as the
  // extraction does, makes it bluer. Under its own neutral it stays grey.
  const PixelF p = centre(image.ciImage());
  EXPECT_GT(p.b, p.g + 0.02);
  EXPECT_GT(p.g, p.r + 0.02);
  // A separate filter that has not been through an extraction, so its output still uses the file's
  // own neutral.
  auto asShot = CIRAWFilter::fromFile(path);
  const PixelF grey = centre(asShot->outputImage());
  EXPECT_NEAR(grey.r, 0.25, 0.01);
  EXPECT_NEAR(grey.g, 0.25, 0.01);
  EXPECT_NEAR(grey.b, 0.25, 0.01);
  const auto meta = liveNativeDomainClient().openCIRAWMeta(opened(path));
  EXPECT_EQ(meta.orientedNativeWidth, 48);
  EXPECT_EQ(meta.orientedNativeHeight, 64);
  EXPECT_EQ(liveNativeDomainClient().openLibRAWMeta(opened(path)).orientation, 6u);
}

// Records the order of the settings; its chain may skip the linear filter.
struct RecordingFilter {
  // When false, outputImage returns a valid image without passing it through the linear filter,
  // which leaves the extraction with nothing captured.
  bool consultsLinearFilter = true;
  std::vector<std::string> calls;
  // Kept from setLinearSpaceFilter until outputImage, which dereferences it unchecked. The filter
  // therefore has to be set before the output is requested, unless consultsLinearFilter is false.
  std::shared_ptr<KitFilter> linear;
  // This and most other setters record a name but no value, so the test fixes their order and
  // presence, not the amounts passed.
  void setScaleFactor(float) { calls.push_back("scaleFactor"); }
  void setLinearSpaceFilter(std::shared_ptr<KitFilter> f) {
    linear = std::move(f);
    calls.push_back("linearSpaceFilter");
  }
  void setLensCorrectionEnabled(bool) { calls.push_back("lensCorrectionEnabled"); }
  void setLuminanceNoiseReductionAmount(float) { calls.push_back("luminanceNoiseReductionAmount"); }
  void setColorNoiseReductionAmount(float) { calls.push_back("colorNoiseReductionAmount"); }
  void setMoireReductionAmount(float) { calls.push_back("moireReductionAmount"); }
  void setBaselineExposure(float) { calls.push_back("baselineExposure"); }
  void setBoostAmount(float) { calls.push_back("boostAmount"); }
  void setLocalToneMapAmount(float) { calls.push_back("localToneMapAmount"); }
  void setGamutMappingEnabled(bool) { calls.push_back("gamutMappingEnabled"); }
  void setExtendedDynamicRangeAmount(float) { calls.push_back("extendedDynamicRangeAmount"); }
  void setShadowBias(float) { calls.push_back("shadowBias"); }
  void setNeutralChromaticity(double x, double y) {
    // std::to_string prints six decimals, so 0.3457 is recorded as 0.345700 and the expected text
    // has to match that.
    calls.push_back("neutralChromaticity " + std::to_string(x) + " " + std::to_string(y));
  }
  ImagePtr outputImage() {
    auto image = Image::constant({1, 1, 1, 1})->croppedTo(Rect{0, 0, 2, 2});
    if (!consultsLinearFilter) return image;
    // The linear filter receives its input by key in the middle of the chain, and this is the
    // moment at which the extraction can capture the linear image.
    linear->setValue("inputImage", std::any(image));
    return linear->outputImage();
  }
};

TEST(NativeDomainClientLiveTests, ExtractionSettingsAndMissingOutput) {
  RecordingFilter filter;
  EXPECT_TRUE(openDomainImage(filter, {}, 1));
  // The full list is compared, so adding, dropping or moving a setting fails here. The white point
  // comes last.
  EXPECT_EQ(filter.calls, (std::vector<std::string>{"scaleFactor", "linearSpaceFilter", "lensCorrectionEnabled",
                                                    "luminanceNoiseReductionAmount", "colorNoiseReductionAmount",
                                                    "moireReductionAmount", "baselineExposure", "boostAmount",
                                                    "localToneMapAmount", "gamutMappingEnabled",
                                                    "extendedDynamicRangeAmount", "shadowBias",
                                                    "neutralChromaticity 0.345700 0.358500"}));
  RecordingFilter skipping{.consultsLinearFilter = false};
  try {
    // The filter does produce an output, yet this has to throw: the wanted image is the one
    // captured by the linear filter, and that filter was not asked.
    openDomainImage(skipping, {}, 1);
    FAIL();
  } catch (const PipelineError& error) {
    EXPECT_EQ(error.code, PipelineErrors::rawImageOutputIsMissing);
  }
  CIRAWOpenDomainImageExtrationFilter capture;
  // An input of the wrong type is not an exception; the filter merely has no output.
  capture.setValue("inputImage", std::any(42));
  EXPECT_FALSE(capture.outputImage());
  // A value under a key other than inputImage leaves the captured image unset.
  capture.setValue("other", std::any(Image::empty()));
  EXPECT_FALSE(capture.inputImage);
}

TEST(NativeDomainClientLiveTests, ConcurrentExtractionsKeepTheirOwnSettings) {
  Fixture fixture;
  auto filter = CIRAWFilter::fromFile(fixture.dng("a.dng"));
  ASSERT_TRUE(filter);
  std::vector<Task<ImagePtr>> tasks;
  // Eight tasks start from one filter and alternate between full and half scale, so neighbouring
  // tasks want different settings.
  for (int i = 0; i < 8; ++i)
    tasks.emplace_back([filter, i] { return openDomainImage(*filter, {}, i % 2 ? 0.5f : 1.0f); });
  // Even tasks expect 64 columns and odd ones 32. A scale that leaked from one task into another
  // would give the wrong width for its index.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tasks[i].value()->extent().width, i % 2 ? 32 : 64) << i;
}

TEST(NativeDomainClientLiveTests, MetadataReadsDoNotWaitForDecodeSlots) {
  Fixture fixture;
  const auto file = opened(fixture.dng("a.dng"));
  const auto client = liveNativeDomainClient();
  const auto limiter = dependency<DecodeLimiterClient>();
  std::vector<UUID> held;
  // Takes slots until two are in flight, counting those already in use, and keeps each id because
  // release needs it.
  while (limiter.getUsage().inFlight < 2) {
    held.push_back(UUID::random());
    limiter.acquire(NativeDomainAccessPriority::foreground, held.back());
  }
  // These calls run on the thread that holds the slots. If one of them waited for a slot, the test
  // would hang here rather than fail, as the release comes further down.
  EXPECT_EQ(client.openLibRAWMeta(file).orientedNativeWidth, 64);
  EXPECT_EQ(client.openCIRAWMeta(file).orientedNativeWidth, 64);
  EXPECT_TRUE(client.readLibRAWBasicInfo(file));
  // A system RAW data read builds only a recipe: no pixel work on the task.
  Task<NativeDomainImage> data([&] { return client.openCIRAWData({file->source, {}, 1}); });
  while (limiter.getUsage().waiting == 0) std::this_thread::yield();
  // The loop above ended because a request was waiting, and both slots are still held, so the data
  // read cannot have completed.
  EXPECT_FALSE(data.isFinished());
  // The slots have to be given back before value() is called, since value() waits for a task that
  // is itself waiting for a slot.
  for (const auto& id : held) limiter.release(id);
  EXPECT_EQ(data.value().ciImage()->extent().width, 64);
}

}  // namespace
}  // namespace pelora
