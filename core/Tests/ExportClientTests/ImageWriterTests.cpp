#include "ExportClient/Internal/ImageWriterService.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "Concurrency/SystemRefusal.h"
#include "Concurrency/Threads.h"
#include "ExifTool/ExifToolError.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExportClient/ExportClient.h"
#include "ExportClient/Internal/ExportBatchRun.h"
#include "ExportClient/Internal/ImageEncoding.h"
#include "ImageEngine/Bitmap.h"
#include "IssueReporting/IssueReporting.h"
#include "ExportClientTests/ExportTestSupport.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using namespace pelora::testing;
using F = ExportFormat;

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::int64_t intTag(const ExifToolDictionary& tags, const char* name) {
  auto found = tags.find(name);
  return found == tags.end() || !found->second.intValue ? -1 : *found->second.intValue;
}
std::string textTag(const ExifToolDictionary& tags, const char* name) {
  auto found = tags.find(name);
  if (found == tags.end()) return "<none>";
  if (found->second.string) return *found->second.string;
  if (found->second.doubleValue) return std::to_string(*found->second.doubleValue);
  return "<no text>";
}

// The first luminance quantisation values of a JPEG, in file order.
std::vector<int> luminanceQuantisation(const std::vector<std::uint8_t>& jpeg) {
  for (std::size_t i = 2; i + 4 < jpeg.size();) {
    if (jpeg[i] != 0xFF) return {};
    const int marker = jpeg[i + 1];
    const std::size_t length = (jpeg[i + 2] << 8) | jpeg[i + 3];
    if (marker == 0xDB && (jpeg[i + 4] & 0x0F) == 0) return {jpeg[i + 5], jpeg[i + 6], jpeg[i + 7], jpeg[i + 8]};
    i += 2 + length;
  }
  return {};
}

// The filter type of every row of an 8-bit RGB PNG.
std::set<int> pngRowFilters(const std::vector<std::uint8_t>& png, int width, int height) {
  std::vector<std::uint8_t> compressed;
  for (std::size_t i = 8; i + 8 <= png.size();) {
    const std::size_t length = (std::size_t{png[i]} << 24) | (png[i + 1] << 16) | (png[i + 2] << 8) | png[i + 3];
    if (std::string(png.begin() + i + 4, png.begin() + i + 8) == "IDAT")
      compressed.insert(compressed.end(), png.begin() + i + 8, png.begin() + i + 8 + length);
    i += 12 + length;
  }
  const std::size_t stride = 1 + 3 * static_cast<std::size_t>(width);
  std::vector<std::uint8_t> rows(stride * height);
  uLongf size = rows.size();
  EXPECT_EQ(uncompress(rows.data(), &size, compressed.data(), compressed.size()), Z_OK);
  std::set<int> filters;
  for (int y = 0; y < height; ++y) filters.insert(rows[y * stride]);
  return filters;
}

class ImageWriterTest : public ::testing::Test {
 protected:
  // Writes the photo "a.jpg" (a gradient of `size`) in `format` and
  // answers the file.
  fs::path write(const ExportFormat& format, std::pair<int, int> size = {600, 400}, std::string name = "out") {
    renders.sizes["a.jpg"] = size;
    const fs::path path = folder.path() / name;
    withExportDependencies(renders, [&] {
      writer.exportImage(renderOf("a.jpg"), format, URL::fileURL(path.string()));
    });
    return path;
  }

  // A JPEG of 16 × 16 named `name` whose EXIF `edit` changed, made the
  // source of the photo "a.jpg".
  fs::path sourceWithExif(const std::string& name, const std::function<void(Exiv2::ExifData&)>& edit) {
    const fs::path original = folder.path() / name;
    JPEGFixture jpeg;
    jpeg.width = 16;
    jpeg.height = 16;
    writeJPEG(original, jpeg);
    auto image = Exiv2::ImageFactory::open(original.string());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    edit(exif);
    image->setExifData(exif);
    image->writeMetadata();
    renders.sourceFiles["a.jpg"] = original;
    return original;
  }

  TemporaryDirectory folder;
  FakeRenderService renders;
  ImageWriterService writer;
};

TEST_F(ImageWriterTest, ScalesDownToTheEdgeAndNeverUp) {
  struct Case {
    F::Size size;
    std::pair<int, int> render;
    std::int64_t width, height;
  } cases[] = {
      {F::LongEdge{2048}, {6000, 4000}, 2048, 1365},
      {F::ShortEdge{8000}, {6000, 4000}, 6000, 4000},
      {F::ShortEdge{100}, {600, 400}, 150, 100},
      {F::FullSize{}, {601, 401}, 601, 401},
  };
  for (const auto& c : cases) {
    const auto tags = readTags(write({.colorSpace = F::ColorSpace::sRGB, .dataFormat = F::JPGFormat{0.5}, .size = c.size},
                                     c.render));
    EXPECT_EQ(intTag(tags, "ImageWidth"), c.width);
    EXPECT_EQ(intTag(tags, "ImageHeight"), c.height);
  }
}

