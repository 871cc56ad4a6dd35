/*
 * Tests how photo facts become the metadata rows of the sidebar. A request counts capture days,
 * cameras, lenses and file types in the database, and MetadataFacetNode::make turns those counts
 * and the selected item into a tree. The tree tests skip the database: they build the counts by
 * hand and compare titles and counts as an indented outline. A separate test covers fetches that
 * fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Calendar/TimeZone.h"
#include "Database/DatabaseError.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "SectionsDatabase.h"
#include "SidebarFeature/LastImportFeature.h"
#include "SidebarFeature/MetadataFeature.h"
#include "SidebarFeature/RejectedFeature.h"
#include "SidebarFeature/StarredFeature.h"

namespace pelora {
namespace {

using I = SidebarItemID;
using Day = ImportItemFactsCaptureDay;
using Camera = ImportItemFactsCamera;
using testing::ItemFacts;

// The tree as indented lines "title count".
std::string facetOutline(const std::vector<MetadataFacetNode>& nodes, int depth = 0) {
  // A node's line comes before those of its children, with two spaces per level, so a day below
  // Dates, its year and its month is indented by six.
  std::string text;
  for (const auto& node : nodes) {
    text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + node.title + " " + std::to_string(node.count) + "\n";
    text += facetOutline(node.children, depth + 1);
  }
  return text;
}

TEST(MetadataFacetsRequest, CountsNonRejectedPhotosOncePerFactWhateverTheNavigation) {
  testing::SectionsDatabase db;
  const auto batch = db.batch();
  // The order is make, model, lens, capture time and content type; without a type the photo counts
  // as public.jpeg.
  const ItemFacts x1{"Acme", "Acme X1", "EF 24-70", "2024-05-17 10:00:00.000"};
  db.photo(batch, x1);
  db.photo(batch, x1);
  // A RAW and JPEG pair is one photo, counted through its primary image.
  db.photo({db.item(batch, {"Acme", "Acme X1", " EF 24-70\\n", "2024-05-17 23:59:00.000", "public.tiff"}),
            db.item(batch, {"Other", "Other", "Other", "2020-01-01 00:00:00.000", "public.png"})});
  // A make alone counts as a camera without model, and the missing lens adds nothing to the
  // lenses.
  db.photo(batch, {"Acme", std::nullopt, std::nullopt, "2023-12-31 08:00:00.000"});
  db.photo(batch, {"Zeta", "Z", "Rejected lens", "2022-01-01 00:00:00.000"}, -1);
  // With no fact but the type, this photo shows up just in the file types.
  const auto bare = db.photo(batch, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "public.heic"});
  // A photo in two groups is still one photo.
  db.sql("INSERT INTO projectGroups (projectId, name) VALUES (1, 'A'), (1, 'B');"
         "INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (1, 1), (2, 1)");

  // May 17 gets the two x1 photos and the TIFF pair, 3 in all, whatever the time of day. The
  // pair's lens text has a leading space and still joins EF 24-70, and its PNG half appears
  // nowhere.
  const MetadataFacets expected{
      {{Day{2024, 5, 17}, 3}, {Day{2023, 12, 31}, 1}},
      {{Camera{"Acme", "Acme X1"}, 3}, {Camera{"Acme", std::nullopt}, 1}},
      {{"EF 24-70", 3}},
      {{ContentType("public.jpeg"), 3}, {ContentType("public.tiff"), 1}, {ContentType("public.heic"), 1}},
  };
  EXPECT_EQ(db.fetch(MetadataFacetsRequest{1}), expected);
  // Neither the selected row nor the filter bar changes a count.
  db.sql(R"(UPDATE projects SET sidebarItemId = '{"starred":{}}', ratingFilter = '{"atLeast":{"_0":5}}',
                                lensFilter = '["EF 24-70"]' WHERE id = 1)");
  EXPECT_EQ(db.fetch(MetadataFacetsRequest{1}), expected);
  EXPECT_EQ(db.fetch(MetadataFacetsRequest{2}), MetadataFacets());

  // The root counts are the photos having the fact.
  const auto roots = MetadataFacetNode::make(expected, I::allPhotos());
  std::vector<std::int64_t> counts;
  for (const auto& root : roots) counts.push_back(root.count);
  // Dates 3+1, cameras 3+1, lenses 3, file types 3+1+1.
  EXPECT_EQ(counts, (std::vector<std::int64_t>{4, 4, 3, 5}));
  (void)bare;
}

TEST(SectionFetches, ThrowTheDatabaseErrorAndAnObservedFieldReportsIt) {
  // No migration is run on it, so the tables the requests read do not exist.
  Database broken = Database::inMemory();
  broken.read([](Connection& c) {
    EXPECT_THROW(StarredFeature::Counts{1}.fetch(c), DatabaseError);
    EXPECT_THROW(RejectedFeature::Counts{1}.fetch(c), DatabaseError);
    EXPECT_THROW(LastImportFeature::Counts{1}.fetch(c), DatabaseError);
    EXPECT_THROW(MetadataFacetsRequest{1}.fetch(c), DatabaseError);
  });
  // The starting 7 must survive the failed load, which reports an issue about projectItems instead
  // of throwing.
  SharedFetch<std::int64_t> count(7);
  {
    ExpectedIssues issues("projectItems");
    count.load(RejectedFeature::Counts{1}, broken);
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_EQ(count.get(), 7);
}

class MetadataTree : public ::testing::Test {
 protected:
  static MetadataFacets days(std::vector<std::pair<Day, std::int64_t>> entries) {
    MetadataFacets facets;
    for (const auto& [day, count] : entries) facets.captureDays[day] = count;
    return facets;
  }
};

TEST_F(MetadataTree, DatesRunNewestFirstTitledInTheLocaleOnTheStoredDay) {
  const auto facets = days({{{2024, 5, 17}, 2}, {{2024, 5, 3}, 1}, {{2023, 12, 31}, 4}, {{2024, 13, 1}, 1}});
  // Counts add up from the days: 2+1 in May and 1 in month 13 make 4 for 2024, and 4 from 2023
  // bring the root to 8. Month 13 has no name, so its row shows the text of its first day, and it
  // sorts ahead of May by number.
  const std::string expected =
      "Dates 8\n"
      "  2024 4\n"
      "    2024-13-01 1\n"
      "      2024-13-01 1\n"
      "    May 3\n"
      "      May 17, 2024 2\n"
      "      May 3, 2024 1\n"
      "  2023 4\n"
      "    December 4\n"
      "      Dec 31, 2023 4\n";
  // The zone furthest ahead of UTC would show another day if the title
  // followed the machine's zone.
  const char* saved = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer that getenv returned; afterwards saved is
  // just tested for null.
  const std::string savedZone = saved ? saved : "";
  setenv("TZ", "Pacific/Kiritimati", 1);
  tzset();
  // The injected zone varies while the process zone stays at Kiritimati; both must give the same
  // titles.
  for (const auto& zone : {TimeZone::gmt(), *TimeZone::named("Pacific/Kiritimati")}) {
    SCOPED_TRACE(zone.identifier());
    withDependencies([&](DependencyValues& v) { v.set<TimeZoneKey>(zone); },
                     [&] { EXPECT_EQ(facetOutline(MetadataFacetNode::make(facets, I::allPhotos())), expected); });
  }
  // savedZone is empty both for an unset TZ and for an empty one, so saved decides between
  // restoring and unsetting.
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();

  const auto nodes = MetadataFacetNode::make(facets, I::allPhotos());
  EXPECT_EQ(nodes[0].id, I{I::CaptureDates{}});
  EXPECT_EQ(nodes[0].children[0].id, I::captureDate(CaptureDatePeriod::year(2024)));
  // Index 1, since the row of month 13 is at 0.
  EXPECT_EQ(nodes[0].children[0].children[1].id, I::captureDate(CaptureDatePeriod::month(2024, 5)));
  EXPECT_EQ(nodes[0].children[0].children[1].children[0].id, I::captureDate(CaptureDatePeriod::day(2024, 5, 17)));
}

// A day that the calendar lacks falls back to padded digits: 2024 and 2000 have a February 29,
// 2023 and 1900 do not (1900 divides by 100 but not by 400). The month is judged separately, so
// April 31 still sits under April, while month 0 has no name and shows 2024-00-01.
TEST_F(MetadataTree, OnlyCalendarDaysGetADateTitle) {
  struct Case {
    Day day;
    std::string month, title;
  } cases[] = {
      {{2024, 2, 29}, "February", "Feb 29, 2024"}, {{2023, 2, 29}, "February", "2023-02-29"},
      {{2000, 2, 29}, "February", "Feb 29, 2000"}, {{1900, 2, 29}, "February", "1900-02-29"},
      {{2024, 4, 31}, "April", "2024-04-31"},      {{2024, 0, 5}, "2024-00-01", "2024-00-05"},
      {{2024, 1, 0}, "January", "2024-01-00"},     {{987, 1, 2}, "January", "Jan 2, 987"},
  };
  for (const auto& c : cases) {
    const auto nodes = MetadataFacetNode::make(days({{c.day, 1}}), I::allPhotos());
    const auto& month = nodes.at(0).children.at(0).children.at(0);
    EXPECT_EQ(month.title, c.month) << captureDayText(c.day);
    EXPECT_EQ(month.children.at(0).title, c.title) << captureDayText(c.day);
  }
}

TEST_F(MetadataTree, CamerasAreOneRowPerMakeOrOneRowForALoneCamera) {
  struct Case {
    const char* name;
    std::map<Camera, std::int64_t> cameras;
    I selected;
    std::string expected;
  };
  // A make collapses into one row when it has one model, no photos without model, and is not
  // itself selected. That row puts the make before the model unless the model already names it:
  // Acme X1, but ACME Z-7. Photos without model raise the make's count but get no row, so 5 can
  // stand over a single child of 2. Names sort by number and without case, which puts X 9 and x 9b
  // before X 10.
  const std::vector<Case> cases = {
      {"the model names the make", {{{"Acme", "Acme X1"}, 2}}, I::allPhotos(), "Cameras 2\n  Acme X1 2\n"},
      {"the model does not", {{{"ACME", "Z-7"}, 1}}, I::allPhotos(), "Cameras 1\n  ACME Z-7 1\n"},
      {"a second model", {{{"Acme", "Acme X1"}, 2}, {{"Acme", "Acme X2"}, 1}}, I::allPhotos(),
       "Cameras 3\n  Acme 3\n    Acme X1 2\n    Acme X2 1\n"},
      {"the make selected", {{{"Acme", "Acme X1"}, 2}}, I::camera("Acme"), "Cameras 2\n  Acme 2\n    Acme X1 2\n"},
      {"photos without model", {{{"Acme", "Acme X1"}, 2}, {{"Acme", std::nullopt}, 3}}, I::allPhotos(),
       "Cameras 5\n  Acme 5\n    Acme X1 2\n"},
      {"a make without any model", {{{"Acme", std::nullopt}, 3}}, I::allPhotos(), "Cameras 3\n  Acme 3\n"},
      {"a selected camera no photo has", {{{"Acme", "Acme X1"}, 2}}, I::camera("Nikon", "Z 9"),
       "Cameras 2\n  Acme X1 2\n  Nikon Z 9 0\n"},
      {"a selected make no photo has", {}, I::camera("Nikon"), "Cameras 0\n  Nikon 0\n"},
      {"makes in the locale's order", {{{"Zeiss", "ZX1"}, 1}, {{"canon", "R5"}, 1}, {{"Acme", "Acme X1"}, 1}},
       I::allPhotos(), "Cameras 3\n  Acme X1 1\n  canon R5 1\n  Zeiss ZX1 1\n"},
      {"models in the locale's order", {{{"Acme", "X 10"}, 1}, {{"Acme", "X 9"}, 1}, {{"Acme", "x 9b"}, 1}},
       I::allPhotos(), "Cameras 3\n  Acme 3\n    X 9 1\n    x 9b 1\n    X 10 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MetadataFacets facets;
    facets.cameras = c.cameras;
    EXPECT_EQ(facetOutline(MetadataFacetNode::make(facets, c.selected)), c.expected);
  }
  MetadataFacets two;
  two.cameras = {{{"Acme", "Acme X1"}, 2}, {{"Acme", "Acme X2"}, 1}};
  const auto make = MetadataFacetNode::make(two, I::allPhotos()).at(0).children.at(0);
  // An expanded make row carries the id of the make, while the collapsed row checked below carries
  // that of its camera.
  EXPECT_EQ(make.id, I::camera("Acme"));
  EXPECT_EQ(make.children.at(0).id, I::camera("Acme", "Acme X1"));
  MetadataFacets one;
  one.cameras = {{{"ACME", "Z-7"}, 1}};
  EXPECT_EQ(MetadataFacetNode::make(one, I::allPhotos()).at(0).children.at(0).id, I::camera("ACME", "Z-7"));
}

TEST_F(MetadataTree, RootsLensesAndFileTypesKeepTheirOrder) {
  // The roots come out as Dates, Cameras, Lenses, File Types, whatever the order of filling here.
  MetadataFacets facets;
  // 24-70 sorts before 50 and 100-400 by numeric value, and the case of EF plays no part.
  facets.lenses = {{"EF 100-400", 1}, {"EF 24-70", 2}, {"ef 50", 1}};
  facets.fileTypes = {{ContentType("public.tiff"), 1}, {ContentType("org.webmproject.webp"), 1},
                      {ContentType("public.jpeg"), 3}};
  facets.cameras = {{{"Acme", "Acme X1"}, 1}};
  facets.captureDays = {{{2024, 1, 1}, 1}};
  EXPECT_EQ(facetOutline(MetadataFacetNode::make(facets, I::allPhotos())),
            "Dates 1\n  2024 1\n    January 1\n      Jan 1, 2024 1\n"
            "Cameras 1\n  Acme X1 1\n"
            "Lenses 4\n  EF 24-70 2\n  ef 50 1\n  EF 100-400 1\n"
            "File Types 5\n  JPG 3\n  TIF 1\n  WEBP 1\n");
  const auto nodes = MetadataFacetNode::make(facets, I::allPhotos());
  std::vector<I> ids;
  for (const auto& node : nodes) ids.push_back(node.id);
  EXPECT_EQ(ids, (std::vector<I>{I{I::CaptureDates{}}, I{I::Cameras{}}, I{I::Lenses{}}, I{I::FileTypes{}}}));
  EXPECT_EQ(nodes[2].children[0].id, (I{I::Lens{"EF 24-70"}}));
  EXPECT_EQ(nodes[3].children[0].id, (I{I::FileType{ContentType("public.jpeg")}}));
}

TEST_F(MetadataTree, TheSelectionKeepsItsRowWithoutPhotos) {
  struct Case {
    const char* name;
    MetadataFacets facets;
    I selected;
    std::string expected;
  };
  const auto jpeg = ContentType("public.jpeg");
  // Selecting a day without photos builds its year and month too, with 0 at every level, but a
  // selected root without values adds nothing. June stands above May because newer months come
  // first, and a selected year that already has photos is not added twice.
  const std::vector<Case> cases = {
      {"nothing", {}, I::allPhotos(), ""},
      {"a selected root without values", {}, I{I::FileTypes{}}, ""},
      {"a day", {}, I::captureDate(CaptureDatePeriod::day(2024, 5, 17)),
       "Dates 0\n  2024 0\n    May 0\n      May 17, 2024 0\n"},
      {"a month", {}, I::captureDate(CaptureDatePeriod::month(2024, 5)), "Dates 0\n  2024 0\n    May 0\n"},
      {"a year", {}, I::captureDate(CaptureDatePeriod::year(2024)), "Dates 0\n  2024 0\n"},
      {"a month beside counted days", days({{{2024, 5, 17}, 2}}), I::captureDate(CaptureDatePeriod::month(2024, 6)),
       "Dates 2\n  2024 2\n    June 0\n    May 2\n      May 17, 2024 2\n"},
      {"a counted year", days({{{2024, 5, 17}, 2}}), I::captureDate(CaptureDatePeriod::year(2024)),
       "Dates 2\n  2024 2\n    May 2\n      May 17, 2024 2\n"},
      {"a lens", {}, I{I::Lens{"EF 24-70"}}, "Lenses 0\n  EF 24-70 0\n"},
      {"a file type", {}, I{I::FileType{jpeg}}, "File Types 0\n  JPG 0\n"},
      {"a camera", {}, I::camera("Acme", "Acme X1"), "Cameras 0\n  Acme X1 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(facetOutline(MetadataFacetNode::make(c.facets, c.selected)), c.expected);
  }
}

}  // namespace
}  // namespace pelora
