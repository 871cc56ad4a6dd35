/*
 * Pins down equality, hashing and the JSON form of picker sources and selections. The fixture
 * source is built afresh on each call, so a test can alter its copy without disturbing the next
 * comparison. The coding tests compare whole strings, so key order and URL escaping count as much
 * as content, and then decode the same text back.
 */
#include "CatalogPickerModel/CatalogPickerSource.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/IdentifiedArray.h"

namespace pelora {
namespace {

// The result is dereferenced unchecked, so pass only well-formed UUID text.
UUID uuid(const char* text) { return *UUID::fromString(text); }

CatalogPickerSource trip() {
  return {uuid("6B29FC40-CA47-1067-B31D-00DD010662DA"), "Trip",
          CatalogSource::folder(RootURL::fromFileSystemPath("/Photos/Trip 2024"))};
}

TEST(CatalogPickerSource, EqualityTakesEveryFieldWhileListsKeyRowsById) {
  CatalogPickerSource renamed = trip();
  renamed.name = "Trip (old)";
  EXPECT_NE(renamed, trip());
  EXPECT_EQ(trip(), trip());
  EXPECT_EQ(trip().hashValue(), trip().hashValue());

  // Both rows carry the same id, so the second is dropped and the first keeps its name: one row,
  // "Trip".
  IdentifiedArray<CatalogPickerSource> rows{trip(), renamed};
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Trip");

  // Hashing agrees with equality: equal sources land together, the renamed one apart.
  std::unordered_set<CatalogPickerSource> set{trip(), trip(), renamed};
  EXPECT_EQ(set.size(), 2u);
}

TEST(CatalogPickerSource, CodesItsThreeKeysInOrder) {
  const std::string json = encodeJSON(trip());
  EXPECT_EQ(json, R"({"id":"6B29FC40-CA47-1067-B31D-00DD010662DA","name":"Trip",)"
                  R"("source":{"folder":{"_0":"file:///Photos/Trip%202024/"}}})");
  EXPECT_EQ(decodeJSON<CatalogPickerSource>(json), trip());

  EXPECT_THROW(decodeJSON<CatalogPickerSource>(R"({"id":"6B29FC40-CA47-1067-B31D-00DD010662DA","name":"Trip"})"),
               DecodingError);
  // The source is valid here, so the number given as the name is what makes decoding fail.
  EXPECT_THROW(decodeJSON<CatalogPickerSource>(R"({"id":"6B29FC40-CA47-1067-B31D-00DD010662DA","name":3,)"
                                               R"("source":{"photosLibrary":{}}})"),
               DecodingError);
}

TEST(CatalogSelection, LightroomPhotosKeepTheirFilesAndCodeUnderTheirLabels) {
  const auto catalog = AbsoluteURL::fromFileSystemPath("/Users/a/Family.lrcat");
  // Two files share photo id 7. Both must survive, in this order, and not be merged by id.
  const auto selection = CatalogSelection::lightroomPhotos(
      catalog, {{AbsoluteURL::fromFileSystemPath("/P/A.NEF"), 7}, {AbsoluteURL::fromFileSystemPath("/P/A.JPG"), 7}});
  EXPECT_EQ(encodeJSON(selection), R"({"lightroomPhotos":{"catalog":"file:///Users/a/Family.lrcat","files":[)"
                                   R"({"url":"file:///P/A.NEF","photoId":7},{"url":"file:///P/A.JPG","photoId":7}]}})");
  EXPECT_EQ(decodeJSON<CatalogSelection>(encodeJSON(selection)), selection);
  EXPECT_NE(selection, CatalogSelection::lightroomPhotos(catalog, {}));
  // Two empty selections still differ, because the case counts as well as the list.
  EXPECT_NE(CatalogSelection::files({}), CatalogSelection::photosAssets({}));
}

}  // namespace
}  // namespace pelora