TEST_F(ImageWriterTest, EncodesEachFormatWithItsOptions) {
  const auto jpeg = write({.dataFormat = F::JPGFormat{0.8}}, {600, 400}, "q80.jpg");
  // libjpeg's quality 80 scales the standard table to 40 %.
  EXPECT_EQ(luminanceQuantisation(bytesOf(jpeg)), (std::vector<int>{6, 4, 5, 6}));

  const auto tiff = write({.dataFormat = F::TIFFFormat{ExportPixelFormat::rgba16, TIFFCompressionMethod::zip}},
                          {600, 400}, "zip.tiff");
  auto tags = readTags(tiff);
  EXPECT_EQ(intTag(tags, "Compression"), 8);
  EXPECT_EQ(textTag(tags, "BitsPerSample"), "16 16 16");
  EXPECT_EQ(intTag(tags, "SamplesPerPixel"), 3);

  for (auto [method, code] : {std::pair{TIFFCompressionMethod::noCompression, 1}, {TIFFCompressionMethod::lzw, 5},
                              {TIFFCompressionMethod::packbits, 32773}}) {
    tags = readTags(write({.dataFormat = F::TIFFFormat{ExportPixelFormat::rgba8, method}}, {60, 40}, "c.tiff"));
    EXPECT_EQ(intTag(tags, "Compression"), code);
    EXPECT_EQ(textTag(tags, "BitsPerSample"), "8 8 8");
  }

  const auto paeth = write({.dataFormat = F::PNGFormat{ExportPixelFormat::rgba8, PNGCompressionFilter::paeth}},
                           {600, 400}, "paeth.png");
  EXPECT_EQ(pngRowFilters(bytesOf(paeth), 600, 400), std::set<int>{4});
  const auto none = write({.dataFormat = F::PNGFormat{ExportPixelFormat::rgba8, PNGCompressionFilter::noFilters}},
                          {600, 400}, "none.png");
  EXPECT_EQ(pngRowFilters(bytesOf(none), 600, 400), std::set<int>{0});
  tags = readTags(write({.dataFormat = F::PNGFormat{ExportPixelFormat::rgba16, PNGCompressionFilter::adaptive}},
                        {60, 40}, "16.png"));
  EXPECT_EQ(intTag(tags, "BitDepth"), 16);
  EXPECT_EQ(intTag(tags, "ColorType"), 2);  // RGB, no alpha

  for (const auto& heif : {F::DataFormat{F::HEIFFormat{0.7}}, F::DataFormat{F::HEIF10Format{0.7}}}) {
    tags = readTags(write({.dataFormat = heif}, {64, 48}, "a.heif"));
    EXPECT_EQ(intTag(tags, "ImageWidth"), 64);
    EXPECT_EQ(intTag(tags, "ImageHeight"), 48);
    EXPECT_EQ(textTag(tags, "Software"), "Pelora");
  }
}

// x265 waits for ever for a thread the system refused it: a HEIF export
// whose encoder threads are refused fails with the system's refusal at
// once, and encodes when tried again.
TEST(HEIFEncoding, AnEncodeWhoseThreadsTheSystemRefusesFailsWithTheRefusalAndSucceedsWhenTriedAgain) {
  Bitmap bitmap(PixelFormat::rgba8, 64, 48);
  ExpectedIssues refusal("refused to start another thread");
  {
    RefusedThreadStarts refused(1);
    EXPECT_THROW(encodeHEIC(bitmap.view(), 0.8, {}, {}, ""), SystemRefusalError);
    EXPECT_EQ(refused.refused(), 1);
  }
  EXPECT_FALSE(encodeHEIC(bitmap.view(), 0.8, {}, {}, "").empty());
  EXPECT_EQ(refusal.matched(), 1);
}

