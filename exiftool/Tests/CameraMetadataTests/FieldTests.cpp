/*
 * Checks the metadata fields and the store of values built on them without opening a photo: texts
 * and numbers written in the tests go in, and what comes back is compared. The first tests take
 * the fields alone: their listing, parsing, tolerance and printed form. The later ones put entries
 * into MetadataValues, whose differences and formatted values rest on that same tolerance and
 * printed form. The tests share no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "CameraMetadata/MetadataFields.h"
#include "CameraMetadata/MetadataValues.h"

namespace pelora {
namespace {

namespace F = MetadataFields;

// A field of another module, declared on the same interface.
inline constexpr MetadataField<std::string> OpcodeList{"OpcodeList"};

// Pins the number of fields, a few positions and the uniqueness of names, so adding or moving a
// field means updating the numbers here. The set merges equal names: 24 fields with one name
// repeated would leave 23.
TEST(MetadataFields, EveryFieldOnceInDeclarationOrder) {
  const auto& fields = allMetadataFields();
  ASSERT_EQ(fields.size(), 24u);
  EXPECT_EQ(fields.front().name(), "Aperture");
  EXPECT_EQ(fields[6].name(), "OffsetTimeOriginal");
  EXPECT_EQ(fields.back().name(), "WhiteBalance");
  std::set<std::string_view> names;
  for (auto field : fields) names.insert(field.name());
  EXPECT_EQ(names.size(), 24u);
  EXPECT_EQ(AnyMetadataField(F::LensModel), fields[19]) << "identity, whoever converts it";
  EXPECT_NE(AnyMetadataField(OpcodeList), AnyMetadataField(F::LensModel));
  EXPECT_EQ(AnyMetadataField(F::ExposureBias).description(), "ExposureBias");
}

// Parsing checks shape, not calendar ranges: single digits, extra spaces and a signed number pass,
// and month 13 or hour 25 is kept as written. A missing time, other separators, a fourth date part
// or anything after the seconds gives nothing, as do empty and absent text.
TEST(MetadataFields, DateTimeOriginalText) {
  using V = DateTimeOriginalValue;
  struct Case {
    std::optional<std::string_view> text;
    std::optional<V> expected;
  } cases[] = {
      {"2021:07:04 13:05:09", V{2021, 7, 4, 13, 5, 9}},
      {"2021:7:4 1:5:9", V{2021, 7, 4, 1, 5, 9}},
      {"  2021:07:04   13:05:09 ", V{2021, 7, 4, 13, 5, 9}},
      {"2021:13:40 25:61:+61", V{2021, 13, 40, 25, 61, 61}},
      {"2021:07:04", std::nullopt},
      {"2021-07-04 13:05:09", std::nullopt},
      {"2021:07:04 13:05:09.50", std::nullopt},
      {"2021:07:04 13:05:09 +02:00", std::nullopt},
      {"2021:07:04:01 13:05:09", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(V::parse(c.text), c.expected) << c.text.value_or("<none>");
  // 4 July 2021 begins 18812 days after the epoch, which is 1625356800 seconds; 13:05:09 adds
  // 47109, giving 1625403909.
  EXPECT_EQ((V{2021, 7, 4, 13, 5, 9}).date(TimeZone::gmt())->secondsSince1970(), 1625403909);
  EXPECT_LT((V{2021, 7, 4, 13, 5, 9}), (V{2021, 7, 4, 13, 5, 10}));
  EXPECT_EQ(F::DateTimeOriginal.describe(V{2021, 7, 4, 13, 5, 9}),
            "DateTimeOriginal.Value(year: 2021, month: 7, day: 4, hour: 13, minute: 5, second: 9)");
}

// The sign covers the whole offset, not just the hours: "-05:30" is -(5 × 3600 + 30 × 60) =
// -19800, and "-00:30" is still -1800 although its hour is zero. The long row of nines fits 64
// bits as a number of hours but not once multiplied by 3600, so it has to be refused rather than
// wrap around.
TEST(MetadataFields, OffsetTimeText) {
  struct Case {
    std::optional<std::string_view> text;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {"+02:00", 7200},      {"-05:30", -19800},           {"-00:30", -1800},       {"00:45", 2700},
      {"+0200", std::nullopt}, {"Z", std::nullopt},        {"+18:01", std::nullopt}, {"+1:2:3", std::nullopt},
      {"+x1:00", std::nullopt}, {"99999999999999999:00", std::nullopt}, {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto zone = F::OffsetTimeOriginal.parse(c.text);
    // Zones are compared by their fixed offset in seconds; a text that does not parse becomes
    // nothing, to match the table.
    EXPECT_EQ(zone ? zone->fixedSecondsFromGMT() : std::nullopt, c.seconds) << c.text.value_or("<none>");
  }
}

TEST(MetadataFields, TolerancesAndDescriptions) {
  EXPECT_TRUE(F::Aperture.isEqual(2.8, 2.805));
  EXPECT_FALSE(F::Aperture.isEqual(2.8, 2.82));
  EXPECT_TRUE(F::ExposureTime.isEqual(1.0 / 8000, 1.0 / 8000 + 0.0000005));
  EXPECT_FALSE(F::ExposureTime.isEqual(1.0 / 8000, 1.0 / 8000 + 0.000002));
  // The missing altitude equals 0.004 but not 0.02, so a position without altitude matches one
  // that is nearly at zero.
  GPSPositionValue here{48.1, 11.5, std::nullopt};
  EXPECT_TRUE(F::GPSPosition.isEqual(here, {48.1, 11.5, 0.004}));
  EXPECT_FALSE(F::GPSPosition.isEqual(here, {48.1, 11.5, 0.02}));
  EXPECT_TRUE(F::GPSPosition.isEqual(here, {48.1000005, 11.5, std::nullopt}));
  EXPECT_FALSE(F::Rating.isEqual(3, 4));
  // NaN is unequal even to itself, so a field holding it always shows as different.
  EXPECT_FALSE(F::Aperture.isEqual(NAN, NAN));

  EXPECT_EQ(F::Aperture.describe(2.8), "2.8");
  EXPECT_EQ(F::ExposureTime.describe(1.0 / 3), "0.333333");
  // Strings are quoted and their line breaks escaped, which keeps a description on one line.
  EXPECT_EQ(F::LensModel.describe("EF 50mm\nf/1.8"), R"("EF 50mm\nf/1.8")");
  EXPECT_EQ(F::Flash.describe(true), "true");
  EXPECT_EQ(F::ISO.describe(-100), "-100");
  EXPECT_EQ(F::Orientation.describe(ImageOrientation::right), "right");
  EXPECT_EQ(F::OffsetTimeOriginal.describe(*TimeZone::fromSecondsFromGMT(-19800)), "GMT-0530 (fixed)");
  // Coordinates print with six decimals and altitude with one. 520.25 lies exactly between two
  // results and goes to the even digit, 520.2.
  EXPECT_EQ(F::GPSPosition.describe({48.1, -11.5, 520.25}), "48.100000, -11.500000, 520.2m");
}

// Separates three states: an entry with a value, an entry holding nothing (Aperture), and a field
// marked unsupported (LensModel). ISO has neither entry nor mark and reads as nothing, like
// Aperture, though hasValue tells the two apart.
TEST(MetadataValues, LookupsTellAbsentFromUnsupported) {
  MetadataValues values({MetadataEntry(F::LensMake, "Canon"), MetadataEntry(F::LensMake, "Nikon"),
                         MetadataEntry(F::Aperture, std::nullopt), MetadataEntry(F::Rating, 3)},
                        {F::LensModel});
  EXPECT_EQ(values.value(F::LensMake), "Canon") << "the first entry wins";
  EXPECT_EQ(values.value(F::Aperture), std::nullopt);
  EXPECT_TRUE(values.hasValue(F::Aperture));
  EXPECT_FALSE(values.hasValue(F::ISO));
  EXPECT_EQ(values.value(F::ISO), std::nullopt);
  EXPECT_EQ(values.requiredValue(F::Rating), 3);
  // Even the optional lookup throws for an unsupported field. FAIL() ends the test if no exception
  // comes; the catch then checks the reason and the text.
  try {
    values.value(F::LensModel);
    FAIL();
  } catch (const MissingField& missing) {
    EXPECT_EQ(missing, MissingField(F::LensModel, MissingField::Reason::unsupported));
    EXPECT_STREQ(missing.what(), "LensModel is not served by the configured backend");
  }
  // Aperture has an entry but no value, so only requiredValue throws, with a message that blames
  // the file and not the backend.
  try {
    values.requiredValue(F::Aperture);
    FAIL();
  } catch (const MissingField& missing) {
    EXPECT_STREQ(missing.what(), "Aperture was not read from this file");
  }
  EXPECT_TRUE(values.isUnsupported(F::LensModel));
  EXPECT_EQ(values.formattedValue(F::LensModel), "unsupported");
  EXPECT_EQ(values.formattedValue(F::Aperture), "nil");
  EXPECT_EQ(values.formattedValue(F::LensMake), R"("Canon")");

  // A value of another type than the field's reads as nothing.
  auto mistyped = MetadataValues::fromStorage({{F::ISO, std::any(std::string("100"))}}, {});
  EXPECT_EQ(mistyped.value(F::ISO), std::nullopt);
  EXPECT_EQ(mistyped.formattedValue(F::ISO), "nil");
}

// A difference is a pair of printed values, or nothing when the two sides agree within the field's
// tolerance: 2.8 against 2.805 gives nothing, 2.8 against 2.82 gives both texts.
TEST(MetadataValues, DifferenceUsesTheFieldsTolerance) {
  MetadataValues a({MetadataEntry(F::Aperture, 2.8), MetadataEntry(F::LensModel, "A")}, {});
  MetadataValues b({MetadataEntry(F::Aperture, 2.805), MetadataEntry(F::LensModel, "B")}, {F::Rating});
  MetadataValues c({MetadataEntry(F::Aperture, 2.82)}, {});
  EXPECT_EQ(a.difference(F::Aperture, b), std::nullopt);
  EXPECT_EQ(a.difference(F::Aperture, c), (std::pair<std::string, std::string>{"2.8", "2.82"}));
  EXPECT_EQ(a.difference(F::LensModel, b), (std::pair<std::string, std::string>{R"("A")", R"("B")"}));
  EXPECT_EQ(a.difference(F::LensModel, c), std::nullopt) << "missing on one side";
  // Looking Rating up in b would throw, but comparing it gives nothing, so callers can compare
  // sets from different backends without catching.
  EXPECT_EQ(a.difference(F::Rating, b), std::nullopt) << "unsupported on one side";
}

}  // namespace
}  // namespace pelora
