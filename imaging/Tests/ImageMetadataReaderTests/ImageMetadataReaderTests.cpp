/*
 * Checks the record an image metadata reader builds from a backend's field values: first with a
 * fake backend, then through the ImageIO and ExifTool backends on files the tests write, and last
 * on shared fixture files. The usual path is to write a file, read it through both backends and
 * demand the same record from each. Throughout, the pixel size is the one before the orientation
 * is applied and the oriented size the one after it. Where a record could drift from the picture,
 * the test also decodes the file and compares the two.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "CameraMetadata/MetadataFields.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"
#include "ImageMetadataReader/ImageMetadataReader.h"
#include "ImageMetadataReader/PhotosAssetInfo.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "LibRAW/LibRAWNativeDomainImage.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "Dependencies/Dependencies.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace F = MetadataFields;

// Serves every field but those in `unsupported`, answering `entries`.
struct FakeBackend final : MetadataBackend {
  // Handed back whole on every read, whatever fields and file were asked for, so a test can also
  // supply an answer for a field it lists as unsupported.
  std::vector<MetadataEntry> entries;
  MetadataFieldSet unsupported;
  std::string name() const override { return "Fake"; }
  bool supports(AnyMetadataField field, const UTType&) const override { return !unsupported.contains(field); }
  MetadataValues read(const std::vector<AnyMetadataField>&, const URL&) const override {
    return MetadataValues(entries, {});
  }
};

class ImageMetadataReaderTest : public ::testing::Test {
 protected:
  // Writes a one-byte file under the given name and reads it through a new fake backend. The file
  // holds no picture, so nothing in it can stand in for a size the entries leave out, and the
  // image type can only come from the name.
  ImageMetadata read(std::vector<MetadataEntry> entries, MetadataFieldSet unsupported = {},
                     const char* name = "IMG_1.jpg") {
    auto backend = std::make_shared<FakeBackend>();
    backend->entries = std::move(entries);
    backend->unsupported = std::move(unsupported);
    const auto path = folder.path() / name;
    std::ofstream(path) << "x";
    return ImageMetadataReader(MetadataReader(backend)).read(URL::fileURL(path.string()));
  }
  testing::TemporaryDirectory folder;
};

TEST_F(ImageMetadataReaderTest, AsksForTheTwentyFourFieldsInOrder) {
  const auto& fields = ImageMetadataReader::requestedFields();
  ASSERT_EQ(fields.size(), 24u);
  EXPECT_EQ(fields.front(), AnyMetadataField(F::Aperture));
  EXPECT_EQ(fields[21], AnyMetadataField(ImageMetadataReader::ReportedImageWidth));
  EXPECT_EQ(fields.back(), AnyMetadataField(F::WhiteBalance));
  // The width asked for is the Reported one at index 21; the general width field must not be asked
  // for as well.
  EXPECT_EQ(std::count(fields.begin(), fields.end(), AnyMetadataField(F::ImageWidth)), 0);
}

// Orientation right swaps 6000 by 4000 into 4000 by 6000, and with no orientation the two sizes
// are equal. One side alone, or a side of 0, gives neither size, so a caller does not get half of
// one.
TEST_F(ImageMetadataReaderTest, SizesFollowTheOrientationOnlyWhenBothSidesAreReported) {
  using R = ImageMetadataReader;
  struct Case {
    std::vector<MetadataEntry> entries;
    std::optional<PixelSize> pixelSize, orientedPixelSize;
  };
  const Case cases[] = {
      {{{R::ReportedImageWidth, std::int64_t(6000)}, {R::ReportedImageHeight, std::int64_t(4000)},
        {F::Orientation, ImageOrientation::right}},
       PixelSize(6000, 4000), PixelSize(4000, 6000)},
      {{{R::ReportedImageWidth, std::int64_t(6000)}, {R::ReportedImageHeight, std::int64_t(4000)}},
       PixelSize(6000, 4000), PixelSize(6000, 4000)},
      {{{R::ReportedImageWidth, std::int64_t(6000)}, {F::Orientation, ImageOrientation::right}}, std::nullopt,
       std::nullopt},
      {{{R::ReportedImageWidth, std::int64_t(0)}, {R::ReportedImageHeight, std::int64_t(4000)}}, std::nullopt,
       std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto metadata = read(cases[i].entries);
    EXPECT_EQ(metadata.pixelSize, cases[i].pixelSize) << "case " << i;
    EXPECT_EQ(metadata.orientedPixelSize, cases[i].orientedPixelSize) << "case " << i;
  }
}

TEST_F(ImageMetadataReaderTest, BuildsTheRecordFromTheFields) {
  // WhiteBalance 1 becomes manual, the 35 mm focal length turns from an integer into floating
  // point, and the offset of 7200 seconds is two hours ahead of GMT. The lens model wins over the
  // lens ID given with it. File name and type come from the URL, and the orientation stays empty
  // because no entry supplies it.
  auto metadata = read({{F::DateTimeOriginal, DateTimeOriginalValue{2023, 5, 1, 12, 34, 56}},
                        {F::OffsetTimeOriginal, *TimeZone::fromSecondsFromGMT(7200)},
                        {F::FocalLength35mm, std::int64_t(50)},
                        {F::Aperture, 2.8},
                        {F::ExposureTime, 0.004},
                        {F::WhiteBalance, std::int64_t(1)},
                        {F::LensModel, std::string("EF 50mm")},
                        {F::LensID, std::string("Canon EF 50mm f/1.8")}});
  EXPECT_EQ(metadata.captureDateTime, (CaptureDateTime{2023, 5, 1, 12, 34, 56}));
  EXPECT_EQ(metadata.captureOffsetSeconds, 7200);
  EXPECT_EQ(metadata.focalLength35mm, ImageMetadata::FocalLength(50.0));
  EXPECT_EQ(metadata.aperture, ImageMetadata::Aperture(2.8));
  EXPECT_EQ(metadata.shutterSpeed, ShutterSpeed(0.004));
  EXPECT_EQ(metadata.whiteBalanceMode, WhiteBalanceMode::manual);
  EXPECT_EQ(metadata.lensModel, "EF 50mm");
  EXPECT_EQ(metadata.originalFileName, "IMG_1.jpg");
  EXPECT_EQ(metadata.imageType, ImageType::jpeg());
  EXPECT_EQ(metadata.orientation, std::nullopt);
}

TEST_F(ImageMetadataReaderTest, LensIDStandsInForAMissingLensModelAndMayBeUnsupported) {
  EXPECT_EQ(read({{F::LensID, std::string("EF-S15-85mm")}}).lensModel, "EF-S15-85mm");
  // The entry is there, but its field counts as unsupported: the answer is not used, and the read
  // does not fail either. The lens ID is thus an exception to the rule tested next.
  EXPECT_EQ(read({{F::LensID, std::string("EF-S15-85mm")}}, {F::LensID}).lensModel, std::nullopt);
}

TEST_F(ImageMetadataReaderTest, AnUnservedFieldFailsTheBuildWithTheFirstOneConsulted) {
  try {
    // Three fields are unserved and the error names the height. So the order in which the build
    // consults the fields decides, not the order of the request, where Aperture comes first.
    read({}, {F::Rating, F::Aperture, ImageMetadataReader::ReportedImageHeight});
    ADD_FAILURE() << "built";
  } catch (const MissingField& error) {
    EXPECT_EQ(error, MissingField(ImageMetadataReader::ReportedImageHeight, MissingField::Reason::unsupported));
  }
  // A sidecar's content type is no image type.
  EXPECT_EQ(read({}, {}, "IMG_1.xmp").imageType, std::nullopt);
}

TEST(ImageMetadataReaderThroughImageIO, ReportedAndGeneralSizesAgreeAndOtherTypesAreNotServed) {
  testing::TemporaryDirectory folder;
  const auto jpeg = folder.path() / "a.jpg";
  // EXIF orientation 8 is a quarter turn, so a picture of 24 by 16 is oriented as 16 by 24.
  testing::writeJPEG(jpeg, {.width = 24, .height = 16, .orientation = 8});
  const ImageMetadataReader reader(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const auto values = reader.metadataReader.read(
      {F::ImageWidth, ImageMetadataReader::ReportedImageWidth, F::ImageHeight, ImageMetadataReader::ReportedImageHeight},
      URL::fileURL(jpeg.string()));
  EXPECT_EQ(values.value(F::ImageWidth), 24);
  EXPECT_EQ(values.value(ImageMetadataReader::ReportedImageWidth), 24);
  EXPECT_EQ(values.value(ImageMetadataReader::ReportedImageHeight), values.value(F::ImageHeight));
  // No lens model and no lens ID through this backend: the read still succeeds.
  const auto metadata = reader.read(URL::fileURL(jpeg.string()));
  EXPECT_EQ(metadata.lensModel, std::nullopt);
  EXPECT_EQ(metadata.orientedPixelSize, PixelSize(16, 24));
  // A content type the codecs do not read fails at the first field consulted.
  const auto sidecar = folder.path() / "a.xmp";
  std::ofstream(sidecar) << "<x/>";
  // The fake backend above serves a sidecar's fields, while this one refuses them for that content
  // type. The error then names Orientation, the first field the build consults.
  try {
    reader.read(URL::fileURL(sidecar.string()));
    ADD_FAILURE() << "read a sidecar";
  } catch (const MissingField& error) {
    EXPECT_EQ(error, MissingField(F::Orientation, MissingField::Reason::unsupported));
  }
}

TEST(PhotosAssetInfo, AssetsTheLibraryDoesNotHoldAreAbsent) {
  testing::TemporaryDirectory folder;
  const auto library = folder.path() / "Photos Library";
  testing::writeJPEG(folder.path() / "a.jpg", testing::JPEGFixture{.width = 6, .height = 4});
  // The identifier returned is the key under which the asset is found again; the 2 is its rating.
  const auto held = addPhotosLibraryAsset(library, library / "Album", {folder.path() / "a.jpg"}, {}, 2);
  // `fetch` is given no library: it finds the client through the dependency values, so it has to
  // run inside the second lambda.
  withDependencies(
      [&](DependencyValues& values) {
        values.set<PhotosLibraryClient>(
            PhotosLibraryClient::folderLibrary([library] { return library; }, [](const std::string&) {}));
      },
      [&] {
        // One of the two identifiers is unknown. It is left out of the map, with neither an empty
        // entry nor an error.
        auto found = PhotosAssetInfo::fetch({PhotosAssetLocalIdentifier{"A/L0/001"}, held});
        ASSERT_EQ(found.size(), 1u);
        const auto& info = found.at(held);
        EXPECT_EQ(info.rating, 2);
        EXPECT_EQ(info.orientedPixelSize, PixelSize(6, 4));
        EXPECT_TRUE(info.creationDate) << "the file's own time stands in for a date the library does not keep";
        ASSERT_EQ(info.originals.size(), 1u);
        EXPECT_EQ(info.originals[0].reference.contentType, UTType::jpeg());
        EXPECT_EQ(info.originals[0].originalFileName, "a.jpg");
      });
  withDependencies(
      [&](DependencyValues& values) {
        values.set<PhotosLibraryClient>(PhotosLibraryClient::folderLibrary(
            [&folder] { return folder.path() / "none"; }, [](const std::string&) {}));
      },
      [&] { EXPECT_TRUE(PhotosAssetInfo::fetch({held}).empty()) << "without a library no asset is found"; });
}

// Both backends read the same facts from the shared fixtures.
// The generated stand-in for a camera's JPEG with a position (used where
// the shared fixtures are absent) reads back as written, by both backends;
// south and west are negative.
TEST(ImageMetadataReaderOnGeneratedFiles, AJPEGsGPSPositionAndCaptureDateReadBack) {
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "GPS.jpg";
  testing::writeJPEG(path, testing::JPEGFixture{.width = 32, .height = 24, .dateTimeOriginal = "2026:06:14 10:05:00",
                                                .gpsLatitude = -33.8568, .gpsLongitude = -70.6483});
  const ImageMetadataReader imageIO(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const ImageMetadataReader exifTool(
      MetadataReader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()))));
  const URL url = URL::fileURL(path.string());
  const ImageMetadata a = imageIO.read(url), b = exifTool.read(url);
  ASSERT_TRUE(a.gps.has_value());
  // EXIF keeps a coordinate as unsigned rationals with a hemisphere letter, so the sign has to be
  // restored from the letter and a little precision may be lost. The value is therefore held to
  // what was written within 1e-6, but to the other backend, which reads the same rationals, within
  // 1e-9.
  EXPECT_NEAR(a.gps->latitude, -33.8568, 1e-6);
  EXPECT_NEAR(a.gps->longitude, -70.6483, 1e-6);
  ASSERT_TRUE(b.gps.has_value());
  EXPECT_NEAR(b.gps->latitude, a.gps->latitude, 1e-9);
  EXPECT_NEAR(b.gps->longitude, a.gps->longitude, 1e-9);
  EXPECT_TRUE(a.captureDateTime.has_value());
  EXPECT_EQ(a.captureDateTime, b.captureDateTime);
  EXPECT_EQ(a.pixelSize, PixelSize(32, 24));
}

// A capture date that names no day (a camera's unset clock, February 30)
// leaves the photo undated through either backend; a sound one is read.
TEST(ImageMetadataReaderOnGeneratedFiles, ACaptureDateThatNamesNoDayLeavesThePhotoUndated) {
  testing::TemporaryDirectory folder;
  const ImageMetadataReader imageIO(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const ImageMetadataReader exifTool(
      MetadataReader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()))));
  // All zeros, a day the month lacks and an hour of 25 each drop the whole date; no part of it is
  // kept or rolled over into the next day. The last case shows that the same writer and readers do
  // deliver a date when it is sound.
  const struct {
    const char* name;
    const char* stored;
    std::optional<CaptureDateTime> read;
  } cases[] = {
      {"unset.jpg", "0000:00:00 00:00:00", std::nullopt},
      {"thirtieth.jpg", "2021:02:30 10:00:00", std::nullopt},
      {"hour.jpg", "2021:02:03 25:00:00", std::nullopt},
      {"sound.jpg", "2021:02:28 10:00:00", CaptureDateTime{2021, 2, 28, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.name;
    testing::writeJPEG(path, testing::JPEGFixture{.width = 16, .height = 16, .dateTimeOriginal = c.stored});
    const URL url = URL::fileURL(path.string());
    EXPECT_EQ(imageIO.read(url).captureDateTime, c.read);
    EXPECT_EQ(exifTool.read(url).captureDateTime, c.read);
  }
}

// A HEIC's orientation is its container's turn when it has one, whatever its
// EXIF says, and its EXIF Orientation otherwise; the sizes follow, through
// either backend.
TEST(ImageMetadataReaderOnGeneratedFiles, AHEICsOrientationIsItsContainersTurnThroughBothBackends) {
  testing::TemporaryDirectory folder;
  const ImageMetadataReader imageIO(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const ImageMetadataReader exifTool(
      MetadataReader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()))));
  struct Case {
    int container, exif;
    std::optional<ImageOrientation> orientation;
  };
  // A container value of 1 means no turn. Then the EXIF value decides, so 1 with EXIF 6 gives
  // right, and 1 with EXIF 0 leaves the orientation empty. In the other cases the container's turn
  // wins, as 3 does over an EXIF 1.
  const Case cases[] = {
      {6, 6, ImageOrientation::right}, {8, 8, ImageOrientation::left}, {6, 0, ImageOrientation::right},
      {8, 6, ImageOrientation::left},  {1, 6, ImageOrientation::right}, {3, 1, ImageOrientation::down},
      {1, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "container " << c.container << ", EXIF " << c.exif);
    // The cases all rewrite this one path, so a reader that kept its answer by path would return
    // the previous case's.
    const auto path = folder.path() / "IMG_0001.HEIC";
    testing::writeHEIC(path,
                       {.width = 64, .height = 48, .containerOrientation = c.container, .exifOrientation = c.exif});
    const URL url = URL::fileURL(path.string());
    // An empty orientation counts as no turn, so the expected sides are not swapped.
    const bool transposed = c.orientation && isTransposing(*c.orientation);
    for (const ImageMetadata& read : {imageIO.read(url), exifTool.read(url)}) {
      EXPECT_EQ(read.orientation, c.orientation);
      // The pixel size is the one before the turn in every case; only the oriented size swaps its
      // sides.
      EXPECT_EQ(read.pixelSize, PixelSize(64, 48));
      EXPECT_EQ(read.orientedPixelSize, transposed ? PixelSize(48, 64) : PixelSize(64, 48));
      EXPECT_EQ(read.cameraModel, "Phone");
      EXPECT_EQ(read.imageType, ImageType::heic());
    }
  }
}

// TIFFs of two directories whose picture is the first page: a document as
// a scanner writes it, its first directory a page of several and its second,
// smaller and turned, the full-resolution image (ExifTool reports that one's
// size and turn); and a picture after its thumbnail, as some writers put a
// reduced copy first (exiv2 reports the thumbnail's size). The record is the
// first page's through either backend, at the size the image reader decodes.
TEST(ImageMetadataReaderOnGeneratedFiles, ATIFFOfSeveralDirectoriesIsItsFirstPageThroughBothBackends) {
  struct Directory {
    std::uint32_t width, height, subfileType;
    std::uint16_t orientation;
  };
  struct Case {
    const char* name;
    std::vector<Directory> directories;
  };
  // First page does not mean first directory. The scan's first directory is a page and is taken,
  // while in the other file the first one is marked as a reduced copy and is passed over. Both
  // files must give 64 by 48, not the 40 by 30 of their other directory.
  const Case cases[] = {
      {"scan.tif", {{64, 48, FILETYPE_PAGE, ORIENTATION_TOPLEFT}, {40, 30, 0, ORIENTATION_RIGHTTOP}}},
      {"thumbnail-first.tif", {{40, 30, FILETYPE_REDUCEDIMAGE, ORIENTATION_TOPLEFT}, {64, 48, 0, ORIENTATION_TOPLEFT}}},
  };
  testing::TemporaryDirectory folder;
  const ImageMetadataReader imageIO(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const ImageMetadataReader exifTool(
      MetadataReader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.name;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tiff);
    for (const Directory& directory : c.directories) {
      // Tags belong to the directory being written. libtiff starts the next one with its defaults,
      // so all of them are set again on each pass.
      TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, directory.subfileType);
      TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, directory.width);
      TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, directory.height);
      TIFFSetField(tiff, TIFFTAG_ORIENTATION, directory.orientation);
      TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, directory.height);
      // One 8-bit sample per pixel, so a scanline takes as many bytes as the directory is wide.
      // The same grey row serves for each line.
      const std::vector<std::uint8_t> row(directory.width, 128);
      for (std::uint32_t y = 0; y < directory.height; ++y)
        ASSERT_GE(TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(row.data()), y, 0), 0);
      // Ends this directory and starts a new one; without it both passes would land in the same
      // directory.
      ASSERT_TRUE(TIFFWriteDirectory(tiff));
    }
    // Closing writes out what libtiff still holds, which must happen before a reader opens the
    // path.
    TIFFClose(tiff);
    const URL url = URL::fileURL(path.string());
    for (const ImageMetadata& read : {imageIO.read(url), exifTool.read(url)}) {
      EXPECT_EQ(read.pixelSize, PixelSize(64, 48));
      EXPECT_EQ(read.orientedPixelSize, PixelSize(64, 48));
      EXPECT_EQ(read.orientation, ImageOrientation::up);
      EXPECT_EQ(read.imageType, ImageType::fromContentType(UTType::tiff()));
    }
    // The picture reader has to choose the same directory as the metadata readers, or the size
    // stored would not be that of the picture shown.
    const ImagePtr decoded = readImageFileOrThrow(path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->extent(), (Rect{0, 0, 64, 48}));
  }
}

// A file whose EXIF and XMP Orientations disagree is stored with the one
// its picture is drawn with, through either backend: the EXIF one, and the
// XMP one only where there is no EXIF one (an EXIF 0 or 9 draws it as
// stored). ExifTool prefers a PNG's XMP to its EXIF, and reads an EXIF
// block after one exiv2 refuses.
TEST(ImageMetadataReaderOnGeneratedFiles, DisagreeingOrientationsAreReadAsThePictureIsDrawn) {
  testing::TemporaryDirectory folder;
  // One ExifTool instance does both jobs: it writes the tags in `tagged` and answers for the
  // second reader.
  const auto exifTool = ExifToolStayOpen::make(ExifToolScript());
  const ImageMetadataReader imageIO(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const ImageMetadataReader imported(MetadataReader(std::make_shared<ExifToolMetadataBackend>(exifTool)));
  // The EXIF and XMP Orientations, through ExifTool (0 writes none).
  const auto tagged = [&](const std::filesystem::path& path, int exif, int xmp) {
    // Keeps ExifTool from leaving a backup copy beside the file.
    std::vector<std::string> arguments{"-overwrite_original"};
    // A negative value writes no EXIF tag. 0 is written, because a tag that holds 0 is a case of
    // its own. The # makes ExifTool take the number as it stands, without translating it from a
    // text form.
    if (exif >= 0) arguments.push_back("-EXIF:Orientation#=" + std::to_string(exif));
    if (xmp > 0) arguments.push_back("-XMP-tiff:Orientation#=" + std::to_string(xmp));
    arguments.push_back(path.string());
    exifTool->execute(arguments);
  };
  const auto png = [&](const std::filesystem::path& path, int exif, int xmp) {
    testing::writePNG(path, {.width = 64, .height = 48, .gray = false, .samples = std::vector<double>(64 * 48 * 3, 0.5)});
    tagged(path, exif, xmp);
  };
  const auto jpeg = [&](const std::filesystem::path& path, int exif, int xmp) {
    testing::writeJPEG(path, {.width = 64, .height = 48});
    tagged(path, exif, xmp);
  };
  // A JPEG whose first EXIF block exiv2 refuses (its byte order is no
  // byte order) before the one ExifTool reads: drawn as stored.
  const auto jpegAfterARefusedBlock = [&](const std::filesystem::path& path, int exif, int xmp) {
    // The orientation passed in ends up in the block ExifTool writes, which will be the later of
    // the two. The case for b.jpg passes 6 and still expects no orientation.
    jpeg(path, exif, xmp);
    std::string bytes;
    {
      // The stream is closed at the end of this scope, before the same path is opened for writing.
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Explicit lengths keep the zero bytes inside the literals. The block is 14 + 20 = 34 bytes
    // long: the Exif header, then XX where II or MM would name the byte order.
    const std::string block = std::string("Exif\0\0XX\x2A\0\x08\0\0\0", 14) + std::string(20, '\0');
    // A JPEG segment's length counts its own two bytes, so 36 is stored: a high byte of 0 from the
    // literal and a low byte of 36.
    const std::string segment = std::string("\xFF\xE1\0", 3) + static_cast<char>(block.size() + 2) + block;
    // The first two bytes are the start-of-image marker, which must stay in front. The new segment
    // goes right after it and so comes before the EXIF block already in the file.
    std::ofstream(path, std::ios::binary) << bytes.substr(0, 2) + segment + bytes.substr(2);
  };
  const auto tiff = [&](const std::filesystem::path& path, int exif, int xmp) {
    testing::TIFFFixture fixture;
    fixture.width = 64;
    fixture.height = 48;
    fixture.samples.assign(64 * 48 * 3, 0.5);
    testing::writeTIFF(path, fixture);
    tagged(path, exif, xmp);
  };
  // Here the fixture writes both tags itself, and an EXIF value of 0 stands for none: 0 with XMP 8
  // is drawn left, whereas the 0 written into a PNG shuts its XMP out.
  const auto heif = [](testing::HEICFixture::Codec codec) {
    return [codec](const std::filesystem::path& path, int exif, int xmp) {
      testing::writeHEIC(path,
                         {.width = 64, .height = 48, .exifOrientation = exif, .xmpOrientation = xmp, .codec = codec});
    };
  };
  using Writer = std::function<void(const std::filesystem::path&, int, int)>;
  const struct {
    const char* name;
    Writer write;
    int exif, xmp;  // -1: no EXIF Orientation (PNG, JPEG, TIFF)
    std::optional<ImageOrientation> drawn;
  } cases[] = {
      {"a.png", png, 1, 6, ImageOrientation::up},
      {"a.png", png, 6, 3, ImageOrientation::right},
      {"a.png", png, 0, 6, std::nullopt},
      {"a.png", png, 9, 6, std::nullopt},
      {"a.png", png, -1, 6, ImageOrientation::right},
      {"a.avif", heif(testing::HEICFixture::Codec::av1), 1, 6, ImageOrientation::up},
      {"a.avif", heif(testing::HEICFixture::Codec::av1), 6, 3, ImageOrientation::right},
      {"a.avif", heif(testing::HEICFixture::Codec::av1), 0, 8, ImageOrientation::left},
      {"a.heic", heif(testing::HEICFixture::Codec::hevc), 1, 6, ImageOrientation::up},
      {"a.jpg", jpeg, 1, 6, ImageOrientation::up},
      {"b.jpg", jpegAfterARefusedBlock, 6, 0, std::nullopt},
      {"a.tif", tiff, 3, 6, ImageOrientation::down},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ", EXIF " << c.exif << ", XMP " << c.xmp);
    const auto path = folder.path() / c.name;
    c.write(path, c.exif, c.xmp);
    const bool transposed = c.drawn && isTransposing(*c.drawn);
    const URL url = URL::fileURL(path.string());
    for (const ImageMetadata& read : {imageIO.read(url), imported.read(url)}) {
      EXPECT_EQ(read.orientation, c.drawn);
      EXPECT_EQ(read.pixelSize, PixelSize(64, 48));
      EXPECT_EQ(read.orientedPixelSize, transposed ? PixelSize(48, 64) : PixelSize(64, 48));
    }
    // The picture is turned by that orientation.
    EXPECT_EQ(imageFileOrientation(path), exifOrientation(c.drawn.value_or(ImageOrientation::up)));
  }
}

// What a photo stores as its size and orientation, through the import's
// backend and the folder index's alike, is the picture its readers draw: a
// DNG at the visible area LibRaw draws (its DefaultCrop is not drawn),
// turned as LibRaw turns it (a mirroring Orientation is drawn as stored),
// and a HEIF or AVIF at the clean aperture its container crops it to,
// before and after its turn.
TEST(ImageMetadataReaderOnGeneratedFiles, TheStoredSizeAndOrientationAreThoseOfThePictureDrawn) {
  testing::TemporaryDirectory folder;
  const ImageMetadataReader imageIO(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const ImageMetadataReader exifTool(
      MetadataReader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()))));
  const auto dng = [&](int orientation, std::array<float, 4> crop) {
    // Captured by value: the writer is called after the factory has returned, when its parameters
    // are gone.
    return [=](const std::filesystem::path& path) {
      testing::DNGDescription d;
      d.width = 240;
      d.height = 180;
      // These borders lie outside the width and height above: the picture drawn is still 240 by
      // 180.
      d.leftMargin = 2;
      d.topMargin = 2;
      d.rightMargin = 4;
      d.bottomMargin = 2;
      d.orientation = orientation;
      d.defaultCrop = crop;
      d.scene = [](int x, int y, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.2 + 0.001 * (x + y); };
      testing::writeDNG(path, d);
    };
  };
  const auto heif = [](testing::HEICFixture::Codec codec, int turn, std::optional<std::array<int, 4>> aperture) {
    return [=](const std::filesystem::path& path) {
      // Container and EXIF get the same turn, so which of them wins plays no part here; only the
      // crop and its order with the turn are at stake.
      testing::writeHEIC(path, {.width = 64, .height = 48, .containerOrientation = turn, .exifOrientation = turn,
                                .codec = codec, .cleanAperture = aperture});
    };
  };
  const auto drawnRAW = [](const std::filesystem::path& path) {
    // Measures the picture after LibRaw has turned it, so a DNG of orientation 6 comes out 180 by
    // 240.
    return LibRAWNativeDomainImage(path, {false, LibRAWDemosaic::custom}).makeCIImage({})->extent().size();
  };
  const auto drawnImage = [](const std::filesystem::path& path) {
    const ImagePtr image = readImageFile(path);
    // A file that cannot be read gives an empty size, which fails the comparison below under the
    // case's name instead of dereferencing null.
    return image ? image->extent().size() : Size{};
  };
  using Drawn = std::function<Size(const std::filesystem::path&)>;
  using HEVC = testing::HEICFixture;
  // The crop {6, 4, 228, 170} leaves a DNG's size alone, while a HEIF's aperture {6, 4, 40, 30}
  // makes its stored size 40 by 30. With a turn of 6 that stays the stored size, and the picture
  // is drawn 30 by 40. The mirroring orientations 2 and 5 of a DNG are stored as up.
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> write;
    Drawn drawn;
    std::optional<ImageOrientation> orientation;
    PixelSize stored;
  } cases[] = {
      {"up.dng", dng(1, {}), drawnRAW, ImageOrientation::up, PixelSize(240, 180)},
      {"cropped.dng", dng(1, {6, 4, 228, 170}), drawnRAW, ImageOrientation::up, PixelSize(240, 180)},
      {"right.dng", dng(6, {6, 4, 228, 170}), drawnRAW, ImageOrientation::right, PixelSize(240, 180)},
      {"left.dng", dng(8, {}), drawnRAW, ImageOrientation::left, PixelSize(240, 180)},
      {"down.dng", dng(3, {}), drawnRAW, ImageOrientation::down, PixelSize(240, 180)},
      {"mirrored.dng", dng(2, {}), drawnRAW, ImageOrientation::up, PixelSize(240, 180)},
      {"transposed.dng", dng(5, {}), drawnRAW, ImageOrientation::up, PixelSize(240, 180)},
      {"cropped.heic", heif(HEVC::Codec::hevc, 1, std::array{6, 4, 40, 30}), drawnImage, ImageOrientation::up,
       PixelSize(40, 30)},
      {"cropped-right.heic", heif(HEVC::Codec::hevc, 6, std::array{6, 4, 40, 30}), drawnImage,
       ImageOrientation::right, PixelSize(40, 30)},
      {"cropped-left.avif", heif(HEVC::Codec::av1, 8, std::array{10, 8, 42, 32}), drawnImage,
       ImageOrientation::left, PixelSize(42, 32)},
      {"cropped.avif", heif(HEVC::Codec::av1, 1, std::array{0, 0, 50, 40}), drawnImage, ImageOrientation::up,
       PixelSize(50, 40)},
      {"whole-right.heic", heif(HEVC::Codec::hevc, 6, std::nullopt), drawnImage, ImageOrientation::right,
       PixelSize(64, 48)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.name;
    c.write(path);
    const Size drawn = c.drawn(path);
    const bool transposed = c.orientation && isTransposing(*c.orientation);
    // The picture drawn is the stored size turned by the orientation.
    const auto side = [](std::int64_t pixels) { return static_cast<double>(pixels); };
    EXPECT_EQ(drawn, (transposed ? Size{side(c.stored.height()), side(c.stored.width())}
                                 : Size{side(c.stored.width()), side(c.stored.height())}));
    const URL url = URL::fileURL(path.string());
    for (const ImageMetadata& read : {imageIO.read(url), exifTool.read(url)}) {
      EXPECT_EQ(read.orientation, c.orientation);
      EXPECT_EQ(read.pixelSize, c.stored);
      // Checked before the dereferences below, which need a value.
      ASSERT_TRUE(read.orientedPixelSize);
      EXPECT_EQ(side(read.orientedPixelSize->width()), drawn.width);
      EXPECT_EQ(side(read.orientedPixelSize->height()), drawn.height);
    }
  }
}

// A damaged JPEG that the readers still draw (bytes that belong to no
// marker before its frame header, which libjpeg passes over with a
// warning) is stored at the size drawn through every backend, one that
// reports no size of it (as ExifTool reports none of some such files)
// included.
TEST(ImageMetadataReaderOnGeneratedFiles, ADamagedJPEGTheReadersDrawIsStoredAtItsDrawnSize) {
  testing::TemporaryDirectory folder;
  const ImageMetadataReader imageIO(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const ImageMetadataReader exifTool(
      MetadataReader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()))));
  const auto path = folder.path() / "damaged.jpg";
  testing::writeJPEG(path, {.width = 96, .height = 8});
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // FF C0 is the marker of a baseline frame header, which holds the picture's size. The three
  // bytes go in front of it, and none of them is FF, so none can pass for the start of a marker.
  const auto frame = bytes.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  bytes.insert(frame, "\x13\x37\x42");
  std::ofstream(path, std::ios::binary) << bytes;
  // Settles the premise first: if the picture reader could not draw the file, there would be no
  // drawn size to hold the records to.
  const ImagePtr drawn = readImageFile(path);
  ASSERT_TRUE(drawn);
  ASSERT_EQ(drawn->extent().size(), (Size{96, 8}));
  const URL url = URL::fileURL(path.string());
  // This backend answers no field at all, so its 96 by 8 can only come from the file itself, which
  // the reader must then look at on its own.
  const ImageMetadataReader sizeless(MetadataReader(std::make_shared<FakeBackend>()));
  for (const ImageMetadata& read : {imageIO.read(url), exifTool.read(url), sizeless.read(url)}) {
    EXPECT_EQ(read.pixelSize, PixelSize(96, 8));
    EXPECT_EQ(read.orientedPixelSize, PixelSize(96, 8));
  }
}

// A JPEG that holds a second EXIF block after the camera's (another
// camera's date, make, position and orientation, as an editor leaves one)
// is stored from its first block alone, the one its picture is drawn by,
// through either backend: never a record mixing the two.
TEST(ImageMetadataReaderOnGeneratedFiles, AJPEGOfTwoEXIFBlocksIsReadFromItsFirst) {
  testing::TemporaryDirectory folder;
  const ImageMetadataReader imageIO(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const ImageMetadataReader exifTool(
      MetadataReader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()))));
  const auto first = folder.path() / "first.jpg", path = folder.path() / "two-blocks.jpg";
  const auto scene = [](int, int, std::uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 128; };
  const testing::JPEGFixture camera{.width = 64, .height = 48, .orientation = 6,
                                    .dateTimeOriginal = "2020:05:06 07:08:09", .scene = scene};
  testing::writeJPEG(first, camera);
  testing::writeJPEGOfTwoEXIFBlocks(path, camera,
                                    {.width = 64, .height = 48, .orientation = 3,
                                     .dateTimeOriginal = "2023:01:02 03:04:05", .gpsLatitude = 48.5,
                                     .gpsLongitude = 2.25});
  // Make and model are not named in this test, so a file with the camera's block alone supplies
  // them for the comparison. Its date is asserted so that an empty record cannot pass for
  // agreement.
  const ImageMetadata alone = imageIO.read(URL::fileURL(first.string()));
  ASSERT_EQ(alone.captureDateTime, (CaptureDateTime{2020, 5, 6, 7, 8, 9}));
  const URL url = URL::fileURL(path.string());
  for (const ImageMetadata& read : {imageIO.read(url), exifTool.read(url)}) {
    // The first block's 6 turns 64 by 48 into 48 by 64; the second block's 3 would leave the sides
    // as they are.
    EXPECT_EQ(read.orientation, ImageOrientation::right);
    EXPECT_EQ(read.captureDateTime, alone.captureDateTime);
    EXPECT_EQ(read.cameraMake, alone.cameraMake);
    EXPECT_EQ(read.cameraModel, alone.cameraModel);
    // Only the second block has a position, so one found here would show that the two were mixed.
    EXPECT_FALSE(read.gps.has_value());
    EXPECT_EQ(read.orientedPixelSize, PixelSize(48, 64));
  }
}

// A file named `.raw` is typed as Panasonic's RAW only when it begins as
// theirs do; a Kodak camera's is Kodak's RAW, another maker's RAW at large.
TEST(ImageMetadataReaderOnFixtures, ARAWFileIsTypedByWhatItHoldsNotByItsName) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  testing::TemporaryDirectory folder;
  const ImageMetadataReader imageIO(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const ImageMetadataReader exifTool(
      MetadataReader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()))));
  // Writes a DNG under a .raw name. Only the maker differs between the two files made with it, so
  // that alone must tell Kodak's type from the general one.
  const auto dng = [&](const char* name, const char* make) {
    testing::DNGDescription d;
    d.width = 64;
    d.height = 48;
    d.make = make;
    d.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.4; };
    testing::writeDNG(folder.path() / name, d);
    return folder.path() / name;
  };
  const auto panasonic = folder.path() / "P1000001.raw";
  // The bytes stay those of the .rw2 file; only the name changes, so the type has to come from the
  // content.
  std::filesystem::copy_file(fixtures / "exiftool/Panasonic.rw2", panasonic);
  const struct {
    std::filesystem::path path;
    std::optional<ImageType> type;
  } cases[] = {
      {panasonic, ImageType::fromContentType(UTType("com.panasonic.raw-image"))},
      {dng("DC330.raw", "EASTMAN KODAK COMPANY"), ImageType::fromContentType(UTType("com.kodak.raw-image"))},
      {dng("other.raw", "Pelora"), ImageType::rawImage()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    // Without a value here, an expected type that is unknown would compare equal to a record that
    // has none.
    ASSERT_TRUE(c.type);
    const URL url = URL::fileURL(c.path.string());
    for (const ImageMetadata& read : {imageIO.read(url), exifTool.read(url)}) EXPECT_EQ(read.imageType, c.type);
  }
}

TEST(ImageMetadataReaderOnFixtures, BothBackendsAgree) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const ImageMetadataReader imageIO(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const ImageMetadataReader exifTool(
      MetadataReader(std::make_shared<ExifToolMetadataBackend>(ExifToolStayOpen::make(ExifToolScript()))));
  for (const char* name : {"exiftool/GPS.jpg", "exiv2/exiv2-nikon-d70.jpg", "exifr/IMG_5910.jpg"}) {
    SCOPED_TRACE(name);
    const URL url = URL::fileURL((fixtures / name).string());
    const ImageMetadata a = imageIO.read(url), b = exifTool.read(url);
    // Two empty values are equal as well, so the main fields must be present before the agreement
    // below means anything.
    EXPECT_TRUE(a.cameraMake && a.captureDateTime && a.aperture && a.pixelSize);
    EXPECT_EQ(a.cameraMake, b.cameraMake);
    EXPECT_EQ(a.cameraModel, b.cameraModel);
    EXPECT_EQ(a.aperture, b.aperture);
    EXPECT_EQ(a.shutterSpeed, b.shutterSpeed);
    EXPECT_EQ(a.focalLength, b.focalLength);
    EXPECT_EQ(a.captureDateTime, b.captureDateTime);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.pixelSize, b.pixelSize);
    EXPECT_EQ(a.orientedPixelSize, b.orientedPixelSize);
    // Compared on its own, since the block below is skipped when just one backend has a position.
    EXPECT_EQ(a.gps.has_value(), b.gps.has_value());
    if (a.gps && b.gps) {
      EXPECT_NEAR(a.gps->latitude, b.gps->latitude, 1e-9);
      EXPECT_NEAR(a.gps->longitude, b.gps->longitude, 1e-9);
    }
    EXPECT_EQ(a.imageType, ImageType::jpeg());
  }
  // A known file pins the values themselves, which agreement alone does not: 150 by 91 turned
  // right is 91 by 150.
  const ImageMetadata d70 = imageIO.read(URL::fileURL((fixtures / "exiv2/exiv2-nikon-d70.jpg").string()));
  EXPECT_EQ(d70.orientation, ImageOrientation::right);
  EXPECT_EQ(d70.pixelSize, PixelSize(150, 91));
  EXPECT_EQ(d70.orientedPixelSize, PixelSize(91, 150));
  const ImageMetadata gps = imageIO.read(URL::fileURL((fixtures / "exiftool/GPS.jpg").string()));
  EXPECT_TRUE(gps.gps.has_value());
}

}  // namespace
}  // namespace pelora