// The source's EXIF version stays when it is 0231 or later (its tags may
// need it: CompositeImage needs 0232); an older one becomes 0231.
TEST_F(ImageWriterTest, TheSourcesExifVersionStaysFrom0231On) {
  for (const auto& [source, written] : std::vector<std::pair<std::string, std::string>>{
           {"0232", "0232"}, {"0231", "0231"}, {"0230", "0231"}, {"0221", "0231"}}) {
    SCOPED_TRACE(source);
    const fs::path original = folder.path() / ("source-" + source + ".jpg");
    JPEGFixture jpeg;
    jpeg.width = 16;
    jpeg.height = 16;
    jpeg.dateTimeOriginal = "2024:05:01 12:00:00";
    writeJPEG(original, jpeg);
    {
      auto image = Exiv2::ImageFactory::open(original.string());
      image->readMetadata();
      Exiv2::ExifData exif = image->exifData();
      Exiv2::DataValue version(reinterpret_cast<const Exiv2::byte*>(source.data()), 4, Exiv2::invalidByteOrder,
                               Exiv2::undefined);
      exif["Exif.Photo.ExifVersion"] = version;
      image->setExifData(exif);
      image->writeMetadata();
    }
    ASSERT_EQ(textTag(readTags(original), "ExifVersion"), source);
    renders.sourceFiles["a.jpg"] = original;
    const auto tags = readTags(write({.dataFormat = F::JPGFormat{0.9}}, {60, 40}, "version-" + source + ".jpg"));
    EXPECT_EQ(textTag(tags, "ExifVersion"), written);
    EXPECT_EQ(textTag(tags, "DateTimeOriginal"), "2024:05:01 12:00:00");
  }
}

// A source JPEG that holds a second EXIF block after the camera's (another
// date and a position, as an editor leaves one) is exported with its first
// block's metadata alone, as the import and the folder index read it;
// nothing of the copy ExifTool read is left in the temporary folder.
TEST_F(ImageWriterTest, ASourceOfTwoEXIFBlocksIsExportedWithItsFirstBlocksMetadata) {
  JPEGFixture camera;
  camera.width = camera.height = 16;
  camera.dateTimeOriginal = "2020:05:06 07:08:09";
  JPEGFixture editor = camera;
  editor.dateTimeOriginal = "2023:01:02 03:04:05";
  editor.gpsLatitude = 48.5;
  editor.gpsLongitude = 2.25;
  const fs::path source = folder.path() / "two-blocks.jpg";
  writeJPEGOfTwoEXIFBlocks(source, camera, editor);
  renders.sourceFiles["a.jpg"] = source;
  const auto tags = readTags(write({.dataFormat = F::JPGFormat{0.9}}, {16, 16}, "two-blocks-out.jpg"));
  EXPECT_EQ(textTag(tags, "DateTimeOriginal"), "2020:05:06 07:08:09");
  EXPECT_EQ(tags.find("GPSLatitude"), tags.end());
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("pelora-export-metadata-")) << entry.path();
}

// A text tag is written as the source holds it, however much it looks like
// a number (ExifTool prints such a text as a JSON number, or as text that
// reads as one); a tag that is a number in its format stays a number.
TEST_F(ImageWriterTest, TextTagsKeepTheirTextHoweverMuchItLooksLikeANumber) {
  const std::vector<std::string> exifText{
      "Exif.Photo.SubSecTimeOriginal", "Exif.Photo.SubSecTime",    "Exif.Photo.LensSerialNumber",
      "Exif.Photo.BodySerialNumber",   "Exif.Photo.CameraOwnerName", "Exif.Photo.LensModel",
      "Exif.Image.Artist",             "Exif.Image.ImageDescription"};
  const std::vector<std::string> iptcText{"Iptc.Application2.Keywords", "Iptc.Application2.City"};
  for (const std::string text : {"016", "000789", "0042", " 12", "+5", "-0", "1e3", "0x10", "00:00", "1.50", "12"}) {
    SCOPED_TRACE("\"" + text + "\"");
    const fs::path original = folder.path() / "source.jpg";
    JPEGFixture jpeg;
    jpeg.width = 16;
    jpeg.height = 16;
    writeJPEG(original, jpeg);
    {
      auto image = Exiv2::ImageFactory::open(original.string());
      image->readMetadata();
      Exiv2::ExifData exif = image->exifData();
      for (const auto& key : exifText) exif[key] = text;
      exif["Exif.Photo.UserComment"] = "charset=Ascii " + text;
      exif["Exif.Photo.FNumber"] = Exiv2::URational{28, 10};
      exif["Exif.Photo.ISOSpeedRatings"] = std::uint16_t{400};
      image->setExifData(exif);
      Exiv2::IptcData iptc;
      for (const auto& key : iptcText) iptc[key] = text;
      image->setIptcData(iptc);
      image->writeMetadata();
    }
    renders.sourceFiles["a.jpg"] = original;
    const fs::path written = write({.dataFormat = F::JPGFormat{0.9}}, {60, 40}, "text.jpg");

    auto image = Exiv2::ImageFactory::open(written.string());
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    for (const auto& key : exifText) {
      const auto found = exif.findKey(Exiv2::ExifKey(key));
      ASSERT_NE(found, exif.end()) << key;
      EXPECT_EQ(found->typeId(), Exiv2::asciiString) << key;
      EXPECT_EQ(found->toString(), text) << key;
    }
    const auto comment = exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
    ASSERT_NE(comment, exif.end());
    EXPECT_EQ(dynamic_cast<const Exiv2::CommentValue&>(comment->value()).comment(), text);
    for (const auto& key : iptcText) {
      const auto found = image->iptcData().findKey(Exiv2::IptcKey(key));
      ASSERT_NE(found, image->iptcData().end()) << key;
      EXPECT_EQ(found->toString(), text) << key;
    }
    const auto fNumber = exif.findKey(Exiv2::ExifKey("Exif.Photo.FNumber"));
    ASSERT_NE(fNumber, exif.end());
    EXPECT_EQ(fNumber->typeId(), Exiv2::unsignedRational);
    EXPECT_EQ(fNumber->toRational(), (Exiv2::Rational{14, 5}));
    const auto iso = exif.findKey(Exiv2::ExifKey("Exif.Photo.ISOSpeedRatings"));
    ASSERT_NE(iso, exif.end());
    EXPECT_EQ(iso->typeId(), Exiv2::unsignedShort);
    EXPECT_EQ(iso->toString(), "400");
  }
}

