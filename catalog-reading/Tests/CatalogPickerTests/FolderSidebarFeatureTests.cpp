/*
 * Checks how folder contents become the sidebar's tree and sections, how a selection becomes the
 * scope the grid loads, and how both a selection and a whole position survive being stored as
 * text. The first tests are plain calls on values, with no store or effects. The last two cover
 * the picker's side of storage: the key a root gets, and reading the position back from a
 * preferences file across simulated launches.
 */
#include <gtest/gtest.h>

#include "CatalogPicker/Folder/FolderSidebarFeature.h"
#include "Coding/CodingErrors.h"

namespace pelora {
namespace {

using FolderItem = FolderSidebarItem;
using FolderState = FolderSidebarFeature::State;

TEST(FolderNode, BuildsEveryFolderAboveAListedOneAndAddsTheCountsUpTheTree) {
  // Neither "2024" nor "2024/Trip 2" is listed, so both nodes have to be made from the paths below
  // them. Counts include everything underneath: 10 + 3 = 13 for 2024, and 4 more in the root
  // itself make 17.
  const FolderNode root = FolderNode::makeTree("Card", {{"", 4}, {"2024/Trip", 10}, {"2024/Trip 2/Raw", 3}});
  EXPECT_EQ(root.name, "Card");
  EXPECT_EQ(root.photoCount, 17);
  ASSERT_EQ(root.children.size(), 1u);
  const FolderNode& year = root.children[0];
  EXPECT_EQ(year.relativePath, "2024");
  EXPECT_EQ(year.photoCount, 13);
  ASSERT_EQ(year.children.size(), 2u);
  EXPECT_EQ(year.children[0].name, "Trip");
  EXPECT_EQ(year.children[0].photoCount, 10);
  EXPECT_EQ(year.children[1].relativePath, "2024/Trip 2");
  // This folder holds no photos directly; its 3 all come from Raw.
  EXPECT_EQ(year.children[1].photoCount, 3);
  ASSERT_EQ(year.children[1].children.size(), 1u);
  EXPECT_EQ(year.children[1].children[0].name, "Raw");

  const FolderNode numbered = FolderNode::makeTree("Card", {{"IMG 10", 1}, {"img 2", 1}, {"IMG 2", 1}});
  ASSERT_EQ(numbered.children.size(), 3u);
  EXPECT_EQ(numbered.children[0].name, "IMG 2") << "digits by value, case ignored, then bytes";
  EXPECT_EQ(numbered.children[1].name, "img 2");
  EXPECT_EQ(numbered.children[2].name, "IMG 10");

  // Without any folders there is still a root node, so callers need no special case for an empty
  // card.
  const FolderNode empty = FolderNode::makeTree("Card", {});
  EXPECT_EQ(empty.photoCount, 0);
  EXPECT_TRUE(empty.children.empty());
}

TEST(FolderSidebarFeature, MakesItsSectionsFromTheContents) {
  FolderCatalog::Contents contents;
  contents.folders = {{"", 2}};
  contents.captureDays = {{{2024, 2, 29}, 2}};
  contents.undatedPhotoCount = 1;
  // 6 and -2 lie outside the ratings the sidebar lists and are dropped; 3 and -1 stay in the given
  // order.
  contents.ratings = {{6, 1}, {3, 1}, {-2, 1}, {-1, 1}};
  const FolderState state("Card", contents);
  ASSERT_EQ(state.folders.size(), 1u);
  EXPECT_EQ(state.ratings, (std::vector<FolderCatalog::RatingCount>{{3, 1}, {-1, 1}}));
  EXPECT_TRUE(state.showsRatings());
  ASSERT_EQ(state.years.size(), 1u);
  EXPECT_EQ(state.years[0].photoCount, 2);
  EXPECT_EQ(state.undatedPhotoCount, 1);
  EXPECT_EQ(state.selection, FolderItem::all());

  // Photos with rating 0 alone do not make the section appear, while a single group at -1 does.
  FolderCatalog::Contents unrated;
  unrated.ratings = {{0, 5}};
  EXPECT_FALSE(FolderState("Card", unrated).showsRatings());
  unrated.ratings = {{-1, 5}};
  EXPECT_TRUE(FolderState("Card", unrated).showsRatings());
}

TEST(FolderSidebarFeature, TurnsTheSelectionIntoTheGridsScope) {
  FolderState state;
  // A default state already has a selection, all photos; no selection at all is the first case
  // below and gives no scope.
  EXPECT_EQ(state.scope(), FolderCatalog::Scope::all());
  struct Case {
    std::optional<FolderItem> selection;
    std::optional<FolderCatalog::Scope> scope;
  };
  // Dates become day ranges that include both ends: a year runs from 1 January to 31 December,
  // February 2024 ends on the 29th because of the leap year, and a single day is both start and
  // end.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {FolderItem::undated(), FolderCatalog::Scope::undated()},
      {FolderItem::folder("2024/Trip"), FolderCatalog::Scope::folder("2024/Trip")},
      {FolderItem::rating(-1), FolderCatalog::Scope::rating(-1)},
      {FolderItem::date(DateTreeItem::year(2024)), FolderCatalog::Scope::captureDays({2024, 1, 1}, {2024, 12, 31})},
      {FolderItem::date(DateTreeItem::month(2024, 2)), FolderCatalog::Scope::captureDays({2024, 2, 1}, {2024, 2, 29})},
      {FolderItem::date(DateTreeItem::day({2024, 3, 5})), FolderCatalog::Scope::captureDays({2024, 3, 5}, {2024, 3, 5})},
  };
  // The same state goes through all cases, so each selection must fully replace the one before it.
  for (const auto& c : cases) {
    FolderSidebarFeature{}.reduce(state, FolderSidebarFeature::selectionChanged{c.selection});
    EXPECT_EQ(state.selection, c.selection);
    EXPECT_EQ(state.scope(), c.scope);
  }
}

TEST(FolderSidebarItem, CodesOneCaseKeyWithItsPayloadUnderUnderscoreZero) {
  EXPECT_EQ(decodeJSON<FolderItem>(R"({"rating":{"_0":3}})"), FolderItem::rating(3));
  EXPECT_EQ(encodeJSON(FolderItem::date(DateTreeItem::month(2024, 3))), R"({"date":{"_0":{"month":{"year":2024,"month":3}}}})");
  EXPECT_EQ(encodeJSON(FolderItem::all()), R"({"all":{}})");
  EXPECT_EQ(encodeJSON(FolderItem::folder("2024/Trip")), R"({"folder":{"_0":"2024/Trip"}})");
  // A key that names no case is ignored, so "note" does not count towards the one key required.
  EXPECT_EQ(decodeJSON<FolderItem>(R"({"all":{},"note":{}})"), FolderItem::all());
  // Two known keys and none at all are the same error. ADD_FAILURE does not end the test, so the
  // second text is tried even if the first one decodes.
  for (const char* bad : {R"({"all":{},"folder":{"_0":"x"}})", "{}"}) {
    try {
      decodeJSON<FolderItem>(bad);
      ADD_FAILURE() << bad << " decoded";
    } catch (const DecodingError& error) {
      EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos) << bad;
    }
  }
  // The right key with its payload missing must also fail, not fall back to some rating.
  EXPECT_THROW(decodeJSON<FolderItem>(R"({"rating":{}})"), DecodingError);
  for (const FolderItem& item : {FolderItem::all(), FolderItem::folder("a/b"), FolderItem::date(DateTreeItem::day({2023, 2, 28})), FolderItem::rating(0),
                           FolderItem::undated()})
    EXPECT_EQ(decodeJSON<FolderItem>(encodeJSON(item)), item);
}

}  // namespace
}  // namespace pelora

