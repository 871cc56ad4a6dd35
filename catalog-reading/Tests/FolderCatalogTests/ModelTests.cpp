/*
 * Checks the catalog's plain values without a database or a disk: the JSON forms of sorts and
 * filters, the order and hash of capture days, the equality of scopes and photos, and how a file's
 * URL is joined from its root and relative path.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Coding/CodingErrors.h"
#include "FolderCatalogTestSupport.h"

namespace pelora {
namespace {

using Catalog = FolderCatalog;
using Field = Catalog::Sort::Field;

TEST(FolderCatalogModel, SortFieldsDecodeFromOneCaseKey) {
  EXPECT_EQ(decodeJSON<Field>(R"({"fileName":{}})"), Field::fileName);
  // An unknown key beside the case, and unknown content inside it, are both ignored.
  EXPECT_EQ(decodeJSON<Field>(R"({"captureTime":{"x":1},"other":2})"), Field::captureTime);
  // No key, an unknown key and two known keys all leave a count of cases other than one.
  for (const char* json : {R"({})", R"({"other":{}})", R"({"captureTime":{},"fileName":{}})"}) {
    try {
      decodeJSON<Field>(json);
      ADD_FAILURE() << json << " decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << json;
      EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.") << json;
    }
  }
  // The value under the case key must be an object, even though nothing in it is used.
  EXPECT_THROW(decodeJSON<Field>(R"({"fileName":true})"), DecodingError);
}

TEST(FolderCatalogModel, SortsAndFiltersCodeTheirFields) {
  const Catalog::Sort sort{Field::captureTime, true};
  EXPECT_EQ(encodeJSON(sort), R"({"field":{"captureTime":{}},"isAscending":true})");
  EXPECT_EQ(decodeJSON<Catalog::Sort>(encodeJSON(sort)), sort);
  // The direction has no default, so a sort without isAscending is refused.
  EXPECT_THROW(decodeJSON<Catalog::Sort>(R"({"field":{"captureTime":{}}})"), DecodingError);

  EXPECT_EQ(encodeJSON(Catalog::Filter{}), "{}");
  EXPECT_EQ(decodeJSON<Catalog::Filter>("{}"), Catalog::Filter{});
  // An explicit null means the same as an absent key: no minimum rating.
  EXPECT_EQ(decodeJSON<Catalog::Filter>(R"({"minimumRating":null,"x":1})"), Catalog::Filter{});
  EXPECT_EQ(decodeJSON<Catalog::Filter>(R"({"minimumRating":3})"), Catalog::Filter{3});
}

TEST(FolderCatalogModel, CaptureDaysOrderAndHashByTheirFields) {
  using Day = Catalog::CaptureDay;
  // The year decides first, although both the month and the day are larger on the left.
  EXPECT_LT((Day{2023, 12, 31}), (Day{2024, 1, 1}));
  // Days compare as numbers; as unpadded text, 10 would come before 2.
  EXPECT_LT((Day{2024, 1, 2}), (Day{2024, 1, 10}));
  EXPECT_EQ((Day{2024, 1, 2}), (Day{2024, 1, 2}));
  EXPECT_EQ(std::hash<Day>{}(Day{2024, 1, 2}), std::hash<Day>{}(Day{2024, 1, 2}));
  EXPECT_EQ((std::unordered_set<Day>{{2024, 1, 2}, {2024, 1, 2}, {2024, 1, 3}}).size(), 2u);
  EXPECT_EQ((Day{2024, 3, 5}).text(), "2024-03-05");
}

TEST(FolderCatalogModel, ScopesCompareByCaseAndPayload) {
  using Scope = Catalog::Scope;
  EXPECT_EQ(Scope::folder("2023"), Scope::folder("2023"));
  EXPECT_NE(Scope::captureDays({2024, 1, 1}, {2024, 1, 2}), Scope::captureDays({2024, 1, 1}, {2024, 1, 3}));
  EXPECT_NE(Scope::all(), Scope::undated());
}

TEST(FolderCatalogModel, AFileURLIsTheRootTextThenTheRelativeText) {
  const auto f = testing::file("2024/IMG 0001.CR3");
  EXPECT_EQ(f.url().absoluteString(), testing::testRoot().rawValue() + f.relativeURL.rawValue());
  // The path was given with a plain space; the URL text carries it as %20.
  EXPECT_EQ(f.url().absoluteString(), "file:///media/u/Card/2024/IMG%200001.CR3");
  EXPECT_EQ(f.absoluteURL(), AbsoluteURL::fromFileSystemPath("/media/u/Card/2024/IMG 0001.CR3"));
}

TEST(FolderCatalogModel, PhotosWithTheirImagesInAnotherOrderDiffer) {
  const Catalog::Image raw{testing::file("a.CR3"), std::nullopt}, jpeg{testing::file("a.JPG"), std::nullopt};
  // The order of images is part of a photo's value, so comparing them as a set would lose this
  // difference.
  EXPECT_NE((Catalog::Photo{{raw, jpeg}, std::nullopt}), (Catalog::Photo{{jpeg, raw}, std::nullopt}));
}

}  // namespace
}  // namespace pelora