// The texts of a tag as ExifTool prints them: each item of a list (a text,
// or a number's printed text), or the one value.
std::vector<std::string> textsOf(const ExifToolDictionary& tags, const char* name) {
  auto found = tags.find(name);
  if (found == tags.end()) return {};
  const auto textOf = [](const ExifToolValue& value) {
    return value.string ? *value.string : value.numberText.value_or("<no text>");
  };
  if (!found->second.list) return {textOf(found->second)};
  std::vector<std::string> texts;
  for (const auto& item : *found->second.list) texts.push_back(textOf(item));
  return texts;
}

// Every keyword and by-line of the source is written, in order, each as
// the source holds it (ExifTool prints "12" bare, as a number): one IPTC
// dataset each in JPEG, TIFF and PNG files, and the XMP subject bag and
// creator list of a HEIF.
TEST_F(ImageWriterTest, EveryKeywordIsWrittenInOrderAsTheSourceHoldsIt) {
  using Texts = std::vector<std::string>;
  const struct {
    const char* name;
    Texts keywords, bylines;
  } sources[] = {{"several", {"0001", "Sea", "12"}, {"007", "Ann"}}, {"single", {"0001"}, {"12"}}};
  const F::DataFormat formats[] = {F::JPGFormat{0.9}, F::TIFFFormat{ExportPixelFormat::rgba8, TIFFCompressionMethod::lzw},
                                   F::PNGFormat{}, F::HEIFFormat{0.8}};
  for (const auto& source : sources) {
    const fs::path original = folder.path() / (std::string(source.name) + ".jpg");
    JPEGFixture jpeg;
    jpeg.width = 16;
    jpeg.height = 16;
    writeJPEG(original, jpeg);
    {
      auto image = Exiv2::ImageFactory::open(original.string());
      image->readMetadata();
      Exiv2::IptcData iptc;
      for (const auto& [key, texts] : {std::pair{"Iptc.Application2.Keywords", source.keywords},
                                       std::pair{"Iptc.Application2.Byline", source.bylines}}) {
        for (const auto& text : texts) {
          Exiv2::StringValue value(text);
          ASSERT_EQ(iptc.add(Exiv2::IptcKey(key), &value), 0);
        }
      }
      image->setIptcData(iptc);
      image->writeMetadata();
    }
    renders.sourceFiles["a.jpg"] = original;
    for (const auto& dataFormat : formats) {
      SCOPED_TRACE(std::string(source.name) + " to " + fileExtension(dataFormat));
      const auto written = write({.dataFormat = dataFormat}, {60, 40}, "keywords." + fileExtension(dataFormat));
      const auto tags = readTags(written, {"-Keywords", "-By-line", "-Subject", "-Creator"});
      if (std::holds_alternative<F::HEIFFormat>(dataFormat)) {
        EXPECT_EQ(textsOf(tags, "Subject"), source.keywords);
        EXPECT_EQ(textsOf(tags, "Creator"), source.bylines);
        continue;
      }
      EXPECT_EQ(textsOf(tags, "Keywords"), source.keywords);
      EXPECT_EQ(textsOf(tags, "By-line"), source.bylines);
      auto image = Exiv2::ImageFactory::open(written.string());
      image->readMetadata();
      for (const auto& [key, texts] : {std::pair{"Iptc.Application2.Keywords", source.keywords},
                                       std::pair{"Iptc.Application2.Byline", source.bylines}}) {
        Texts datasets;
        for (const auto& datum : image->iptcData())
          if (datum.key() == key) datasets.push_back(datum.toString());
        EXPECT_EQ(datasets, texts) << key;
      }
    }
  }
}

