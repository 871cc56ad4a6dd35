/*
 * Tests pin down the small value types of the image metadata: capture times, camera settings,
 * orientation, pixel size, position, file type and camera name. Most tests run a table of inputs
 * against expected results, then check single rules such as equality, hashing and the JSON form.
 * Encoding and decoding go through encodeJSON and decodeJSON, so the expected strings fix key
 * names, key order and which absent fields are left out. The tests share no mutable state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Calendar/Calendar.h"
#include "Coding/Hashing.h"
#include "ImageMetadata/ImageMetadata.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using CameraName = ImageMetadata::CameraName;
// The seconds mark, kept apart so that the expected texts below need no escaped quotes.
const std::string q = "\"";

// Parsing reads a fixed layout of 19 characters and ignores what follows, so the fraction and the
// "+02:00" are dropped. It checks the shape but not the ranges: month 13 and hour 99 parse, while
// a "T" separator, a one-digit month or a sign in place of a digit does not.
TEST(CaptureDateTime, ParsesTheTimestampTextOnly) {
  struct Case {
    std::string text;
    std::optional<CaptureDateTime> expected;
  } cases[] = {
      {"2024-03-09 07:05:03", CaptureDateTime{2024, 3, 9, 7, 5, 3}},
      {"2024-03-09 07:05:03.123+02:00", CaptureDateTime{2024, 3, 9, 7, 5, 3}},
      {"2024-13-45 99:99:99", CaptureDateTime{2024, 13, 45, 99, 99, 99}},
      {"2024-03-09T07:05:03.000", std::nullopt},
      {"2024-3-09 07:05:03", std::nullopt},
      {"2024-03-09 07:05:0", std::nullopt},  // 18 bytes
      {" 2024-03-09 07:05:03", std::nullopt},
      {"2024-03-09 07:05:+3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptureDateTime::fromRawValue(c.text), c.expected) << c.text;
  // The year is padded to four digits, which keeps the text in the fixed layout that the parser
  // needs. The extra parentheses keep the macro from splitting its arguments at the commas inside
  // the braces.
  EXPECT_EQ((CaptureDateTime{99, 3, 9, 7, 5, 3}).rawValue(), "0099-03-09 07:05:03.000");
  CaptureDateTime a{2024, 3, 9, 7, 5, 3}, b{2024, 3, 9, 7, 5, 3};
  EXPECT_EQ(a, b);
  // Equal values must hash alike, or hashed containers would hold the same time twice.
  EXPECT_EQ(hashValue(a), hashValue(b));
  EXPECT_EQ(a <=> b, std::strong_ordering::equal);
}

TEST(CaptureDateTime, InstantsRoundTripInFixedAndNamedZones) {
  // 7200 seconds is a fixed offset of two hours, without summer time; Berlin's offset depends on
  // the date.
  std::vector<TimeZone> zones = {TimeZone::gmt(), *TimeZone::fromSecondsFromGMT(7200),
                                 *TimeZone::named("Europe/Berlin")};
  // Both sides of Berlin's change to summer time on 31 March 2024.
  std::vector<CaptureDateTime> times = {{2024, 3, 9, 7, 5, 3}, {2024, 3, 31, 1, 30, 0}, {2024, 3, 31, 3, 30, 0}};
  for (const auto& zone : zones)
    for (const auto& time : times) {
      auto instant = time.date(zone);
      // A fatal check, because the next line dereferences the optional.
      ASSERT_TRUE(instant);
      EXPECT_EQ(CaptureDateTime::fromDate(*instant, zone), time) << zone.identifier() << " " << time.rawValue();
    }
  // The same wall clock is an hour apart in Berlin across the change.
  auto before = CaptureDateTime{2024, 3, 30, 12, 0, 0}.date(*TimeZone::named("Europe/Berlin"));
  auto after = CaptureDateTime{2024, 3, 31, 12, 0, 0}.date(*TimeZone::named("Europe/Berlin"));
  // Noon on 30 March is 11:00 UTC, noon on 31 March is 10:00 UTC, so 23 hours lie between them and
  // not 24.
  EXPECT_EQ(after->secondsSince1970() - before->secondsSince1970(), 23 * 3600);
  EXPECT_FALSE(CaptureDateTime::fromDate(Date(NAN), TimeZone::gmt()));
}

// The formatter gets an instant together with the zone in which that instant shows the recorded
// clock. Reading the instant in another zone would shift the hours; with the zone it was handed,
// the callback gets back 7:05.
TEST(CaptureDateTime, FormattedShowsTheRecordedWallClock) {
  CaptureDateTime time{2024, 3, 9, 7, 5, 3};
  // Stays empty unless the callback runs, so the comparison with GMT below also proves the call.
  std::optional<TimeZone> seen;
  auto text = time.formatted([&](Date instant, const TimeZone& zone) {
    seen = zone;
    auto c = *GregorianCalendar::components(instant, zone);
    return std::to_string(c.hour) + ":" + std::to_string(c.minute);
  });
  EXPECT_EQ(text, "7:5");
  EXPECT_EQ(seen, TimeZone::gmt());
  // A year this large has no instant, so the result is empty although the callback would return a
  // text.
  CaptureDateTime unreachable{INT64_MAX, 1, 1, 0, 0, 0};
  EXPECT_EQ(unreachable.formatted([](Date, const TimeZone&) { return std::string("x"); }), std::nullopt);
}

// A date that names no day of the calendar (a camera's unset clock, a day
// past its month's end, an hour past the day's) has no instant and no text,
// rather than one the calendar would carry over into another day.
TEST(CaptureDateTime, ADateThatNamesNoDayHasNoInstant) {
  // The leap day cases follow the Gregorian rule: 1900 is divisible by 100 but not by 400 and has
  // no 29 February, while 2000 has one. The accepted years run from 1 to 9999, with 0 and 10000
  // just outside. Second 60 is refused too, so a leap second names no time here.
  const struct {
    CaptureDateTime time;
    bool calendar;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0}, false},          {{2021, 2, 30, 12, 0, 0}, false},   {{2021, 2, 29, 12, 0, 0}, false},
      {{2024, 2, 29, 12, 0, 0}, true},      {{1900, 2, 29, 0, 0, 0}, false},    {{2000, 2, 29, 0, 0, 0}, true},
      {{2021, 4, 31, 0, 0, 0}, false},      {{2021, 12, 31, 23, 59, 59}, true}, {{2021, 1, 1, 24, 0, 0}, false},
      {{2021, 1, 1, 0, 60, 0}, false},      {{2021, 1, 1, 0, 0, 60}, false},    {{2021, 13, 1, 0, 0, 0}, false},
      {{2021, 0, 10, 0, 0, 0}, false},      {{0, 1, 1, 0, 0, 0}, false},        {{1, 1, 1, 0, 0, 0}, true},
      {{9999, 12, 31, 0, 0, 0}, true},      {{10000, 1, 1, 0, 0, 0}, false},    {{2021, 6, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time.rawValue());
    EXPECT_EQ(c.time.isCalendarDate(), c.calendar);
    // The check, the instant and the text must agree for each row, so a caller may rely on one of
    // them to foretell the others.
    EXPECT_EQ(c.time.date(TimeZone::gmt()).has_value(), c.calendar);
    const auto text = c.time.formatted([](Date, const TimeZone&) { return std::string("shown"); });
    EXPECT_EQ(text, c.calendar ? std::optional<std::string>("shown") : std::nullopt);
  }
}

// Speeds under a second show one over the rounded reciprocal: 0.8 gives 1.25 and so 1∕1, 0.4 gives
// 2.5, which rounds away from zero to 1∕3. Zero, negative and NaN speeds all show as zero seconds.
TEST(CameraSettings, DisplayTexts) {
  // Whole apertures and focal lengths show no decimals, others exactly one. 1.25 and 4.25 are
  // exact ties in binary and go to the even digit, 1.2 and 4.2; the double nearest 1.35 lies
  // slightly above it and gives 1.4. 2.0000001 is not whole, so it keeps its ".0".
  struct Case {
    std::string text, expected;
  } cases[] = {
      {ShutterSpeed(0.004).formatted(), "1∕250"},
      {ShutterSpeed(0.5).formatted(), "1∕2"},
      {ShutterSpeed(0.8).formatted(), "1∕1"},
      {ShutterSpeed(0.4).formatted(), "1∕3"},
      {ShutterSpeed(1.0 / 3).formatted(), "1∕3"},
      {ShutterSpeed(0).formatted(), "0" + q},
      {ShutterSpeed(-1).formatted(), "0" + q},
      {ShutterSpeed(NAN).formatted(), "0" + q},
      {ShutterSpeed(5e-324).formatted(), "0" + q},  // its reciprocal is infinite
      {ShutterSpeed(std::ldexp(1.0, -70)).formatted(), "1∕1180591620717411303424"},  // beyond 64 bits
      {ShutterSpeed(1).formatted(), "1" + q},
      {ShutterSpeed(30).formatted(), "30" + q},
      {ShutterSpeed(1.5).formatted(), "1.5" + q},
      {ShutterSpeed(INFINITY).formatted(), "inf" + q},
      {ImageMetadata::Aperture(2.8).formatted(), "f∕2.8"},
      {ImageMetadata::Aperture(8).formatted(), "f∕8"},
      {ImageMetadata::Aperture(1.25).formatted(), "f∕1.2"},
      {ImageMetadata::Aperture(1.35).formatted(), "f∕1.4"},
      {ImageMetadata::Aperture(2.0000001).formatted(), "f∕2.0"},
      {ImageMetadata::Aperture(0).formatted(), "f∕0"},
      {ImageMetadata::Aperture(-2).formatted(), "f∕-2"},
      {ImageMetadata::Aperture(1e20).formatted(), "f∕100000000000000000000"},
      {ImageMetadata::FocalLength(4.25).formatted(), "4.2mm"},
      {ImageMetadata::FocalLength(24).formatted(), "24mm"},
      {ImageMetadata::FocalLength(5.6).formatted(), "5.6mm"},
      {ImageMetadata::ISO(100).formatted(), "ISO100"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
  // The division slash, not the solidus.
  EXPECT_EQ(ImageMetadata::Aperture(4).formatted(), "f\xE2\x88\x95" "4");
}

// Each setting is a single JSON number, not an object with a field, and a number in quotes is
// refused.
TEST(CameraSettings, CodedAsBareValues) {
  EXPECT_EQ(encodeJSON(ImageMetadata::Aperture(2.8)), "2.8");
  EXPECT_EQ(decodeJSON<ImageMetadata::ISO>("400"), ImageMetadata::ISO(400));
  EXPECT_EQ(decodeJSON<ImageMetadata::MeteringMode>("255").rawValue, 255);
  EXPECT_EQ(ImageMetadata::ExposureProgram::aperturePriority.rawValue, 3);
  EXPECT_EQ(WhiteBalanceMode::manual, decodeJSON<WhiteBalanceMode>("1"));
  EXPECT_THROW(decodeJSON<ImageMetadata::ISO>("\"100\""), DecodingError);
}

// EXIF numbers the orientations 1 to 8, so 0 and 9 lie just outside and give nothing, as does an
// absent code.
TEST(ImageOrientation, ExifCodes) {
  EXPECT_EQ(imageOrientation(0), std::nullopt);
  EXPECT_EQ(imageOrientation(9), std::nullopt);
  EXPECT_EQ(imageOrientation(std::nullopt), std::nullopt);
  EXPECT_EQ(imageOrientation(6), ImageOrientation::right);
  EXPECT_EQ(imageOrientation(8), ImageOrientation::left);
  for (auto orientation : allCases<ImageOrientation>()) {
    EXPECT_EQ(imageOrientation(exifOrientation(orientation)), orientation);
    // Codes 5 to 8 are the ones that swap width and height; 1 to 4 keep them.
    EXPECT_EQ(isTransposing(orientation), exifOrientation(orientation) >= 5);
  }
  // JSON carries the case's name, not its EXIF number.
  EXPECT_EQ(encodeJSON(ImageOrientation::rightMirrored), R"("rightMirrored")");
  EXPECT_THROW(decodeJSON<ImageOrientation>(R"("sideways")"), DecodingError);
}

// Sizes are cut to whole pixels first, then swapped when the orientation transposes: 6000.9 by
// 4000.2 turned right becomes 4000 by 6000. A side of 0.5 is cut to 0 and refused, and 1e19
// exceeds the signed 64-bit maximum of about 9.22e18.
TEST(PixelSize, FailableConstructors) {
  using O = ImageOrientation;
  struct Case {
    std::optional<std::pair<double, double>> size;
    O orientation;
    std::optional<PixelSize> expected;
  } cases[] = {
      {{{6000.9, 4000.2}}, O::right, PixelSize(4000, 6000)},
      {{{100, 50}}, O::upMirrored, PixelSize(100, 50)},
      {{{100, 50}}, O::left, PixelSize(50, 100)},
      {{{0.5, 100}}, O::up, std::nullopt},
      {{{100, -3}}, O::up, std::nullopt},
      {{{NAN, 100}}, O::up, std::nullopt},
      {{{100, INFINITY}}, O::up, std::nullopt},
      {{{1e19, 100}}, O::up, std::nullopt},
      {std::nullopt, O::up, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PixelSize::make(c.size, c.orientation), c.expected);
  EXPECT_EQ(PixelSize::make(6000, 4000, O::leftMirrored), PixelSize(4000, 6000));
  EXPECT_EQ(PixelSize::make(0, 4000, O::up), std::nullopt);
  EXPECT_EQ(PixelSize(6000, 4000).description(), "6000x4000");
  EXPECT_EQ(PixelSize(6000, 4000).cgSize(), (std::pair<double, double>{6000, 4000}));
}

TEST(PixelSize, NonPositiveSizesAreRefused) {
  // Set up before the constructor runs, so that the issue it reports is expected and counted.
  ExpectedIssues issue("positive width and height");
  PixelSize size(0, 4000);
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_GT(size.width(), 0) << "the invariant holds even after a programming error";
  EXPECT_EQ(encodeJSON(PixelSize(6000, 4000)), R"({"width":6000,"height":4000})");
  // Keys may come in either order when decoding; encoding writes the width first.
  EXPECT_EQ(decodeJSON<PixelSize>(R"({"height":4000,"width":6000})"), PixelSize(6000, 4000));
  for (auto text : {R"({"width":0,"height":4000})", R"({"width":6000,"height":-1})", R"({"width":6000})",
                    R"({"width":6000.5,"height":4000})"})
    EXPECT_THROW(decodeJSON<PixelSize>(text), DecodingError) << text;
  // The loop above already requires this text to throw; the catch is here to read the error's
  // kind, which EXPECT_THROW cannot check.
  try {
    decodeJSON<PixelSize>(R"({"width":0,"height":4000})");
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
  }
}

TEST(GPS, AltitudeIsLeftOutWhenAbsent) {
  GPS position{48.137154, 11.576124, std::nullopt};
  EXPECT_EQ(encodeJSON(position), R"({"latitude":48.137154,"longitude":11.576124})");
  EXPECT_EQ(decodeJSON<GPS>(encodeJSON(position)), position);
  // An absent altitude is not sea level: no value and 0.0 must stay unequal.
  EXPECT_NE(position, (GPS{48.137154, 11.576124, 0.0}));
  EXPECT_THROW(decodeJSON<GPS>(R"({"latitude":1})"), DecodingError);
  EXPECT_EQ(position.description(), "48.137154, 11.576124");
  // Coordinates show six decimals and the altitude one; -3.25 is an exact tie and goes to the even
  // digit, -3.2.
  EXPECT_EQ((GPS{-1, 2, -3.25}).description(), "-1.000000, 2.000000, -3.2m");
}

TEST(ImageType, ConstantsAndLookups) {
  EXPECT_EQ(ImageType::arw().identifier, "com.sony.arw-raw-image");
  EXPECT_EQ(ImageType::dng().identifier, "com.adobe.raw-image");
  EXPECT_EQ(ImageType::jpegxl().identifier, "public.jpeg-xl");
  // The flag limits the lookup to RAW formats: with it "jpg" finds nothing although JPEG is an
  // image type. The extension's case does not matter, as "CR3" shows.
  EXPECT_EQ(ImageType::fromFilenameExtension("jxl", false), ImageType::jpegxl());
  EXPECT_EQ(ImageType::fromFilenameExtension("CR3", true), ImageType::cr3());
  EXPECT_EQ(ImageType::fromFilenameExtension("jpg", true), std::nullopt);
  EXPECT_EQ(ImageType::fromFilenameExtension("txt", false), std::nullopt);
  EXPECT_EQ(ImageType::fromContentType(UTType::image()), std::nullopt) << "only subtypes of public.image";
  EXPECT_EQ(ImageType::fromContentType(std::nullopt), std::nullopt);
  EXPECT_EQ(ImageType::fromContentType(UTType::png()), ImageType("public.png"));
  // DNG counts as RAW as well. The general raw image type itself does not, nor does an identifier
  // that is not known.
  struct Case {
    ImageType type;
    bool isRAW, isDNG;
  } cases[] = {{ImageType::raf(), true, false},          {ImageType::dng(), true, true},
               {ImageType::jpeg(), false, false},        {ImageType::rawImage(), false, false},
               {ImageType("com.example.nothing"), false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.type.isRAW(), c.isRAW) << c.type.identifier;
    EXPECT_EQ(c.type.isDNG(), c.isDNG) << c.type.identifier;
  }
  EXPECT_EQ(encodeJSON(ImageType::heic()), R"("public.heic")");
}

TEST(CameraName, TrimsAndDescribes) {
  CameraName name("  Maker\n", " Model X ");
  EXPECT_EQ(name.make, "Maker");
  EXPECT_EQ(name.model, "Model X");
  EXPECT_EQ(name.description(), "Maker Model X");
  EXPECT_EQ(name.debugDescription(), "Make: Maker, Model: Model X");
  // Trimming covers Unicode space too: a no-break space in front and a line separator behind.
  CameraName noMake(std::nullopt, "\u00A0Model X\u2028");
  EXPECT_EQ(noMake.make, std::nullopt);
  EXPECT_EQ(noMake.description(), "Model X");
  EXPECT_EQ(noMake.debugDescription(), "Make: unknown, Model: Model X");
  EXPECT_EQ(CameraName(" \t", "M").make, "") << "a blank make stays present";
  EXPECT_EQ(encodeJSON(noMake), R"({"model":"Model X"})");
  EXPECT_EQ(decodeJSON<CameraName>(encodeJSON(name)), name);
  // The model is required, while a missing make is allowed.
  EXPECT_THROW(decodeJSON<CameraName>(R"({"make":"Maker"})"), DecodingError);
  // An absent make and an empty one are different values, and the hash tells them apart.
  EXPECT_NE(hashValue(CameraName(std::nullopt, "X")), hashValue(CameraName("", "X")));
}

// Order compares normalised descriptions, equality compares the fields as stored. Two unequal
// names can therefore be equivalent under <, and a std::set ordered by it would keep only one of
// them.
TEST(CameraName, OrdersByNormalisedDescription) {
  // "é" composed and decomposed are one text after normalisation.
  CameraName composed(std::nullopt, "Caf\u00E9"), decomposed(std::nullopt, "Cafe\u0301");
  EXPECT_FALSE(composed < decomposed);
  EXPECT_FALSE(decomposed < composed);
  EXPECT_NE(composed, decomposed);
  // Same description, different fields: unequal, unordered.
  CameraName split("Maker", "Model"), whole(std::nullopt, "Maker Model");
  EXPECT_NE(split, whole);
  EXPECT_FALSE(split < whole || whole < split);
  // By code point: "Z" (U+005A) before "a" (U+0061) before "é" (U+00E9).
  EXPECT_LT(CameraName(std::nullopt, "Z"), CameraName(std::nullopt, "a"));
  EXPECT_LT(CameraName(std::nullopt, "a"), CameraName(std::nullopt, "\u00E9"));
}

}  // namespace
}  // namespace pelora
