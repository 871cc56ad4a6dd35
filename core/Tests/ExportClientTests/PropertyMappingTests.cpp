/*
 * Tests how ExifTool's tag values become the properties an export writes, and how those properties
 * become bytes. Values enter as a tag dictionary; PropertyMapping::properties looks the tags up in
 * its table, converts what fits, and returns sections, each a dictionary from metadata key to
 * value. ImageWriterService::imageProperties adds the export's own date, orientation, software and
 * Exif version to what the source gives, and exifBlock and xmpPacketOfIPTC serialize the sections.
 * A value that does not fit its tag is left out without an error, so the tests check for missing
 * keys as well as for right values.
 */
#include "ExportClient/Internal/PropertyMapping.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "ExportClient/Internal/ImageWriterService.h"
#include "ExportClient/Internal/MetadataWriting.h"

namespace pelora {
namespace {

using S = PropertySection;

// These three helpers fill one form of an ExifToolValue and leave the others unset, so a case
// decides which form the mapping gets to see. The difference counts: integer(400) is written for
// ISO, while text("400") gives nothing.
ExifToolValue text(std::string value) { return {.string = std::move(value)}; }
ExifToolValue number(double value) { return {.doubleValue = value}; }
ExifToolValue integer(std::int64_t value) { return {.intValue = value}; }

// A tag's value alone, and what the mapping writes of it under `key`.
struct Written {
  const char* tag;
  ExifToolValue value;
  S section;
  const char* key;
  // nullopt says that the key must be missing from the section, not that it holds an empty value.
  std::optional<PropertyValue> written;
};

// Maps a dictionary of this one tag, so no other tag can supply the key. A null pointer from find
// becomes nullopt, which lets a single comparison catch a wrong value, a missing one and one that
// should have been dropped.
void expectWritten(const Written& c) {
  const auto properties = PropertyMapping::properties({{c.tag, c.value}});
  const PropertyValue* written = properties.find(c.section, c.key);
  EXPECT_EQ(written ? std::optional(*written) : std::nullopt, c.written) << c.tag;
}

TEST(PropertyMapping, TheTableCarries106TagsIntoFourSections) {
  const auto& table = PropertyMapping::table();
  EXPECT_EQ(table.size(), 106u);
  std::map<S, int> counts;
  std::set<std::string> keys;
  for (const auto& [tag, row] : table) {
    ++counts[row.section];
    // insert reports false for a key it already holds, so two tags that map to the same key fail
    // here. In a section's dictionary one of them would hide the other.
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
  }
  // The whole maps are compared, so a tag filed under some further section fails too. The counts
  // add up to the size checked above, 10 + 55 + 31 + 10 = 106: adding a tag to the table means
  // changing both numbers.
  EXPECT_EQ(counts, (std::map<S, int>{{S::tiff, 10}, {S::exif, 55}, {S::gps, 31}, {S::iptc, 10}}));
  struct Case {
    const char* tag;
    S section;
    const char* key;
  } cases[] = {
      {"Make", S::tiff, "Exif.Image.Make"},
      {"ModifyDate", S::tiff, "Exif.Image.DateTime"},
      {"ISO", S::exif, "Exif.Photo.ISOSpeedRatings"},
      {"SubjectDistanceRange", S::exif, "Exif.Photo.SubjectDistanceRange"},
      {"LensInfo", S::exif, "Exif.Photo.0xa432"},  // the lens's ranges, by tag number
      {"OwnerName", S::exif, "Exif.Photo.CameraOwnerName"},
      {"SerialNumber", S::exif, "Exif.Photo.BodySerialNumber"},  // as ExifTool names it
      {"GPSVersionID", S::gps, "Exif.GPSInfo.GPSVersionID"},
      {"Country-PrimaryLocationName", S::iptc, "Iptc.Application2.CountryName"},
  };
  for (const auto& c : cases) {
    // ASSERT ends the test here, since at() would throw for a tag the table lacks.
    ASSERT_TRUE(table.contains(c.tag)) << c.tag;
    EXPECT_EQ(table.at(c.tag).section, c.section) << c.tag;
    EXPECT_EQ(table.at(c.tag).key, c.key) << c.tag;
  }
}

TEST(PropertyMapping, ConvertsEachValueOrDropsIt) {
  // One dictionary holds values that fit and values that do not, to show that a dropped tag does
  // not disturb its neighbours. MakerNoteNikon gives no property, and neither does UserComment,
  // whose bytes are plain ASCII. ExposureTime carries a double and an integer form: 0.004 must
  // win, as the integer form would write a zero.
  auto properties = PropertyMapping::properties({
      {"Make", text("NIKON")},
      {"Model", text("D70")},
      {"ISO", integer(400)},
      {"GPSLatitude", number(-33.8688)},
      {"GPSLatitudeRef", text("S")},
      {"GPSLongitude", text("151.2093")},
      {"FNumber", integer(8)},
      {"ExposureTime", {.doubleValue = 0.004, .intValue = 0}},
      {"ExposureCompensation", number(-0.7)},
      {"ExifImageWidth", integer(3008)},
      {"Keywords", text("harbour")},
      {"MakerNoteNikon", text("x")},
      {"UserComment", {.data = Data(std::string_view("abc"))}},
  });
  // The sections are compared whole, so an extra key fails as surely as a missing one.
  EXPECT_EQ(properties.sections.at(S::tiff),
            (PropertyDictionary{{"Exif.Image.Make", std::string("NIKON")}, {"Exif.Image.Model", std::string("D70")}}));
  // The key decides the type, not the form the value came in: the integer 400 becomes a list of
  // one number for ISO, while the integers 8 and 3008 become the doubles 8.0 and 3008.0. The
  // exposure bias keeps its sign, unlike the latitude below, where -33.8688 is written as 33.8688
  // and the "S" of its Ref tag carries the direction.
  EXPECT_EQ(properties.sections.at(S::exif),
            (PropertyDictionary{{"Exif.Photo.ISOSpeedRatings", std::vector<std::int64_t>{400}},
                                {"Exif.Photo.FNumber", 8.0},
                                {"Exif.Photo.ExposureTime", 0.004},
                                {"Exif.Photo.ExposureBiasValue", -0.7},
                                {"Exif.Photo.PixelXDimension", 3008.0}}));
  // A coordinate without a double is not written; the hemisphere is text.
  EXPECT_EQ(properties.sections.at(S::gps), (PropertyDictionary{{"Exif.GPSInfo.GPSLatitude", 33.8688},
                                                                {"Exif.GPSInfo.GPSLatitudeRef", std::string("S")}}));
  // A lone keyword stays a plain string; it is not wrapped into a list of one.
  EXPECT_EQ(properties.sections.at(S::iptc),
            (PropertyDictionary{{"Iptc.Application2.Keywords", std::string("harbour")}}));

  // A fractional ISO is dropped, not rounded. The check is on sections itself: a section comes
  // into being with its first property, so when nothing is written there is not even an empty one.
  EXPECT_TRUE(PropertyMapping::properties({{"ISO", number(400.5)}, {"ISO2", integer(3)}}).sections.empty());
  EXPECT_TRUE(PropertyMapping::properties({{"ISO", text("400")}}).sections.empty());
  EXPECT_TRUE(PropertyMapping::properties({}).sections.empty());
}

// ExifTool hands over as bytes a text that is not UTF-8 (a Latin-1 one,
// line breaks and tabs its own), and whole a comment of a character set it
// does not know, binary data with its NULs: the first is the text tag's
// value, the second no text at all.
TEST(PropertyMapping, ATextTagTakesBytesThatAreTextAndNoBinaryData) {
  // Sets the data form alone, as for a value that reached the mapping without any text.
  const auto bytes = [](std::string_view value) { return ExifToolValue{.data = Data(value)}; };
  // The accepted texts come out byte for byte, still in Latin-1; the mapping does not convert them
  // to UTF-8. The binary cases pass their length to string_view because it would otherwise stop at
  // the first NUL and the mapping would see a shortened value.
  const Written cases[] = {
      {"Artist", bytes("J\xF6rg\r\nStudio\t\xA9"), S::tiff, "Exif.Image.Artist", std::string("J\xF6rg\r\nStudio\t\xA9")},
      {"UserComment", bytes("Caf\xE9\n"), S::exif, "Exif.Photo.UserComment", std::string("Caf\xE9\n")},
      {"City", bytes("M\xFCller"), S::iptc, "Iptc.Application2.City", std::string("M\xFCller")},
      {"UserComment", bytes(std::string_view("\x12\x80\0\xFF\x01\x02\x03\x04\x01\0\xFF\x80", 12)), S::exif,
       "Exif.Photo.UserComment", std::nullopt},
      {"GPSProcessingMethod", bytes(std::string_view("\x01\0\x9A", 3)), S::gps, "Exif.GPSInfo.GPSProcessingMethod",
       std::nullopt},
      // ASCII alone ExifTool prints: bytes of it are data.
      {"UserComment", bytes("abc"), S::exif, "Exif.Photo.UserComment", std::nullopt},
  };
  for (const auto& c : cases) expectWritten(c);
}

// Whether a tag is written as text or as a number follows its format, not
// the looks of its value: ExifTool gives the text "016" a number form too,
// and prints the text "1e3" as a number.
TEST(PropertyMapping, ATextTagTakesItsTextAndANumberTagItsNumber) {
  // Gives fromJSON the parsed value together with the characters it was printed with. Parsing
  // alone loses them: 1e3 becomes the double 1000, 1.50 becomes 1.5 and -0 loses its sign, so a
  // text tag can get its exact text from the printed form only.
  const auto json = [](const char* value) {
    const std::string_view printed[] = {value};
    return ExifToolValue::fromJSON(nlohmann::json::parse(value), printed);
  };
  struct Case {
    const char* tag;
    ExifToolValue value;
    S section;
    const char* key;
    // Not optional here, unlike in Written: all of these cases must be written. The type inside
    // the variant counts as well, so the string "84" for GPSMapDatum and the double 12.0 for
    // GPSAltitude are not interchangeable, though both come from bare numbers.
    PropertyValue written;
  } cases[] = {
      {"SubSecTimeOriginal", json(R"("016")"), S::exif, "Exif.Photo.SubSecTimeOriginal", std::string("016")},
      {"LensSerialNumber", json(R"("000789")"), S::exif, "Exif.Photo.LensSerialNumber", std::string("000789")},
      {"Artist", json("-0"), S::tiff, "Exif.Image.Artist", std::string("-0")},
      {"ImageDescription", json("1e3"), S::tiff, "Exif.Image.ImageDescription", std::string("1e3")},
      {"UserComment", json("1.50"), S::exif, "Exif.Photo.UserComment", std::string("1.50")},
      {"GPSMapDatum", json("84"), S::gps, "Exif.GPSInfo.GPSMapDatum", std::string("84")},
      {"Keywords", json(R"("0001")"), S::iptc, "Iptc.Application2.Keywords", std::string("0001")},
      {"City", json("12"), S::iptc, "Iptc.Application2.City", std::string("12")},
      // Decoded without the text it was printed with, a number is all there is.
      {"OwnerName", number(42), S::exif, "Exif.Photo.CameraOwnerName", 42.0},
      {"FNumber", json("2.80"), S::exif, "Exif.Photo.FNumber", 2.8},
      {"ExposureTime", json(R"("0.004")"), S::exif, "Exif.Photo.ExposureTime", 0.004},
      {"GPSAltitude", json("12"), S::gps, "Exif.GPSInfo.GPSAltitude", 12.0},
  };
  for (const auto& c : cases) {
    const auto properties = PropertyMapping::properties({{c.tag, c.value}});
    const PropertyValue* written = properties.find(c.section, c.key);
    // Guards the dereference in the next line, as find returns null for a key that was not
    // written.
    ASSERT_TRUE(written) << c.tag;
    EXPECT_EQ(*written, c.written) << c.tag;
  }
}

// ExifTool prints a tag of several values as a list, number-like items
// bare: a repeatable IPTC dataset takes the list, each item's text exactly;
// a tag that holds one value takes no list.
TEST(PropertyMapping, ARepeatableTextTagTakesAListOfItsItemsTexts) {
  // The value as ExifTool printed it, with the texts of its numbers.
  const auto json = [](const char* value, std::vector<std::string_view> printed) {
    // The printed texts stand in document order, one for each bare number, those inside nested
    // lists and structures included. Quoted items take none: in ["0001", "Sea", 12] the single
    // entry "12" belongs to the third item.
    return ExifToolValue::fromJSON(nlohmann::json::parse(value), printed);
  };
  using Texts = std::vector<std::string>;
  // A list stays a list even with one item, as "Editor" shows. When no item has text, or the list
  // is empty, the key is left out and no empty list is written. For a tag of one value the whole
  // list is refused: City does not fall back to "Oslo", nor ISO to 100.
  const Written cases[] = {
      {"Keywords", json(R"(["0001", "Sea", 12])", {"12"}), S::iptc, "Iptc.Application2.Keywords",
       Texts{"0001", "Sea", "12"}},
      {"Keywords", json(R"([1.50, "Sea", -0, 1e3])", {"1.50", "-0", "1e3"}), S::iptc, "Iptc.Application2.Keywords",
       Texts{"1.50", "Sea", "-0", "1e3"}},
      {"By-line", json(R"(["007", "Ann"])", {}), S::iptc, "Iptc.Application2.Byline", Texts{"007", "Ann"}},
      {"By-lineTitle", json(R"(["Editor"])", {}), S::iptc, "Iptc.Application2.BylineTitle", Texts{"Editor"}},
      // Items without text (bytes, a list, a structure) are left out.
      {"Keywords", json(R"(["Sea", "base64:AAEC", [1], {"a": 2}, 3])", {"1", "2", "3"}), S::iptc,
       "Iptc.Application2.Keywords", Texts{"Sea", "3"}},
      {"Keywords", json(R"([[1], "base64:AAEC"])", {"1"}), S::iptc, "Iptc.Application2.Keywords", std::nullopt},
      {"Keywords", json("[]", {}), S::iptc, "Iptc.Application2.Keywords", std::nullopt},
      {"City", json(R"(["Oslo", "Bergen"])", {}), S::iptc, "Iptc.Application2.City", std::nullopt},
      {"Make", json(R"(["Canon", "Nikon"])", {}), S::tiff, "Exif.Image.Make", std::nullopt},
      {"ISO", json("[100, 200]", {"100", "200"}), S::exif, "Exif.Photo.ISOSpeedRatings", std::nullopt},
      {"FNumber", json("[2.8, 4]", {"2.8", "4"}), S::exif, "Exif.Photo.FNumber", std::nullopt},
  };
  for (const auto& c : cases) expectWritten(c);
  // The repeatable flag of the table's row marks the tags that may take a list, so these two loops
  // pin down the flag that the cases above rely on.
  for (const char* tag : {"Keywords", "By-line", "By-lineTitle"}) EXPECT_TRUE(PropertyMapping::table().at(tag).repeatable);
  for (const char* tag : {"Caption-Abstract", "City", "Credit", "Headline", "Source", "CopyrightNotice", "Make"})
    EXPECT_FALSE(PropertyMapping::table().at(tag).repeatable) << tag;
}

TEST(PropertyMapping, TheExportAddsItsOwnPropertiesInTheZone) {
  const Date date = Date::fromSecondsSince1970(1776945909);  // 2026-04-23 12:05:09 UTC
  struct Case {
    // Seconds east of GMT. The negative and half-hour offsets test the formatting: -12600 is three
    // and a half hours, giving "-03:30" and 08:35:09. For -1800 the hour part is zero, so the
    // minus of "-00:30" has to come from the whole offset and not from the hours.
    std::int64_t offset;
    std::string dateTime, offsetTime;
  } cases[] = {{7200, "2026:04:23 14:05:09", "+02:00"},
               {-18000, "2026:04:23 07:05:09", "-05:00"},
               {19800, "2026:04:23 17:35:09", "+05:30"},
               {-12600, "2026:04:23 08:35:09", "-03:30"},
               {-1800, "2026:04:23 11:35:09", "-00:30"}};
  for (const auto& c : cases) {
    // With no source dictionary at all the export still writes its date, orientation and software,
    // and the tiff section holds nothing beyond these three.
    auto properties =
        ImageWriterService::imageProperties(std::nullopt, date, *TimeZone::fromSecondsFromGMT(c.offset));
    EXPECT_EQ(properties.sections.at(S::tiff),
              (PropertyDictionary{{"Exif.Image.DateTime", c.dateTime},
                                  {"Exif.Image.Orientation", std::int64_t{1}},
                                  {"Exif.Image.Software", std::string("Pelora")}}))
        << c.offset;
    EXPECT_EQ(*properties.find(S::exif, "Exif.Photo.OffsetTime"), PropertyValue(c.offsetTime)) << c.offset;
  }
  // The source's Exif version is kept from "0231" upwards and raised to "0231" below that, so
  // "0232" stays and "0221" does not. The text form decides: number(232) has no text and gives
  // "0231", although the number alone would be the higher version.
  struct Version {
    ExifToolValue source;
    std::string written;
  } versions[] = {{text("0232"), "0232"}, {text("0231"), "0231"}, {text("0221"), "0231"},
                  {{.doubleValue = 230, .string = "0230"}, "0231"}, {number(232), "0231"},
                  // ExifTool's JSON text, which reads as a number too.
                  {ExifToolValue::fromJSON(nlohmann::json("0232")), "0232"},
                  {ExifToolValue::fromJSON(nlohmann::json("0230")), "0231"}};
  // Building nlohmann::json from a C string makes a JSON string and parses nothing, so the leading
  // zero of "0232" reaches fromJSON intact.
  for (const auto& v : versions) {
    auto properties = ImageWriterService::imageProperties(ExifToolDictionary{{"ExifVersion", v.source}}, date,
                                                          TimeZone::gmt());
    EXPECT_EQ(*properties.find(S::exif, "Exif.Photo.ExifVersion"), PropertyValue(v.written));
  }
  // The source's own orientation and software give way.
  auto properties = ImageWriterService::imageProperties(
      ExifToolDictionary{{"Make", text("Canon")}, {"ModifyDate", text("2001:01:01 00:00:00")}}, date, TimeZone::gmt());
  // ModifyDate maps to Exif.Image.DateTime, the key the export sets itself, so the year 2001 is
  // replaced by the export's date. Make is not among the export's own properties and passes
  // through.
  EXPECT_EQ(*properties.find(S::tiff, "Exif.Image.DateTime"), PropertyValue(std::string("2026:04:23 12:05:09")));
  EXPECT_EQ(*properties.find(S::tiff, "Exif.Image.Make"), PropertyValue(std::string("Canon")));
}

TEST(PropertyMapping, AnExifBlockHoldsEveryTagInItsOwnType) {
  ImageProperties properties;
  properties.sections[S::exif] = {{"Exif.Photo.FNumber", 2.8}, {"Exif.Photo.ExifVersion", std::string("0231")}};
  properties.sections[S::gps] = {{"Exif.GPSInfo.GPSLatitude", 33.8688}};
  const auto block = exifBlock(properties);
  // A TIFF header takes 8 bytes, so a longer block has something after it. The length is asserted
  // first because the next line reads two bytes from the start.
  ASSERT_GT(block.size(), 8u);
  // "II" is TIFF's mark for little-endian byte order.
  EXPECT_EQ(std::string(block.begin(), block.begin() + 2), "II");
  // Nothing to write gives no bytes at all, not a bare header.
  EXPECT_TRUE(exifBlock({}).empty());
  // At this point the properties hold exif and gps sections but no iptc one, and these do not leak
  // into the IPTC packet.
  EXPECT_TRUE(xmpPacketOfIPTC(properties).empty());
  properties.sections[S::iptc] = {{"Iptc.Application2.Caption", std::string("Harbour at dawn")}};
  EXPECT_NE(xmpPacketOfIPTC(properties).find("Harbour at dawn"), std::string::npos);
  // Keywords become the subject bag, in their order.
  properties.sections[S::iptc] = {{"Iptc.Application2.Keywords", std::vector<std::string>{"0001", "Sea", "12"}}};
  const std::string packet = xmpPacketOfIPTC(properties);
  const auto subject = packet.find("<dc:subject>");
  ASSERT_NE(subject, std::string::npos) << packet;
  std::size_t at = subject;
  for (const char* keyword : {"0001", "Sea", "12"}) {
    // The search starts where the previous keyword was found, so the three must follow one another
    // in the given order. Finding them from the start of the packet would accept any order.
    at = packet.find("<rdf:li>" + std::string(keyword) + "</rdf:li>", at);
    ASSERT_NE(at, std::string::npos) << keyword << "\n" << packet;
  }
  // The last keyword stands before the closing tag, and with the order just checked this puts all
  // three inside the bag.
  EXPECT_LT(at, packet.find("</dc:subject>"));
}

}  // namespace
}  // namespace pelora