// The bytes of a text tag as ExifTool reads them with "-b": its text, or
// the bytes of a text that is not UTF-8.
std::string bytesTag(const ExifToolDictionary& tags, const char* name) {
  auto found = tags.find(name);
  if (found == tags.end()) return "<none>";
  if (found->second.string) return *found->second.string;
  if (found->second.data) return std::string(found->second.data->begin(), found->second.data->end());
  return "<no text>";
}

// A text of an older camera in Latin-1 ("J\xF6rg", with a copyright sign)
// reaches every file of every format with its own bytes, as a UTF-8 one
// does, its line breaks and tabs too, a comment among them; an IPTC text that declares no
// character set is Latin-1 and written as UTF-8 text, which the written
// file declares; one that declares UTF-8 and holds Windows-1252 (curly
// quotes, a euro sign) keeps its bytes, and a HEIF's XMP reads it as
// Windows-1252.
TEST_F(ImageWriterTest, TextTagsPassThroughByteForByteWhateverTheirEncoding) {
  const struct {
    const char* name;
    std::string exifText;
    std::string iptcText;  // as stored
    bool declaresUTF8;     // the stored IPTC declares UTF-8
    std::string iptcRead;  // the text read back from the written file
    std::string xmpRead;   // the same, from the XMP of a HEIF
  } sources[] = {
      {"Latin-1", "J\xF6rg \xA9 1998", "M\xFCller", false, "M\xC3\xBCller", "M\xC3\xBCller"},
      {"UTF-8", "J\xC3\xB6rg \xC2\xA9 1998", "Ann", false, "Ann", "Ann"},
      // A file that says UTF-8 and holds Latin-1: its IPTC keeps the bytes,
      // XMP (UTF-8 text or nothing) takes them as Latin-1.
      {"Latin-1 declared UTF-8", "Ann", "M\xFCller", true, "M\xFCller", "M\xC3\xBCller"},
      {"Latin-1 with a line break and a tab", "J\xF6rg\r\nStudio\t\xA9 1998", "Ann", false, "Ann", "Ann"},
      {"Windows-1252 declared UTF-8", "Ann", "\x93M\xFCller\x94 \x80 5", true, "\x93M\xFCller\x94 \x80 5",
       "\xE2\x80\x9CM\xC3\xBCller\xE2\x80\x9D \xE2\x82\xAC 5"},
  };
  const F::DataFormat formats[] = {
      F::JPGFormat{0.9},
      F::TIFFFormat{ExportPixelFormat::rgba8, TIFFCompressionMethod::lzw},
      F::TIFFFormat{ExportPixelFormat::rgba16, TIFFCompressionMethod::zip},
      F::PNGFormat{},
      F::PNGFormat{ExportPixelFormat::rgba16, PNGCompressionFilter::adaptive},
      F::HEIFFormat{0.8},
      F::HEIF10Format{0.8},
  };
  for (const auto& source : sources) {
    const fs::path original = folder.path() / (std::string(source.name) + ".jpg");
    JPEGFixture jpeg;
    jpeg.width = 16;
    jpeg.height = 16;
    writeJPEG(original, jpeg);
    {
      auto image = Exiv2::ImageFactory::open(original.string());
      image->readMetadata();
      Exiv2::ExifData exif = image->exifData();
      exif["Exif.Image.Copyright"] = source.exifText;
      exif["Exif.Image.Artist"] = source.exifText;
      exif["Exif.Photo.LensModel"] = source.exifText;
      exif["Exif.Photo.UserComment"] = "charset=Ascii " + source.exifText;
      image->setExifData(exif);
      Exiv2::IptcData iptc;
      iptc["Iptc.Application2.City"] = source.iptcText;
      if (source.declaresUTF8) iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G";
      image->setIptcData(iptc);
      image->writeMetadata();
    }
    renders.sourceFiles["a.jpg"] = original;
    for (const auto& dataFormat : formats) {
      SCOPED_TRACE(std::string(source.name) + " to " + fileExtension(dataFormat));
      const auto written = write({.dataFormat = dataFormat}, {60, 40}, "text." + fileExtension(dataFormat));
      const auto tags = readTags(written, {"-b", "-Copyright", "-Artist", "-LensModel", "-UserComment", "-City"});
      EXPECT_EQ(bytesTag(tags, "Copyright"), source.exifText);
      EXPECT_EQ(bytesTag(tags, "Artist"), source.exifText);
      EXPECT_EQ(bytesTag(tags, "LensModel"), source.exifText);
      EXPECT_EQ(bytesTag(tags, "UserComment"), source.exifText);
      const bool heif =
          std::holds_alternative<F::HEIFFormat>(dataFormat) || std::holds_alternative<F::HEIF10Format>(dataFormat);
      EXPECT_EQ(bytesTag(tags, "City"), heif ? source.xmpRead : source.iptcRead);
    }
  }
}

