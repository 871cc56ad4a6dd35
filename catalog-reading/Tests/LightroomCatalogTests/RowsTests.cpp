/*
 * Checks how database rows turn into the catalog's values. The first tests pass hand-made rows and
 * texts straight to the fromRow and fromText functions, with tables of cases for the odd input.
 * The later ones fetch typed rows over a Connection, using statements that select constants, so no
 * table has to exist. Together they follow a value from its SQL column into a row struct and on to
 * the model, and show where bad input is dropped, converted or raised as an error.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Database/Connection.h"
#include "IssueReporting/IssueReporting.h"
#include "LightroomCatalog/Internal/CatalogTables.h"
#include "LightroomCatalog/LightroomCatalog.h"

namespace pelora {
namespace {

using Catalog = LightroomCatalog;
using lrcat::PhotoRow;

// A complete row with its optional values left unset, so that each test changes just the field it
// is about. A caller must give its copy another name, because in "auto row = row()" the second
// name would already mean the new variable.
PhotoRow row() {
  PhotoRow row;
  row.id = 7;
  row.rootId = 2;
  row.folderPath = "2021/06/";
  row.baseName = "IMG_0001";
  row.fileExtension = "CR2";
  return row;
}

TEST(LightroomCatalogRows, APhotoRowGivesItsPathSidecarsAndValues) {
  auto photo = Catalog::Photo::fromRow(row());
  EXPECT_EQ(photo.id, 7);
  EXPECT_EQ(photo.rootId, 2);
  // The path is the folder, the base name, a dot and the extension joined as they are. The
  // folder's text must bring its own slash at the end, and an empty folder adds none.
  EXPECT_EQ(photo.pathFromRoot, "2021/06/IMG_0001.CR2");
  EXPECT_TRUE(photo.sidecarExtensions.empty());
  EXPECT_EQ(photo.captureTime, std::nullopt);
  EXPECT_EQ(photo.rating, std::nullopt);
  EXPECT_EQ(photo.flag, std::nullopt);
  EXPECT_EQ(photo.colorLabel, std::nullopt);

  auto inRoot = row();
  inRoot.folderPath = "";
  EXPECT_EQ(Catalog::Photo::fromRow(inRoot).pathFromRoot, "IMG_0001.CR2");
  auto noExtension = row();
  // The dot stays even without an extension, so the path ends in "IMG_0001.".
  noExtension.fileExtension = "";
  EXPECT_EQ(Catalog::Photo::fromRow(noExtension).pathFromRoot, "2021/06/IMG_0001.");
}

TEST(LightroomCatalogRows, SidecarListsSplitAtCommasKeepingEachPieceAsStored) {
  struct Case {
    std::optional<std::string> stored;
    std::vector<std::string> expected;
  };
  // Empty pieces are dropped, so ",," gives no entry at all, but spaces and letter case stay:
  // "xmp, jpg" gives "xmp" and " jpg". NULL and empty text both give an empty list.
  const Case cases[] = {
      {"xmp, jpg", {"xmp", " jpg"}}, {"xmp,JPG", {"xmp", "JPG"}}, {"JPG", {"JPG"}}, {std::nullopt, {}},
      {"", {}},                      {",,", {}},                  {"xmp,,jpg,", {"xmp", "jpg"}},
  };
  for (const auto& c : cases) {
    auto r = row();
    r.sidecarExtensions = c.stored;
    EXPECT_EQ(Catalog::Photo::fromRow(r).sidecarExtensions, c.expected) << c.stored.value_or("NULL");
  }
}

TEST(LightroomCatalogRows, CaptureTimesKeepWholeSecondsOfExactlySixIntegers) {
  using Time = Catalog::CaptureTime;
  struct Case {
    std::string text;
    std::optional<Time> expected;
  };
  // Only the form is checked, not the ranges, so month 13 and hour 25 are kept. A fraction or a
  // zone offset after the seconds is cut off without shifting the time, while a space in place of
  // the "T" or a missing time gives no value.
  const Case cases[] = {
      {"2021-06-12T14:03:27", Time{2021, 6, 12, 14, 3, 27}},
      {"2021-06-12T14:03:27.483", Time{2021, 6, 12, 14, 3, 27}},
      {"2021-06-12T14:03:27+02:00", Time{2021, 6, 12, 14, 3, 27}},
      {"2021-13-45T25:61:99", Time{2021, 13, 45, 25, 61, 99}},
      {"2021-06-12", std::nullopt},
      {"2021-06-12 14:03:27", std::nullopt},
      {"", std::nullopt},
      {"2021-06-12T14:03:2x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Time::fromText(c.text), c.expected) << c.text;

  // The same text rides along as the day of the photo.
  EXPECT_EQ(Catalog::CaptureDay::fromText("2021-06-12"), (Catalog::CaptureDay{2021, 6, 12}));
}

TEST(LightroomCatalogRows, CaptureDaysMustBeRealGregorianDays) {
  using Day = Catalog::CaptureDay;
  struct Case {
    std::string text;
    std::optional<Day> expected;
  };
  // Unlike capture times, days are checked against the calendar: April 31, month 0 and February 29
  // of 1900 give nothing, while February 29 of 2000 is kept.
  const Case cases[] = {
      {"2024-02-29", Day{2024, 2, 29}}, {"2023-02-29", std::nullopt}, {"1900-02-29", std::nullopt},
      {"2000-02-29", Day{2000, 2, 29}}, {"2023-04-31", std::nullopt}, {"2023-13-01", std::nullopt},
      {"2023-00-10", std::nullopt},     {"", std::nullopt},           {"2021:06:12", std::nullopt},
      {"2021-06-1x", std::nullopt},     {"2021-06-12", Day{2021, 6, 12}},
  };
  for (const auto& c : cases) EXPECT_EQ(Day::fromText(c.text), c.expected) << c.text;

  EXPECT_EQ(Catalog::CaptureDayCount::fromRow({"2024-02-29", 3}), (Catalog::CaptureDayCount{{2024, 2, 29}, 3}));
  // A count whose day is not real is dropped as a whole, even though its number is valid.
  EXPECT_EQ(Catalog::CaptureDayCount::fromRow({"2023-02-29", 3}), std::nullopt);
}

TEST(LightroomCatalogRows, RatingsPicksAndLabelsMapAsTheCatalogMeansThem) {
  struct Case {
    std::optional<double> rating;
    std::optional<std::int64_t> expected;
  };
  // Zero means no rating, and fractions are cut towards zero, so 2.9 gives 2. A negative rating is
  // kept. 1e300 and infinity do not fit a 64-bit integer and give no rating, since converting them
  // would be undefined.
  const Case ratings[] = {{std::nullopt, std::nullopt}, {0.0, std::nullopt}, {3.0, 3}, {5.0, 5}, {2.9, 2},
                          {4.7, 4}, {-1.0, -1}, {1e300, std::nullopt}, {HUGE_VAL, std::nullopt}};
  for (const auto& c : ratings) {
    auto r = row();
    r.rating = c.rating;
    EXPECT_EQ(Catalog::Photo::fromRow(r).rating, c.expected) << c.rating.value_or(-99);
  }

  // Only exactly 1 and -1 are flags, so 0.5 is not rounded to picked.
  const std::pair<double, std::optional<Catalog::Flag>> picks[] = {
      {1, Catalog::Flag::picked}, {-1, Catalog::Flag::rejected}, {0, std::nullopt}, {0.5, std::nullopt}};
  for (const auto& [pick, flag] : picks) {
    auto r = row();
    r.pick = pick;
    EXPECT_EQ(Catalog::Photo::fromRow(r).flag, flag) << pick;
  }

  auto labelled = row();
  labelled.colorLabels = "Red";
  EXPECT_EQ(Catalog::Photo::fromRow(labelled).colorLabel, "Red");
  // A label is not trimmed, so a single space still counts as one.
  labelled.colorLabels = " ";
  EXPECT_EQ(Catalog::Photo::fromRow(labelled).colorLabel, " ");
}

class CatalogTableRows : public ::testing::Test {
 protected:
  // GoogleTest builds the fixture anew for each test, so no test sees another's connection.
  std::unique_ptr<Connection> connection = Connection::open("");
};

TEST_F(CatalogTableRows, WholeRowsAreReadByPositionFromTheDeclaredColumns) {
  // The order of these columns is the order in which a row is read, so it must match the order of
  // the struct's fields.
  EXPECT_EQ(lrcat::wholeRow<lrcat::LibraryFile>().text,
            R"("AgLibraryFile"."id_local", "AgLibraryFile"."folder", "AgLibraryFile"."baseName", )"
            R"("AgLibraryFile"."extension", "AgLibraryFile"."sidecarExtensions")");
  EXPECT_EQ(TableColumns<lrcat::AdobeImage>::primaryKey(), "id_local");
  // The field's name differs from its column's: fileExtension is stored as "extension".
  EXPECT_EQ(lrcat::sqlColumn(&lrcat::LibraryFile::fileExtension).text, R"("AgLibraryFile"."extension")");

  // The selected constants carry no column names, so the values can reach their fields only by
  // position.
  auto rows = connection->fetchAll<lrcat::LibraryFile>("SELECT 4, 2, 'IMG_1', 'CR2', NULL");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (lrcat::LibraryFile{4, 2, "IMG_1", "CR2", std::nullopt}));
}

TEST_F(CatalogTableRows, ANullInARequiredColumnFailsTheRow) {
  try {
    connection->fetchAll<lrcat::AdobeImage>("SELECT 1 AS id_local, 2, NULL, NULL, NULL, NULL AS pick, ''");
    ADD_FAILURE() << "a photo without pick was read";
  } catch (const RowDecodingError& error) {
    // Positions count from 0, so the sixth column is 5. The three NULLs before it are accepted
    // because those columns are optional.
    EXPECT_EQ(error.position(), 5);
    EXPECT_EQ(error.columnName(), "pick");
  }
  EXPECT_THROW(connection->fetchAll<lrcat::LibraryRootFolder>("SELECT 1, 'Photos', NULL"), RowDecodingError);
}

TEST_F(CatalogTableRows, OtherStorageClassesAreConvertedAndReportedOncePerColumn) {
  // An integer and a text in real columns, a number in a text column: read
  // as SQLite converts them, each column reported once for the statement.
  ExpectedIssues mismatches("is read through SQLite's conversion");
  auto rows = connection->fetchAll<lrcat::AdobeImage>(
      "SELECT 1, 2, NULL, 20210612, 3, '1', '' UNION ALL SELECT 2, 2, NULL, 20210613, 4, '-1', ''");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].captureTime, "20210612");
  EXPECT_EQ(rows[0].rating, 3.0);
  EXPECT_EQ(rows[0].pick, 1.0);
  EXPECT_EQ(rows[1].pick, -1.0);
  // Capture time, rating and pick each hold another storage class in both rows. That makes three
  // reports and not six.
  EXPECT_EQ(mismatches.matched(), 3);

  ExpectedIssues text("is read through SQLite's conversion");
  auto collections = connection->fetchAll<lrcat::LibraryCollection>("SELECT '12', NULL, 'Trip', 'x', 'abc'");
  EXPECT_EQ(collections[0].id, 12);
  // Text that does not begin with a number converts to 0, so "abc" reads as 0.0 without an error
  // and shows up only as a report.
  EXPECT_EQ(collections[0].systemOnly, 0.0);
  EXPECT_EQ(text.matched(), 2);
}

}  // namespace
}  // namespace pelora
