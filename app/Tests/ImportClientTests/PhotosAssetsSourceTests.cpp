/*
 * Checks what importing photo library assets leaves in the database. A PhotosAssetsSource is given
 * asset identifiers, gets their details through ImageInfoClient and hands photos to a PhotoWriter;
 * after the commit the tests read the rows back with SQL, or ask the writer what was already
 * imported or unreadable. The first fixture answers the lookup from a map in memory and counts the
 * calls, the second works on a library folder on disk. The last test goes on to run ImageProcessor
 * over the stored items. Sources and writers are used inside inContext, so that they meet the
 * fixture's dependencies.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Calendar/TimeZone.h"
#include "ImageInfoClient/ImageInfoClient.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "ImportClient/Internal/PhotoWriter.h"
#include "ImportClient/Service/ImageProcessor.h"
#include "ImportClient/Sources/PhotosAssetsSource.h"
#include "ImportTestSupport.h"
#include "ImageMetadataReader/PhotosAssetInfo.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImportEngineFixtures/ImportEngineFixtures.h"
#include "Logging/Logger.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using Infos = std::map<PhotosAssetLocalIdentifier, PhotosAssetInfo>;

PhotosAssetLocalIdentifier asset(const std::string& id) { return {id}; }

// 2024-05-01 12:00 UTC plus `days` and `seconds`.
Date may(double days, double seconds = 0) { return Date::fromSecondsSince1970(1714564800 + days * 86400 + seconds); }

// The originals share the asset's identifier and differ in type and file name: info("pair", date,
// {}, 2) holds pair.HEIC and pair.DNG. With `originals` at 0 the asset is known but has no file to
// import.
PhotosAssetInfo info(const std::string& id, std::optional<Date> created, std::optional<std::int64_t> rating = {},
                     int originals = 1) {
  // The cloud identifier follows from the id, "pair" giving "cloud-pair", so a query can look for
  // it by a fixed text.
  PhotosAssetInfo result{.localIdentifier = asset(id), .cloudIdentifier = PhotosAssetCloudIdentifier{"cloud-" + id},
                         .creationDate = created, .rating = rating};
  for (int i = 0; i < originals; ++i)
    result.originals.push_back(PhotosAssetOriginal{
        PhotosAssetReference{asset(id), i == 0 ? UTType::heic() : UTType("com.adobe.raw-image")},
        id + (i == 0 ? ".HEIC" : ".DNG")});
  return result;
}

// A test fills `library`, and `zone` where it matters, before it calls run, then compares stored()
// or the returned writer's written() with what it expects.
class PhotosAssetsSourceTest : public testing::ImportDatabaseTest {
 protected:
  void setUpDependencies(DependencyValues& values) override {
    ImageInfoClient client;
    // Capturing `this` means the members are read at the time of the call, so a library assigned
    // in the test body is the one the source gets.
    client.readPhotosAssetInfo = [this](const std::vector<PhotosAssetLocalIdentifier>& ids) {
      ++reads;
      // Replaced by each call, so after two runs it holds the ids of the second, while `reads`
      // goes on adding up.
      requested = ids;
      // The whole map comes back whatever was asked for. An asset the library does not hold is
      // played by leaving it out of the map, with no error raised.
      return library;
    };
    values.set<ImageInfoClient>(client);
    values.set<TimeZoneKey>(zone);
  }

  // Runs a source over `ids` into a new writer of a new batch, and commits.
  PhotoWriter run(const std::vector<std::string>& ids) {
    // A new batch on each call makes a second run over the same ids count as a later import of
    // them.
    auto writer = inContext([&] { return PhotoWriter(1, insertBatch(), std::nullopt, nullptr, nullptr, {}); });
    std::vector<PhotosAssetLocalIdentifier> identifiers;
    for (const auto& id : ids) identifiers.push_back(asset(id));
    inContext([&] { PhotosAssetsSource(identifiers).write(writer); });
    // Committed before the writer is returned, so a test can query the database and read written()
    // straight after run.
    writer.commit();
    return writer;
  }
  // (identifier, original file name, capture time, rating) of each import item in id order.
  std::vector<std::tuple<std::string, std::string, std::string, std::int64_t>> stored() {
    // There is a row per image, not per photo: two originals give two rows that repeat the rating
    // of their one project item. The inner joins leave out an import item without a project image.
    // A missing capture time becomes '-', because the plain string in the tuple cannot hold NULL.
    return database.read([](Connection& c) {
      return c.fetchAll<std::tuple<std::string, std::string, std::string, std::int64_t>>(
          "SELECT i.assetLocalIdentifier, i.originalFileName, coalesce(i.originalDateTime, '-'), pi.rating "
          "FROM importItems i JOIN projectImages p ON p.importItemId = i.id JOIN projectItems pi ON "
          "pi.id = p.projectItemId ORDER BY i.id");
    });
  }

  Infos library;
  // With GMT the stored times read the same as the UTC times given to may().
  TimeZone zone = TimeZone::gmt();
  std::atomic<int> reads{0};
  std::vector<PhotosAssetLocalIdentifier> requested;
};

TEST_F(PhotosAssetsSourceTest, AssetsComeInCaptureOrderWithTheirRatings) {
  // The two assets of the same moment, "a" and "a2", test the tie, and "u" has no date at all. The
  // ratings cover 3, 0, a rejected -1 and a 9 that lies outside the range.
  library = {{asset("b"), info("b", may(1), 9)},
             {asset("u"), info("u", std::nullopt, -1)},
             {asset("a"), info("a", may(0), 3)},
             {asset("a2"), info("a2", may(0), 0)}};
  // The order is neither by date nor by identifier, and "a" is asked for twice; it must still give
  // one row.
  run({"b", "u", "a", "a2", "a"});
  using Row = std::tuple<std::string, std::string, std::string, std::int64_t>;
  // Dated assets come first, the earliest leading, and the undated one goes last. The ratings 3, 0
  // and -1 are kept as they are, while the 9 of "b" is stored as 0.
  EXPECT_EQ(stored(), (std::vector<Row>{{"a", "a.HEIC", "2024-05-01 12:00:00.000", 3},
                                        {"a2", "a2.HEIC", "2024-05-01 12:00:00.000", 0},
                                        {"b", "b.HEIC", "2024-05-02 12:00:00.000", 0},
                                        {"u", "u.HEIC", "-", -1}}));
  EXPECT_EQ(reads.load(), 1);
}

TEST_F(PhotosAssetsSourceTest, CaptureTimesAreTheWallClockOfTheTimeZone) {
  // The zone has to be set before run, since the capture time is turned into text during the
  // import.
  zone = *TimeZone::fromSecondsFromGMT(2 * 3600);
  // 11.5 hours after noon is 23:30 UTC on May 1; two hours further east that is 01:30 on May 2, so
  // the stored text changes its day as well as its hour.
  library = {{asset("late"), info("late", may(0, 11.5 * 3600))}};  // 23:30 UTC
  run({"late"});
  EXPECT_EQ(std::get<2>(stored().at(0)), "2024-05-02 01:30:00.000");
}

TEST_F(PhotosAssetsSourceTest, AnAssetWithTwoOriginalsIsOnePhotoOfTwoImages) {
  library = {{asset("pair"), info("pair", may(0), std::nullopt, 2)}};
  run({"pair"});
  // One project item stands for the photo, and both of its images have a role. Each image keeps an
  // import item of its own, and the two share the asset's cloud identifier.
  EXPECT_EQ(count("SELECT count(*) FROM projectItems"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM projectImages WHERE role IS NOT NULL"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM importItems WHERE assetCloudIdentifier = 'cloud-pair'"), 2);
}

TEST_F(PhotosAssetsSourceTest, UnknownAssetsAndAssetsWithoutOriginalsAreUnreadable) {
  // Has to exist before run, or the lines logged during the import would be missed.
  LogCapture logs;
  // "empty" is in the library with no originals, while "gone" is not in it at all. Both must end
  // up as unreadable.
  library = {{asset("empty"), info("empty", may(0), std::nullopt, 0)}};
  auto writer = run({"gone", "empty"});
  // The expected order is "empty" before "gone", the reverse of the order they were asked for.
  EXPECT_EQ(writer.written().unreadable, (std::vector<ImageKey>{ImageKey::photosAsset(asset("empty")),
                                                                  ImageKey::photosAsset(asset("gone"))}));
  auto lines = logs.messages("PhotoEditor", "Importing");
  // Comparing just the end of the line leaves whatever the logger puts before the message free to
  // change.
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) {
                           return line.ends_with("unreadable photosAsset(gone): The image is not in the photo library.");
                         }),
            lines.end());
  EXPECT_EQ(count("SELECT count(*) FROM importItems"), 0);
}

TEST_F(PhotosAssetsSourceTest, AnAssetStoredByAnEarlierBatchIsAlreadyImportedAsItsLowestImage) {
  library = {{asset("x"), info("x", may(0), std::nullopt, 2)}};
  run({"x"});
  // Both images belong to one project item here, and the one of the lowest image id is what the
  // second run has to report.
  auto lowest = database.read([](Connection& c) {
    return *c.fetchOne<std::int64_t>("SELECT projectItemId FROM projectImages ORDER BY id LIMIT 1");
  });
  auto again = run({"x"});
  // A single id although two stored images match the asset: the list names photos, not images.
  EXPECT_EQ(again.written().alreadyImported, (std::vector<std::int64_t>{lowest}));
  EXPECT_TRUE(again.written().imported.empty());
  // Still the two import items of the first run; the second added none.
  EXPECT_EQ(count("SELECT count(*) FROM importItems"), 2);
}

TEST_F(PhotosAssetsSourceTest, ManyIdentifiersAreReadInOneRequestAndOneRead) {
  std::vector<std::string> ids;
  for (int i = 0; i < 1200; ++i) ids.push_back("id" + std::to_string(i));
  // The two known assets sit at positions 7 and 1100 of the 1200, one near the start and one far
  // towards the end, so a search that stopped early would miss the second.
  library = {{asset("id1100"), info("id1100", may(0))}, {asset("id7"), info("id7", may(1))}};
  run({"id1100", "id7"});
  auto writer = run(ids);
  // One read for each of the two runs: the 1200 identifiers go into a single call, which
  // `requested` confirms by its size.
  EXPECT_EQ(reads.load(), 2);
  EXPECT_EQ(requested.size(), 1200u);
  EXPECT_EQ(writer.written().alreadyImported.size(), 2u) << "stored assets past the first slice are found too";
  // 1200 identifiers less the two already stored; the map has no entry for the rest.
  EXPECT_EQ(writer.written().unreadable.size(), 1198u);
}

TEST_F(PhotosAssetsSourceTest, AnEmptyPartReadsBothAndHandsOverNothing) {
  auto writer = run({});
  // The lookup is still called once with an empty list, and the commit that follows has to cope
  // with a writer that was handed nothing.
  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(writer.written(), PhotoWriter::Written{});
}

// The live lookup over a library folder written by the library's own writer.
class PhotosLibraryFolderImportTest : public testing::ImportDatabaseTest {
 protected:
  // The lookup goes to PhotosAssetInfo::fetch instead of a map, and the library client is pointed
  // at the folder. The path is copied into the closure, so the client does not depend on the
  // fixture's member.
  void setUpDependencies(DependencyValues& values) override {
    ImageInfoClient client;
    client.readPhotosAssetInfo = [](const std::vector<PhotosAssetLocalIdentifier>& ids) {
      return PhotosAssetInfo::fetch(ids);
    };
    values.set<ImageInfoClient>(client);
    values.set<PhotosLibraryClient>(
        PhotosLibraryClient::folderLibrary([library = library] { return library; }, [](const std::string&) {}));
    values.set<TimeZoneKey>(TimeZone::gmt());
  }

  // Must stay declared before `library`, whose initializer calls scratch.path(); members are
  // initialized in the order of their declaration.
  testing::TemporaryDirectory scratch;
  std::filesystem::path library = scratch.path() / "Photos Library";
};

TEST_F(PhotosLibraryFolderImportTest, PickedAssetsImportWithTheirOriginalsDatesAndRatings) {
  // The source files lie beside the library folder, not in it, so they are not themselves part of
  // what the library lists.
  const auto originals = scratch.path() / "originals";
  std::filesystem::create_directories(originals);
  testing::writeImportJPEG(originals / "IMG_0001.JPG", 32, 24, 1);
  testing::writeImportDNG(originals / "IMG_0001.DNG", 32, 24, 1);
  testing::writeImportJPEG(originals / "IMG_0002.JPG", 32, 24, 2);
  testing::writeImportJPEG(originals / "IMG_0003.JPG", 32, 24, 3);

  // Two albums; the first holds a RAW+JPEG asset and a rated one, the
  // second an asset the library keeps nothing about but its file.
  const auto pair = addPhotosLibraryAsset(library, library / "Trip",
                                          {originals / "IMG_0001.JPG", originals / "IMG_0001.DNG"},
                                          Date::fromSecondsSince1970(1714564800), 4);  // 2024-05-01 12:00 UTC
  const auto rated = addPhotosLibraryAsset(library, library / "Trip", {originals / "IMG_0002.JPG"},
                                           Date::fromSecondsSince1970(1714564800 + 86400), -1);
  // Neither date nor rating is given, so the expected capture time can come from nowhere but the
  // JPEG's own EXIF, and the rating falls back to 0.
  const auto plain = addPhotosLibraryAsset(library, library / "Home", {originals / "IMG_0003.JPG"}, {}, {});

  std::vector<PhotosAssetLocalIdentifier> picked;
  // An ASSERT inside the lambda leaves the lambda, not the test. If the collections are not as
  // expected, `picked` stays empty and the size check after this call ends the test.
  inContext([&] {
    auto client = dependency<PhotosLibraryClient>();
    auto collections = client.collections().next();
    ASSERT_TRUE(collections && collections->size() == 2);
    for (const auto& collection : *collections)
      for (const auto& id : client.imageLocalIdentifiers(collection.localIdentifier)) picked.push_back(id);
  });
  ASSERT_EQ(picked.size(), 3u) << "the RAW beside its JPEG is no asset of its own";
  // An identifier the library does not hold, put last so that picked.back() finds it again below.
  picked.push_back(PhotosAssetLocalIdentifier{"00000000-0000-0000-0000-000000000000/L0/001"});

  auto writer = inContext([&] { return PhotoWriter(1, insertBatch(), std::nullopt, nullptr, nullptr, {}); });
  inContext([&] { PhotosAssetsSource(picked).write(writer); });
  writer.commit();

  // Three photos but four rows below, as the RAW and its JPEG are two images of one photo.
  EXPECT_EQ(count("SELECT count(*) FROM projectItems"), 3);
  using Row = std::tuple<std::string, std::string, std::string, std::string, std::int64_t>;
  auto rows = database.read([](Connection& c) {
    return c.fetchAll<Row>(
        "SELECT i.assetLocalIdentifier, i.originalFileName, i.contentType, coalesce(i.originalDateTime, '-'), "
        "pi.rating FROM importItems i JOIN projectImages p ON p.importItemId = i.id JOIN projectItems pi ON "
        "pi.id = p.projectItemId ORDER BY i.id");
  });
  // The camera is the file's own: only the DNG names one.
  EXPECT_EQ(rows, (std::vector<Row>{
                      {pair.rawValue, "IMG_0001.JPG", "public.jpeg", "2024-05-01 12:00:00.000", 4},
                      {pair.rawValue, "IMG_0001.DNG", "com.adobe.raw-image", "2024-05-01 12:00:00.000", 4},
                      {rated.rawValue, "IMG_0002.JPG", "public.jpeg", "2024-05-02 12:00:00.000", -1},
                      {plain.rawValue, "IMG_0003.JPG", "public.jpeg", "2026-03-04 10:00:00.000", 0},  // its EXIF
                  }));
  EXPECT_EQ(writer.written().unreadable,
            (std::vector<ImageKey>{ImageKey::photosAsset(picked.back())}))
      << "only the asset the library does not hold is unreadable";
}

// Processing reads an asset's metadata; what it stores of the asset's date
// and rating is what the library keeps, for the photo and its RAW alike,
// not the dates the two files carry themselves.
TEST_F(PhotosLibraryFolderImportTest, ProcessedAssetsKeepTheLibrarysDateAndRatingRAWAndJPEGAlike) {
  // The two files get dates of 2008 and 2019 and the library says 2021, so the stored date shows
  // which of the three it was taken from.
  const auto originals = scratch.path() / "originals";
  std::filesystem::create_directories(originals);
  testing::writeImportJPEG(originals / "IMG_0001.JPG", 32, 24, 1);
  testing::writeCaptureDate(originals / "IMG_0001.JPG", "2008:05:08 09:00:00");
  testing::writeImportDNG(originals / "IMG_0001.DNG", 32, 24, 1);
  testing::writeCaptureDate(originals / "IMG_0001.DNG", "2019:06:06 18:30:00");
  const auto pair = addPhotosLibraryAsset(library, library / "Trip",
                                          {originals / "IMG_0001.JPG", originals / "IMG_0001.DNG"},
                                          Date::fromSecondsSince1970(1614859200), 4);  // 2021-03-04 12:00 UTC

  auto writer = inContext([&] { return PhotoWriter(1, insertBatch(), std::nullopt, nullptr, nullptr, {}); });
  inContext([&] { PhotosAssetsSource({pair}).write(writer); });
  writer.commit();

  using Item = std::tuple<std::int64_t, std::int64_t, std::string>;
  const auto items = database.read([](Connection& c) {
    return c.fetchAll<Item>(
        "SELECT p.id, i.id, i.contentType FROM importItems i JOIN projectImages p ON p.importItemId = i.id "
        "ORDER BY i.id");
  });
  ASSERT_EQ(items.size(), 2u);
  inContext([&] {
    // Metadata is read by the live client, while the rendering client gets just the two functions
    // set below.
    ImageProcessor processor{.imageInfoClient = ImageInfoClient::liveValue(), .photoRenderingClient = {}};
    processor.photoRenderingClient.openImageSource =
        [](const ImageSourceReference& reference) -> std::optional<ImageSourceFileRef> {
      const ImageSourceReader reader{};
      auto opening = reader.open(reader.resolve(reference));
      // Events that carry no opened file are passed over; if the stream ends without one, the
      // source counts as not opened.
      while (auto event = opening.next())
        if (const auto* opened = event->opened()) return opened->file;
      return std::nullopt;
    };
    // A fixed sample answer stands in for rendering, so what is tested is the metadata and not the
    // pixels.
    processor.photoRenderingClient.performImport = [](const ImageSourceReference&) {
      return PhotoRenderingClient::Info(PhotoRenderingInfoResponse::sampleDisplayDomain());
    };
    for (const auto& [projectImageId, importItemId, contentType] : items) {
      // Both calls name the same asset as location; the ids and the content type are what tell the
      // JPEG from the RAW.
      const auto output = processor.process({.id = projectImageId,
                                             .importItemId = importItemId,
                                             .location = ImportItemPhotosAsset{pair, std::nullopt},
                                             .contentType = ContentType(contentType),
                                             .hasExtractedMetadata = false});
      ASSERT_TRUE(output);
      // Null for an outcome of another kind; the content type in the message then says which of
      // the two images failed.
      const auto* processed = std::get_if<ImageProcessor::Outcome::Processed>(&output->outcome.value);
      ASSERT_TRUE(processed) << contentType;
      database.write([&](Connection& c) { ImageProcessor::writeProcessed(processed->pipeline, *output, c); });
    }
  });

  using Row = std::tuple<std::string, std::string, std::optional<std::int64_t>, std::optional<std::int64_t>, std::string,
                         std::int64_t>;
  // The rating is read twice, from the extracted metadata and from the project item, and both must
  // be the library's 4. The offset may be NULL and is expected to be.
  const auto rows = database.read([](Connection& c) {
    return c.fetchAll<Row>(
        "SELECT i.originalFileName, i.originalDateTime, i.originalDateTimeOffset, "
        "json_extract(i.extractedMetadata, '$.imageMetadata.rating'), "
        "coalesce(json_extract(i.extractedMetadata, '$.imageMetadata.cameraModel'), '-'), pi.rating FROM importItems i "
        "JOIN projectImages p ON p.importItemId = i.id JOIN projectItems pi ON pi.id = p.projectItemId ORDER BY i.id");
  });
  // The camera is the file's own: only the DNG names one.
  EXPECT_EQ(rows, (std::vector<Row>{{"IMG_0001.JPG", "2021-03-04 12:00:00.000", std::nullopt, 4, "-", 4},
                                    {"IMG_0001.DNG", "2021-03-04 12:00:00.000", std::nullopt, 4, "Synthetic Camera", 4}}));
}

}  // namespace
}  // namespace pelora