// A TIFF declares its density in the tags baseline TIFF requires: the
// source's, in its unit, or 72 per inch for a source that has none (or
// none a TIFF can take), in 8 and 16 bits alike.
TEST_F(ImageWriterTest, TIFFExportsDeclareTheSourcesResolutionOr72PerInch) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> tags;  // exiv2 keys and values set on the source
    double x, y;
    int unit;
  } sources[] = {
      {"none", {}, 72, 72, 2},
      {"300 per inch", {{"Exif.Image.XResolution", "300/1"}, {"Exif.Image.YResolution", "300/1"},
                        {"Exif.Image.ResolutionUnit", "2"}}, 300, 300, 2},
      {"per centimetre", {{"Exif.Image.XResolution", "11811/100"}, {"Exif.Image.YResolution", "5906/100"},
                          {"Exif.Image.ResolutionUnit", "3"}}, 118.11, 59.06, 3},
      {"no unit", {{"Exif.Image.XResolution", "240/1"}, {"Exif.Image.YResolution", "240/1"}}, 240, 240, 2},
      {"an aspect ratio only", {{"Exif.Image.XResolution", "1/1"}, {"Exif.Image.YResolution", "2/1"},
                                {"Exif.Image.ResolutionUnit", "1"}}, 1, 2, 1},
      {"zero", {{"Exif.Image.XResolution", "0/1"}, {"Exif.Image.YResolution", "0/1"},
                {"Exif.Image.ResolutionUnit", "2"}}, 72, 72, 2},
  };
  const F::DataFormat formats[] = {F::TIFFFormat{ExportPixelFormat::rgba8, TIFFCompressionMethod::lzw},
                                   F::TIFFFormat{ExportPixelFormat::rgba16, TIFFCompressionMethod::zip}};
  for (const auto& source : sources) {
    sourceWithExif(std::string(source.name) + ".jpg", [&](Exiv2::ExifData& exif) {
      exif["Exif.Image.Make"] = "Pelora Test";
      for (const auto& [key, value] : source.tags) {
        Exiv2::ExifKey exifKey(key);
        auto typed = Exiv2::Value::create(exifKey.defaultTypeId());
        typed->read(value);
        exif.add(exifKey, typed.get());
      }
    });
    for (const auto& dataFormat : formats) {
      const bool sixteen = std::get<F::TIFFFormat>(dataFormat).pixelFormat == ExportPixelFormat::rgba16;
      SCOPED_TRACE(std::string(source.name) + (sixteen ? " to TIFF 16" : " to TIFF"));
      const auto written = write({.dataFormat = dataFormat}, {60, 40}, "dense.tif");
      const auto tags = readTags(written, {"-validate", "-warning", "-XResolution", "-YResolution", "-ResolutionUnit",
                                           "-BitsPerSample", "-Make"});
      EXPECT_EQ(textTag(tags, "Make"), "Pelora Test");
      ASSERT_TRUE(tags.contains("XResolution"));
      ASSERT_TRUE(tags.contains("YResolution"));
      EXPECT_NEAR(*tags.at("XResolution").doubleValue, source.x, 0.01);
      EXPECT_NEAR(*tags.at("YResolution").doubleValue, source.y, 0.01);
      EXPECT_EQ(intTag(tags, "ResolutionUnit"), source.unit);
      EXPECT_EQ(textTag(tags, "BitsPerSample"), sixteen ? "16 16 16" : "8 8 8");
      const std::string warning = tags.contains("Warning") ? textTag(tags, "Warning") : "";
      EXPECT_EQ(warning.find("Resolution"), std::string::npos) << warning;
    }
  }
}

// The bytes of a file's EXIF Copyright, trailing NULs left out, as exiv2
// reads them (a HEIF's from the Exif block ExifTool extracts, which exiv2
// does not find in such a file); "<none>" without the tag.
std::string exifCopyrightBytes(const fs::path& path) {
  Exiv2::ExifData exif;
  if (path.extension() == ".heif") {
    const auto tags = readTags(path, {"-b", "-EXIF"});
    const auto block = tags.find("EXIF");
    if (block == tags.end() || !block->second.data) return "<none>";
    Exiv2::ExifParser::decode(exif, block->second.data->data(), static_cast<std::uint32_t>(block->second.data->size()));
  } else {
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    exif = image->exifData();
  }
  const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Copyright"));
  if (found == exif.end()) return "<none>";
  std::string bytes(found->size(), '\0');
  found->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::invalidByteOrder);
  while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  return bytes;
}