#include "CatalogPicker/Folder/FolderPickerFeature.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// The key keeps the percent-encoding of the URL and additionally writes each dot in the path as
// %2E, whereas the default name below is decoded for display.
TEST(FolderPickerFeature, RemembersEachRootUnderItsEncodedPathWithDotsWritten) {
  EXPECT_EQ(FolderPickerFeature::positionKey(*RootURL::fromRawValue("file:///Users/Shared/My.Photos/")),
            "CatalogPickerFolder:/Users/Shared/My%2EPhotos/");
  EXPECT_EQ(FolderPickerFeature::positionKey(*RootURL::fromRawValue("file:///Volumes/Card%201/2024.06/")),
            "CatalogPickerFolder:/Volumes/Card%201/2024%2E06/");
  EXPECT_EQ(FolderPickerFeature::defaultName(*RootURL::fromRawValue("file:///Volumes/Card%201/")), "Card 1");
  EXPECT_EQ(FolderPickerFeature::defaultName(*RootURL::fromRawValue("file:///Volumes/Card%201/DCIM/")), "DCIM");
}

TEST(FolderPickerFeature, APositionIsKeptAsTextAndAnUnreadableOneGivesTheDefault) {
  testing::TemporaryDirectory folder;
  const auto file = folder.path() / "preferences.json";
  // Each launch gets new shared references over the same file. Without them a value could come
  // from memory, and the test would not show that it was written to disk.
  auto launch = [&](DependencyValues& values) {
    values.set<UserPreferencesKey>(UserPreferences::file(file));
    values.set<SharedReferencesKey>(SharedReferences::make({}));
  };
  const RootURL root = RootURL::fromFileSystemPath("/Volumes/Card");
  const FolderPickerPosition chosen{FolderSidebarItem::folder("2024/Trip"), FolderCatalog::Filter{3},
                                    PhotoSort{PhotoSort::Field::fileName, true}};
  withDependencies(launch, [&] {
    auto position = FolderPickerFeature::position(root);
    EXPECT_EQ(position.get(), FolderPickerFeature::defaultPosition());
    position.set(chosen);
  });
  withDependencies(launch, [&] { EXPECT_EQ(FolderPickerFeature::position(root).get(), chosen) << "after a restart"; });
  // Plants text that is not JSON under the very key the position uses, through a plain string
  // preference.
  withDependencies(launch, [&] {
    Shared<std::string>(SharedKey::preference(FolderPickerFeature::positionKey(root)), std::string()).set("{not json");
  });
  // Needs another launch, so that the planted text is really read and decoded again.
  withDependencies(launch, [&] {
    EXPECT_EQ(FolderPickerFeature::position(root).get(), FolderPickerFeature::defaultPosition()) << "an unreadable text";
  });
}

}  // namespace
}  // namespace pelora
