/*
 * Checks reading of XMP sidecars at two levels: the string parsers of XMPSidecarBackend are called
 * directly, and XMPSidecarReader is run on files written to a temporary folder or taken from
 * shared fixtures. The file-based tests share one path: sidecar() builds the XML, write() stores
 * it and returns a URL, and read() yields metadata or throws. FileError stands for bytes or files
 * that could not be read, while MissingField with reason unsupported stands for something that is
 * not a sidecar at all.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "CameraMetadata/MetadataFields.h"
#include "ImageMetadataReader/XMPSidecarReader.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

namespace F = MetadataFields;

// Wraps the given attributes in a single self-closing rdf:Description. Only the xmp, exif and
// photoshop prefixes are declared for them, so an attribute with another prefix would make the XML
// ill-formed in its namespaces and needs its declaration added here.
std::string sidecar(const std::string& attributes) {
  return R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
         R"(<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" )"
         R"(xmlns:exif="http://ns.adobe.com/exif/1.0/" xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/" )" +
         attributes + "/></rdf:RDF></x:xmpmeta>";
}

TEST(XMPSidecarBackend, ParsesDatesOffsetsAndRatings) {
  using B = XMPSidecarBackend;
  // The result is wall-clock time: the fraction .78 is dropped and +02:00 does not shift the hour,
  // which stays 12. A time without seconds, or a bare date, gives no value rather than one filled
  // with zeros.
  EXPECT_EQ(B::parseDateTime("2023-05-01T12:34:56.78+02:00"), (DateTimeOriginalValue{2023, 5, 1, 12, 34, 56}));
  EXPECT_EQ(B::parseDateTime("2023-05-01T12:34"), std::nullopt);
  EXPECT_EQ(B::parseDateTime("2023-05-01"), std::nullopt);
  struct OffsetCase {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  // Offsets are signed seconds: -05:30 is -(5 × 3600 + 30 × 60) = -19800. Z must give 0, which
  // differs from nullopt, the answer for text that has no zone, stops before the seconds or has an
  // impossible offset such as +99:00.
  for (const auto& c : {OffsetCase{"2023-05-01T12:34:56.78+02:00", 7200}, OffsetCase{"2023-05-01T12:34:56-05:30", -19800},
                        OffsetCase{"2023-05-01T12:34:56Z", 0}, OffsetCase{"2023-05-01T12:34:56", std::nullopt},
                        OffsetCase{"2023-05-01T12:34", std::nullopt}, OffsetCase{"2023-05-01", std::nullopt},
                        OffsetCase{"2023-05-01T12:34:56+99:00", std::nullopt}}) {
    auto zone = B::parseOffset(c.text);
    EXPECT_EQ(zone ? std::optional(zone->secondsFromGMT(Date())) : std::nullopt, c.seconds) << c.text;
  }
  // The whole string must be an integer, so a decimal point or a leading space rejects it; the
  // negative rating -1 is a valid value.
  EXPECT_EQ(B::parseRating("5"), 5);
  EXPECT_EQ(B::parseRating("-1"), -1);
  EXPECT_EQ(B::parseRating("5.0"), std::nullopt);
  EXPECT_EQ(B::parseRating(" 5"), std::nullopt);
}

class XMPSidecarReaderTest : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before the URL is returned. Writing the same name again replaces the earlier content.
  URL write(const std::string& name, const std::string& bytes) {
    const auto path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return URL::fileURL(path.string());
  }
  testing::TemporaryDirectory folder;
};

TEST_F(XMPSidecarReaderTest, ExifDateWinsOverPhotoshopDateWithItsOwnOffset) {
  // Only the Photoshop date carries an offset here. Date and offset must come from the same
  // property, so the result has no offset; 7200 would mean that the two were mixed.
  const auto metadata = XMPSidecarReader::standard().read(
      write("a.xmp", sidecar(R"(exif:DateTimeOriginal="2023-05-01T12:34:56" )"
                             R"(photoshop:DateCreated="2022-01-01T00:00:00+02:00" xmp:Rating="-1")")));
  EXPECT_EQ(metadata.captureDateTime, (CaptureDateTime{2023, 5, 1, 12, 34, 56}));
  EXPECT_EQ(metadata.captureOffsetSeconds, std::nullopt);
  EXPECT_EQ(metadata.rating, -1);
  EXPECT_EQ(metadata.originalFileName, "a.xmp");
  EXPECT_EQ(metadata.imageType, std::nullopt);
  EXPECT_EQ(metadata.cameraMake, std::nullopt);

  // Without an EXIF date the Photoshop date is used, together with its own zone: Z is reported as
  // a known offset of 0, not as a missing one.
  const auto photoshop = XMPSidecarReader::standard().read(
      write("b.xmp", sidecar(R"(photoshop:DateCreated="2023-05-01T12:34:56Z")")));
  EXPECT_EQ(photoshop.captureDateTime, (CaptureDateTime{2023, 5, 1, 12, 34, 56}));
  EXPECT_EQ(photoshop.captureOffsetSeconds, 0);
  EXPECT_EQ(photoshop.rating, std::nullopt);
}

TEST_F(XMPSidecarReaderTest, BytesThatAreNoXMPAreACorruptFile) {
  // Covers an empty file, plain text and a tag cut off before its end. All three must end in the
  // same error code, and the error must name the file.
  for (const char* bytes : {"", "just some words\n", "<x:xmpmeta"}) {
    const URL url = write("c.xmp", bytes);
    try {
      XMPSidecarReader::standard().read(url);
      ADD_FAILURE() << "read " << bytes;
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, FileError::Code::fileReadCorruptFile) << bytes;
      EXPECT_EQ(error.path, url.fileSystemPath());
    }
  }
  try {
    XMPSidecarReader::standard().read(URL::fileURL((folder.path() / "missing.xmp").string()));
    ADD_FAILURE() << "read a missing file";
  } catch (const FileError& error) {
    // A file that does not exist keeps its own code, so callers can tell it from a corrupt one.
    EXPECT_EQ(error.code, FileError::Code::fileNoSuchFile);
  }
}

// A sidecar that is a FIFO (which would hold the folder's sync), a link to
// /dev/zero, a folder or a file of gigabytes is refused at once: as no
// sidecar by its type, or by its file's error.
TEST_F(XMPSidecarReaderTest, ASidecarThatIsNoRegularFileOfItsSizeIsRefusedAtOnce) {
  const auto path = folder.path() / "e.xmp";
  // Every kind is placed at the same .xmp path, so the name looks like a sidecar and only the
  // nature of the file can cause the refusal.
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(path, kind);
    try {
      XMPSidecarReader::standard().read(URL::fileURL(path.string()));
      ADD_FAILURE() << "read " << describe(kind);
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, FileError::Code::fileReadUnknown) << describe(kind);
      EXPECT_EQ(error.path, path.string());
    } catch (const MissingField& error) {
      EXPECT_EQ(error, MissingField(F::DateTimeOriginal, MissingField::Reason::unsupported)) << describe(kind);
    }
  }
}

TEST_F(XMPSidecarReaderTest, AFileOfAnotherTypeIsNotServed) {
  try {
    // The content is a well-formed sidecar, so the refusal rests on the .jpg name and not on the
    // bytes.
    XMPSidecarReader::standard().read(write("d.jpg", sidecar(R"(xmp:Rating="2")")));
    ADD_FAILURE() << "read";
  } catch (const MissingField& error) {
    EXPECT_EQ(error, MissingField(F::DateTimeOriginal, MissingField::Reason::unsupported));
  }
}

TEST(XMPSidecarReaderOnFixtures, ReadsALightroomSidecar) {
  // Introduces the name fixtures, the folder from which the paths below are built.
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const auto metadata = XMPSidecarReader::standard().read(URL::fileURL((fixtures / "exifr/IMG_5910.xmp").string()));
  EXPECT_EQ(metadata.captureDateTime, (CaptureDateTime{2015, 6, 11, 10, 29, 26}));
  EXPECT_EQ(metadata.captureOffsetSeconds, std::nullopt);
  EXPECT_EQ(metadata.rating, 3);
  EXPECT_EQ(metadata.originalFileName, "IMG_5910.xmp");
  try {
    XMPSidecarReader::standard().read(URL::fileURL((fixtures / "exifr/IMG_5910.jpg").string()));
    ADD_FAILURE() << "read a JPEG as sidecar";
  } catch (const MissingField& error) {
    EXPECT_EQ(error, MissingField(F::DateTimeOriginal, MissingField::Reason::unsupported));
  }
}

}  // namespace
}  // namespace pelora