// A copyright of two parts, the photographer's and the editor's split by a
// NUL (an absent photographer's part a space), reaches every format's EXIF
// as the source holds it, byte for byte; a copyright of one part, a line
// break of its own among its text, too.
TEST_F(ImageWriterTest, ATwoPartCopyrightKeepsItsPartsInEveryFormat) {
  const struct {
    const char* name;
    std::string copyright;  // the source's bytes, without the trailing NUL
  } sources[] = {
      {"both parts", std::string("Jane Doe\0Ed Itor", 16)},
      {"the editor's only", std::string(" \0Ed Itor", 9)},
      {"one part", "Jane Doe"},
      {"one part with a line break", "Jane Doe\r\nStudio North"},
  };
  const F::DataFormat formats[] = {
      F::JPGFormat{0.9},
      F::TIFFFormat{ExportPixelFormat::rgba8, TIFFCompressionMethod::lzw},
      F::TIFFFormat{ExportPixelFormat::rgba16, TIFFCompressionMethod::zip},
      F::PNGFormat{},
      F::PNGFormat{ExportPixelFormat::rgba16, PNGCompressionFilter::adaptive},
      F::HEIFFormat{0.8},
      F::HEIF10Format{0.8},
  };
  for (const auto& source : sources) {
    const fs::path original = sourceWithExif(std::string(source.name) + ".jpg", [&](Exiv2::ExifData& exif) {
      Exiv2::AsciiValue copyright;
      copyright.read(source.copyright);
      exif.add(Exiv2::ExifKey("Exif.Image.Copyright"), &copyright);
    });
    ASSERT_EQ(exifCopyrightBytes(original), source.copyright);
    for (const auto& dataFormat : formats) {
      SCOPED_TRACE(std::string(source.name) + " to " + fileExtension(dataFormat));
      const auto written = write({.dataFormat = dataFormat}, {60, 40}, "rights." + fileExtension(dataFormat));
      EXPECT_EQ(exifCopyrightBytes(written), source.copyright);
    }
  }
}

TEST_F(ImageWriterTest, EveryFileCarriesTheSourceMetadataAndTheExportsOwn) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  renders.sourceFiles["a.jpg"] = fixtures / "exiv2/exiv2-nikon-d70.jpg";
  const F::DataFormat formats[] = {F::JPGFormat{0.9}, F::TIFFFormat{ExportPixelFormat::rgba16, TIFFCompressionMethod::zip},
                                   F::PNGFormat{}, F::HEIFFormat{0.8}};
  for (const auto& dataFormat : formats) {
    const auto path = write({.colorSpace = F::ColorSpace::displayP3, .dataFormat = dataFormat}, {300, 200}, "meta");
    const auto tags = readTags(path);
    SCOPED_TRACE(fileExtension(dataFormat));
    EXPECT_EQ(textTag(tags, "Make"), "NIKON CORPORATION");
    EXPECT_EQ(textTag(tags, "Model"), "NIKON D70");
    EXPECT_EQ(intTag(tags, "Orientation"), 1);
    EXPECT_EQ(textTag(tags, "Software"), "Pelora");
    EXPECT_EQ(textTag(tags, "ModifyDate"), "2026:04:23 14:05:09");
    EXPECT_EQ(textTag(tags, "OffsetTime"), "+02:00");
    EXPECT_EQ(textTag(tags, "ExifVersion"), "0231");
    EXPECT_EQ(textTag(tags, "DateTimeOriginal"), "2004:03:30 10:43:46");
    EXPECT_EQ(intTag(tags, "FocalLengthIn35mmFormat"), 75);
    EXPECT_EQ(textTag(tags, "ExposureTime"), std::to_string(0.004));
    EXPECT_EQ(textTag(tags, "ProfileDescription"), "Display P3");
    // The source's thumbnail stays behind.
    EXPECT_FALSE(tags.contains("ThumbnailOffset"));
    EXPECT_FALSE(tags.contains("ThumbnailImage"));
    EXPECT_FALSE(tags.contains("PreviewImage"));
  }
}

TEST_F(ImageWriterTest, LensInfoIsWrittenAsFourRationalsOrLeftOut) {
  const auto exifTool = ExifToolStayOpen::make(ExifToolScript());
  // A source photo whose lens gives its focal range but not its f-numbers
  // ("24-105mm f/?", stored as 0/0), as many cameras write it.
  const fs::path source = write({.dataFormat = F::JPGFormat{0.9}}, {64, 48}, "source.jpg");
  renders.sourceFiles["a.jpg"] = source;
  struct Case {
    const char* written;  // as given to ExifTool, "" for none
    const char* readBack;  // -n, "<none>" for a tag left out
  } cases[] = {
      {"24 105 undef undef", "24 105 undef undef"},
      {"24 70 2.8 2.8", "24 70 2.8 2.8"},
      {"", "<none>"},
  };
  const F::DataFormat formats[] = {F::JPGFormat{0.9}, F::TIFFFormat{ExportPixelFormat::rgba8, TIFFCompressionMethod::lzw}};
  for (const auto& c : cases) {
    exifTool->execute({"-LensInfo=" + std::string(c.written), "-overwrite_original", source.string()});
    for (const auto& dataFormat : formats) {
      SCOPED_TRACE(std::string(c.written) + " " + fileExtension(dataFormat));
      const auto path = write({.dataFormat = dataFormat}, {64, 48}, "lens." + fileExtension(dataFormat));
      EXPECT_EQ(textTag(readTags(path), "LensInfo"), c.readBack);
      const std::string report = exifTool->execute({"-validate", "-warning", "-a", "-s", "-s", fs::absolute(path).string()});
      EXPECT_EQ(report.find("LensInfo"), std::string::npos) << report;
      EXPECT_EQ(report.find("0xa432"), std::string::npos) << report;
      // Every tag written is well-formed: what is left are the tags this
      // bare source never had ("Missing required ...").
      std::istringstream lines(report);
      for (std::string line; std::getline(lines, line);)
        if (line.starts_with("Warning:")) EXPECT_TRUE(line.starts_with("Warning: Missing required")) << line;
    }
  }
}

