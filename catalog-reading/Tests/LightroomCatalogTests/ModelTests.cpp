/*
 * Checks the catalog's value types on their own, with no catalog file opened: companion files,
 * root mappings, dates, JSON coding and the day-range scope. Photos, roots and mappings are built
 * by hand, and the results are compared with literal paths, dates and JSON text. The JSON tests
 * pin the exact text that is written as well as what is accepted back, so a change to a key or to
 * the order of keys fails here. Input that must be refused is checked by its exception, mostly a
 * DecodingError.
 */
#include "LightroomCatalog/LightroomCatalog.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Coding/CodingErrors.h"

namespace pelora {
namespace {

using Catalog = LightroomCatalog;

AbsoluteURL file(const std::string& path) { return AbsoluteURL::fromFileSystemPath(path); }

TEST(LightroomCatalogModel, PhotoFilesAreTheMasterThenItsCompanionsButNotXMP) {
  struct Case {
    std::string master;
    std::vector<std::string> sidecars;
    std::vector<std::string> expected;
  };
  // Only the last extension of the master gives way to the sidecar's, so "a.tar.gz" with "zip"
  // gives "a.tar.zip". XMP is left out in any letter case, while a repeated entry gives the same
  // file twice and the space in " jpg" stays.
  const Case cases[] = {
      {"/P/2021/IMG_0001.CR2", {"XMP", "JPG"}, {"/P/2021/IMG_0001.CR2", "/P/2021/IMG_0001.JPG"}},
      {"/P/2021/IMG_0001.CR2", {}, {"/P/2021/IMG_0001.CR2"}},
      {"/P/2021/IMG_0001.CR2", {"jpg", "jpg"}, {"/P/2021/IMG_0001.CR2", "/P/2021/IMG_0001.jpg", "/P/2021/IMG_0001.jpg"}},
      {"/P/IMG_0001", {"jpg"}, {"/P/IMG_0001", "/P/IMG_0001.jpg"}},
      {"/P/a.tar.gz", {"xMp", "zip"}, {"/P/a.tar.gz", "/P/a.tar.zip"}},
      {"/P/My Photo.NEF", {" jpg"}, {"/P/My Photo.NEF", "/P/My Photo. jpg"}},
      // No file name holds a "/": the entry names no companion and must not
      // lead into another folder.
      {"/P/IMG_1.CR2", {"/../../etc/passwd", "JPG"}, {"/P/IMG_1.CR2", "/P/IMG_1.JPG"}},
  };
  for (const auto& c : cases) {
    // The photo carries nothing but its sidecar list, so the expected files can come only from
    // that list and the master's URL.
    Catalog::Photo photo;
    photo.sidecarExtensions = c.sidecars;
    std::vector<AbsoluteURL> expected;
    for (const auto& path : c.expected) expected.push_back(file(path));
    EXPECT_EQ(photo.files(file(c.master)), expected) << c.master;
  }
}

TEST(LightroomCatalogModel, MappingUsesOnlyAnExactlyMatchingEntry) {
  // The root's path has no slash at its end but the mapping's key has one. Keys are compared as
  // plain text, so nothing matches and the root's own path is the answer.
  const Catalog::Root root{1, "Photos", "/Volumes/Card/Photos"};
  Catalog::Mapping mapping{file("/home/u/Catalog.lrcat"),
                           {{"/Volumes/Card/Photos/", RootURL::fromFileSystemPath("/media/u/Card/Photos")}}};
  EXPECT_EQ(mapping.location(root), RootURL::fromFileSystemPath("/Volumes/Card/Photos"));

  // A folder that does not exist is still where the user said it lies.
  mapping.rootLocations = {{"/Volumes/Card/Photos", RootURL::fromFileSystemPath("/nowhere/Photos")}};
  EXPECT_EQ(mapping.location(root), RootURL::fromFileSystemPath("/nowhere/Photos"));

  Catalog::Photo photo;
  photo.pathFromRoot = "2021/06/IMG 0001.CR2";
  EXPECT_EQ(mapping.fileURL(photo, root), file("/nowhere/Photos/2021/06/IMG 0001.CR2"));
  // The raw URL writes the space in the file name as %20, while pathFromRoot holds it unescaped.
  EXPECT_EQ(mapping.fileURL(photo, root).rawValue(), "file:///nowhere/Photos/2021/06/IMG%200001.CR2");
}

TEST(LightroomCatalogModel, CaptureTimesAndDaysOrderFieldByField) {
  using Time = Catalog::CaptureTime;
  // Each earlier value has larger numbers in its later fields, so a comparison that did not let
  // the year decide first would fail.
  EXPECT_LT((Time{2023, 12, 31, 23, 59, 59}), (Time{2024, 1, 1, 0, 0, 0}));
  EXPECT_LT((Time{2024, 1, 1, 0, 0, 1}), (Time{2024, 1, 1, 0, 0, 2}));
  const Time same{2024, 1, 1, 0, 0, 0};
  EXPECT_FALSE(same < same);
  EXPECT_FALSE(same > same);
  EXPECT_LT((Catalog::CaptureDay{2023, 12, 31}), (Catalog::CaptureDay{2024, 1, 1}));

  // The repeated leap day must collapse into one entry, which needs the hash to agree with
  // equality: three values give a set of two.
  std::unordered_set<Catalog::CaptureDay> days{{2024, 2, 29}, {2024, 2, 29}, {2024, 3, 1}};
  EXPECT_EQ(days.size(), 2u);
}

TEST(LightroomCatalogModel, TheDayAfterCrossesMonthsYearsAndLeapDays) {
  using Day = Catalog::CaptureDay;
  EXPECT_EQ((Day{2024, 2, 28}).following(), (Day{2024, 2, 29}));
  EXPECT_EQ((Day{2024, 2, 29}).following(), (Day{2024, 3, 1}));
  EXPECT_EQ((Day{2023, 2, 28}).following(), (Day{2023, 3, 1}));
  // 1900 divides by 100 but not by 400, so it has no February 29, while 2000 has one.
  EXPECT_EQ((Day{1900, 2, 28}).following(), (Day{1900, 3, 1}));
  EXPECT_EQ((Day{2000, 2, 28}).following(), (Day{2000, 2, 29}));
  EXPECT_EQ((Day{2023, 12, 31}).following(), (Day{2024, 1, 1}));
  // The year cannot grow past INT64_MAX, so the answer is no day at all instead of an overflow.
  EXPECT_EQ((Day{INT64_MAX, 12, 31}).following(), std::nullopt);
  EXPECT_EQ((Day{2024, 1, 5}).text(), "2024-01-05");
  // The year is padded to four digits, which keeps the text ten characters long and in date order
  // when compared as text.
  EXPECT_EQ((Day{987, 1, 5}).text(), "0987-01-05");
}

TEST(LightroomCatalogModel, FlagsAndSortFieldsCodeAsOneEmptyObjectMember) {
  EXPECT_EQ(encodeJSON(Catalog::Flag::picked), R"({"picked":{}})");
  // An unknown key beside the one known key is ignored. Only known keys are counted.
  EXPECT_EQ(decodeJSON<Catalog::Flag>(R"({"rejected":{}, "note": 1})"), Catalog::Flag::rejected);
  EXPECT_EQ(encodeJSON(Catalog::Sort{Catalog::Sort::Field::fileName, false}),
            R"({"field":{"fileName":{}},"isAscending":false})");
  EXPECT_EQ(decodeJSON<Catalog::Sort>(R"({"field":{"captureTime":{}},"isAscending":true})"),
            (Catalog::Sort{Catalog::Sort::Field::captureTime, true}));

  // Two known keys, no key and one unknown key all fail alike, since the count of known keys is 2,
  // 0 and 0.
  for (const char* json : {R"({"picked":{},"rejected":{}})", R"({})", R"({"other":{}})"}) {
    try {
      decodeJSON<Catalog::Flag>(json);
      ADD_FAILURE() << json << " decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << json;
      EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos)
          << error.what();
    }
  }
  EXPECT_THROW(decodeJSON<Catalog::Flag>(R"({"picked":1})"), DecodingError);
  EXPECT_THROW(decodeJSON<Catalog::Sort>(R"({"field":{"fileName":{}}})"), DecodingError);
}

TEST(LightroomCatalogModel, FiltersCodeTheAbsentFlagAsNullAndRequireFlags) {
  Catalog::Filter filter{{std::nullopt, Catalog::Flag::picked}, std::nullopt, std::nullopt};
  // The unset rating and labels are left out of the object, while the missing flag is written as
  // null inside the list.
  EXPECT_EQ(encodeJSON(filter), R"({"flags":[null,{"picked":{}}]})");
  // The list is in the other order than the filter was built in, and both still compare equal.
  EXPECT_EQ(decodeJSON<Catalog::Filter>(R"({"flags":[{"picked":{}},null]})"), filter);

  filter.minimumRating = 3;
  filter.colorLabels = std::set<std::string>{"Red"};
  EXPECT_EQ(decodeJSON<Catalog::Filter>(encodeJSON(filter)), filter);

  // Rating and labels may be missing, but a filter without "flags" is refused.
  EXPECT_THROW(decodeJSON<Catalog::Filter>(R"({"minimumRating":3})"), DecodingError);
  EXPECT_THROW(decodeJSON<Catalog::Filter>(R"({"flags":[{"picked":{},"rejected":{}}]})"), DecodingError);
  EXPECT_THROW(decodeJSON<Catalog::Filter>(R"({"flags":[], "minimumRating":"3"})"), DecodingError);
}

TEST(LightroomCatalogModel, MappingsCodeTheirURLsAsRawStringsAndHashByValue) {
  const Catalog::Mapping mapping{file("/home/u/My Catalog.lrcat"),
                                 {{"/Volumes/Old", RootURL::fromFileSystemPath("/media/u/New")}}};
  const std::string json = encodeJSON(mapping);
  // The root location gains a slash at its end although the path given had none, and the key
  // "/Volumes/Old" stays as it was.
  EXPECT_EQ(json, R"({"url":"file:///home/u/My%20Catalog.lrcat","rootLocations":{"/Volumes/Old":"file:///media/u/New/"}})");
  EXPECT_EQ(decodeJSON<Catalog::Mapping>(json), mapping);
  EXPECT_EQ(std::hash<Catalog::Mapping>{}(decodeJSON<Catalog::Mapping>(json)), std::hash<Catalog::Mapping>{}(mapping));

  // Both the catalog and the root locations must be file URLs, so an https URL in either place
  // fails the decoding.
  EXPECT_THROW(decodeJSON<Catalog::Mapping>(R"({"url":"https://x/c.lrcat","rootLocations":{}})"), DecodingError);
  EXPECT_THROW(decodeJSON<Catalog::Mapping>(R"({"url":"file:///c.lrcat","rootLocations":{"/a":"https://x/"}})"),
               DecodingError);
  EXPECT_THROW(decodeJSON<Catalog::Mapping>(R"({"url":"file:///c.lrcat"})"), DecodingError);
}

TEST(LightroomCatalogModel, ACaptureDayRangeMustNotBeReversed) {
  // Both ends belong to the range, so one day may be its own first and last. A reversed pair
  // throws while the scope is being built, before any reader sees it.
  EXPECT_NO_THROW(Catalog::Scope::captureDays({2024, 1, 1}, {2024, 1, 1}));
  EXPECT_THROW(Catalog::Scope::captureDays({2024, 1, 2}, {2024, 1, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace pelora