// A runner that fails its first commands as told, then answers one tag.
struct FlakyExifTool final : ExifToolBackend {
  std::vector<ExifToolError> failures;  // thrown in order, one a command
  int commands = 0;
  std::string execute(const std::vector<std::string>&) override {
    const auto at = static_cast<std::size_t>(commands++);
    if (at < failures.size()) throw failures[at];
    return R"([{"SourceFile": "/photos/a.jpg", "Make": "Flaky Camera Co."}])";
  }
};

TEST_F(ImageWriterTest, AMetadataReadThatTimesOutIsAskedAgainBeforeTheExportFails) {
  const fs::path source = write({.dataFormat = F::JPGFormat{0.9}}, {64, 48}, "source.jpg");
  renders.sourceFiles["a.jpg"] = source;
  const auto timedOut = ExifToolError::timedOut(), exited = ExifToolError::exited(1, "Error: bad file");
  struct Case {
    const char* name;
    std::vector<ExifToolError> failures;
    int commands;                     // asked of the runner in all
    std::optional<ExifToolError> thrown;  // none: the export carries the tag
  } cases[] = {
      {"no failure", {}, 1, std::nullopt},
      {"one timeout", {timedOut}, 2, std::nullopt},
      {"two timeouts", {timedOut, timedOut}, 3, std::nullopt},
      {"a timeout each time", {timedOut, timedOut, timedOut}, ImageWriterService::kMetadataReadAttempts, timedOut},
      {"another error is not asked again", {exited}, 1, exited},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto exifTool = std::make_shared<FlakyExifTool>();
    exifTool->failures = c.failures;
    const ImageWriterService flaky(ImageWriterService::Options{.exifTool = exifTool});
    const fs::path path = folder.path() / "flaky.jpg";
    fs::remove(path);
    std::optional<ExifToolError> thrown;
    try {
      withExportDependencies(renders, [&] {
        flaky.exportImage(renderOf("a.jpg"), {.dataFormat = F::JPGFormat{0.9}}, URL::fileURL(path.string()));
      });
    } catch (const ExifToolError& error) {
      thrown = error;
    }
    EXPECT_EQ(exifTool->commands, c.commands);
    EXPECT_EQ(thrown, c.thrown);
    if (c.thrown) {
      // Nothing written, no temporary file left beside the destination.
      EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"source.jpg"});
    } else {
      EXPECT_EQ(textTag(readTags(path), "Make"), "Flaky Camera Co.");
    }
  }
}

TEST_F(ImageWriterTest, FailuresNameTheirCauseAndWriteNothing) {
  renders.failing.insert("a.jpg");
  const fs::path path = folder.path() / "never.jpg";
  try {
    withExportDependencies(renders, [&] {
      writer.exportImage(renderOf("a.jpg"), F::defaultValue(), URL::fileURL(path.string()));
    });
    ADD_FAILURE() << "no error";
  } catch (const ExportError& error) {
    EXPECT_EQ(error, ExportError(ExportError::Code::imageNotAvailable));
    EXPECT_STREQ(error.what(), "The photo could not be rendered.");
  }
  EXPECT_TRUE(filesIn(folder.path()).empty());

  renders.failing.clear();
  try {
    withExportDependencies(renders, [&] {
      writer.exportImage(renderOf("a.jpg"), F::defaultValue(), URL::fileURL((folder.path() / "no/such/a.jpg").string()));
    });
    ADD_FAILURE() << "no error";
  } catch (const ExportError& error) {
    EXPECT_STREQ(error.what(), "The file could not be created.");
  }
  EXPECT_STREQ(ExportError(ExportError::Code::finalizeFailed).what(), "The file could not be written.");
  EXPECT_STREQ(ExportError(ExportError::Code::cgImageWriteFailed).what(), "The image could not be converted.");
}

}  // namespace
}  // namespace pelora
