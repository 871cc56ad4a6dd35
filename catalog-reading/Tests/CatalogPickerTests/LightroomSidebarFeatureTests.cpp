/*
 * Checks the sidebar's value types and reducer directly, without a store or a client. Selections
 * are coded to JSON and back, a flat collection list is built into a tree, and the selection is
 * resolved against the loaded contents into the scope that the grid is to show. That scope is
 * empty when the selected item no longer exists, which is how a stale selection is told apart from
 * a valid one. The last test covers which counts are listed and in what order.
 */
#include "CatalogPicker/Lightroom/LightroomSidebarFeature.h"

#include <gtest/gtest.h>

#include "Coding/CodingErrors.h"

namespace pelora {
namespace {

using CollectionItem = LightroomSidebarItem;
using CollectionState = LightroomSidebarFeature::State;
using Catalog = LightroomCatalog;
using Kind = Catalog::Collection::Kind;

// Stored selections depend on these exact texts, so the table is checked in both directions. An
// unlabelled payload sits under "_0", while labelled ones such as a month's year and month use
// their own names.
TEST(LightroomSidebarItem, CodesAsOneCaseKeyWithThePayloadUnderUnderscoreZero) {
  // The unflagged item has an optional payload that is left out when empty: {"flag":{}} reads back
  // as nullopt. A rating's payload is required, so {"rating":{}} throws, as checked at the end.
  const std::vector<std::pair<CollectionItem, std::string>> table{
      {CollectionItem::all(), R"({"all":{}})"},
      {CollectionItem::undated(), R"({"undated":{}})"},
      {CollectionItem::collection(12), R"({"collection":{"_0":12}})"},
      {CollectionItem::colorLabel("Red"), R"({"colorLabel":{"_0":"Red"}})"},
      {CollectionItem::flag(Catalog::Flag::picked), R"({"flag":{"_0":{"picked":{}}}})"},
      {CollectionItem::flag(std::nullopt), R"({"flag":{}})"},
      {CollectionItem::rating(3), R"({"rating":{"_0":3}})"},
      {CollectionItem::root(4), R"({"root":{"_0":4}})"},
      {CollectionItem::date(DateTreeItem::month(2024, 5)), R"({"date":{"_0":{"month":{"year":2024,"month":5}}}})"},
      {CollectionItem::date(DateTreeItem::day({2024, 5, 17})), R"({"date":{"_0":{"day":{"_0":{"year":2024,"month":5,"day":17}}}}})"},
  };
  for (const auto& [item, json] : table) {
    SCOPED_TRACE(json);
    EXPECT_EQ(encodeJSON(item), json);
    EXPECT_EQ(decodeJSON<CollectionItem>(json), item);
  }
  for (const auto& item : {CollectionItem::flag(Catalog::Flag::rejected), CollectionItem::date(DateTreeItem::year(2023))})
    EXPECT_EQ(decodeJSON<CollectionItem>(encodeJSON(item)), item);
  EXPECT_EQ(decodeJSON<CollectionItem>(R"({"all":{},"note":1})"), CollectionItem::all()) << "keys that are no case are not counted";
  // Two known cases are ambiguous and no case says nothing, so both fail with the same message. An
  // unknown key beside a valid case is ignored before counting.
  for (const char* json : {R"({"all":{},"undated":{}})", R"({})"}) {
    try {
      decodeJSON<CollectionItem>(json);
      ADD_FAILURE() << json << " decoded";
    } catch (const DecodingError& error) {
      EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos)
          << error.what();
    }
  }
  EXPECT_THROW(decodeJSON<CollectionItem>(R"({"rating":{}})"), DecodingError) << "a missing payload";
}

// The count defaults to zero, so entries that are not sets can be listed without photos; the tree
// test relies on this for the quick collection.
Catalog::Collection collection(std::int64_t id, std::optional<std::int64_t> parent, std::string name, Kind kind,
                               std::int64_t count = 0) {
  return {id, parent, std::move(name), kind, count};
}

TEST(LightroomCollectionNode, DropsEmptySetsBottomUpPutsTheQuickCollectionFirstAndShowsNoCycle) {
  // Set 3 is empty, and dropping it empties set 2, so sets must be pruned from the leaves up. Set
  // 5 goes the same way after 6. Collections 8 and 9 are each other's parent and 10 is its own, so
  // no path from the top reaches them.
  const auto tree = LightroomCollectionNode::makeTree({
      collection(1, std::nullopt, "Trips", Kind::collectionSet),
      collection(2, 1, "Empty", Kind::collectionSet),
      collection(3, 2, "Emptier", Kind::collectionSet),
      collection(4, 1, "Norway", Kind::collection, 5),
      collection(5, std::nullopt, "Only sets", Kind::collectionSet),
      collection(6, 5, "Nothing", Kind::collectionSet),
      collection(7, 99, "Orphan", Kind::collection, 2),
      collection(8, 9, "Loop A", Kind::collection),
      collection(9, 8, "Loop B", Kind::collection),
      collection(10, 10, "Self", Kind::collection),
      collection(11, std::nullopt, "My Quick Collection", Kind::quickCollection),
  });
  ASSERT_EQ(tree.size(), 3u);
  // It comes last in the input and has no photos, yet leads the tree: being empty removes sets,
  // not collections.
  EXPECT_EQ(tree[0].collection.id, 11) << "the quick collection first";
  EXPECT_EQ(tree[1].collection.name, "Trips");
  ASSERT_EQ(tree[1].children.size(), 1u) << "its empty sets dropped";
  EXPECT_EQ(tree[1].children[0].collection.name, "Norway");
  EXPECT_EQ(tree[2].collection.name, "Orphan") << "a parent that is not listed: at the top";
  // The ids include the set itself and its remaining descendants, but not the dropped sets 2 and
  // 3.
  EXPECT_EQ(tree[1].collectionIds(), (std::set<std::int64_t>{1, 4}));
  EXPECT_EQ(LightroomCollectionNode::node(tree, 4)->collection.name, "Norway");
  EXPECT_EQ(LightroomCollectionNode::node(tree, 8), nullptr) << "a cycle is shown nowhere";
}

// One root and two nested collections are loaded, so ids 3 and 5 stand for things that are gone
// and give no scope.
TEST(LightroomSidebarFeature, ScopesTheSelectionAndNoneForWhatIsGone) {
  LightroomCatalogContents contents;
  contents.roots = {{{4, "2024", "/Pictures/2024/"}, RootURL::fromFileSystemPath("/Pictures/2024"), true}};
  contents.collections = {collection(1, std::nullopt, "Trips", Kind::collectionSet), collection(2, 1, "Norway", Kind::collection)};
  CollectionState state(contents);
  EXPECT_EQ(state.selection, CollectionItem::all());
  EXPECT_EQ(state.scope(), Catalog::Scope::all());
  struct Case {
    CollectionItem item;
    std::optional<Catalog::Scope> scope;
  };
  // A set takes in its children: collection 1 becomes {1, 2}. Dates become inclusive day ranges,
  // so February ends on the 28th in 2023 and the 29th in 2024, and month 13 has no range at all.
  const std::vector<Case> cases{
      {CollectionItem::collection(1), Catalog::Scope::collections({1, 2})},
      {CollectionItem::collection(2), Catalog::Scope::collections({2})},
      {CollectionItem::collection(3), std::nullopt},
      {CollectionItem::root(4), Catalog::Scope::root(4)},
      {CollectionItem::root(5), std::nullopt},
      {CollectionItem::date(DateTreeItem::month(2023, 2)), Catalog::Scope::captureDays({2023, 2, 1}, {2023, 2, 28})},
      {CollectionItem::date(DateTreeItem::month(2024, 2)), Catalog::Scope::captureDays({2024, 2, 1}, {2024, 2, 29})},
      {CollectionItem::date(DateTreeItem::year(2024)), Catalog::Scope::captureDays({2024, 1, 1}, {2024, 12, 31})},
      {CollectionItem::date(DateTreeItem::month(2024, 13)), std::nullopt},
      {CollectionItem::flag(std::nullopt), Catalog::Scope::flag(std::nullopt)},
      {CollectionItem::colorLabel("Red"), Catalog::Scope::colorLabel("Red")},
      {CollectionItem::rating(3), Catalog::Scope::rating(3)},
      {CollectionItem::undated(), Catalog::Scope::undated()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(encodeJSON(c.item));
    // The same state is reused for all cases; each selection replaces the one before it.
    LightroomSidebarFeature{}.reduce(state, LightroomSidebarFeature::selectionChanged{c.item});
    EXPECT_EQ(state.scope(), c.scope);
  }
  LightroomSidebarFeature{}.reduce(state, LightroomSidebarFeature::selectionChanged{std::nullopt});
  EXPECT_EQ(state.scope(), std::nullopt);
}

TEST(LightroomSidebarFeature, ListsFlagsRatingsAndLabelsInTheirOrder) {
  CollectionState state;
  state.photoCounts.flags = {{Catalog::Flag::picked, 3}, {std::nullopt, 10}};
  // Unrated photos (0) and the out-of-range 6 are not listed, and the rest run from high to low.
  // These counts also add up to 13, so the total is checked again below after only the flags
  // change.
  state.photoCounts.ratings = {{0, 7}, {2, 1}, {5, 4}, {6, 1}};
  state.photoCounts.colorLabels = {{"Purple", 1}, {"Red", 2}, {"Orange", 3}, {"Apricot", 4}, {"red", 5}};
  EXPECT_EQ(state.totalPhotoCount(), 13);
  EXPECT_EQ(state.flagCounts(), (std::vector<std::pair<Catalog::Flag, std::int64_t>>{{Catalog::Flag::picked, 3}}));
  EXPECT_EQ(state.ratingCounts(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{5, 4}, {2, 1}}));
  std::vector<std::string> labels;
  for (const auto& [label, count] : state.colorLabelCounts()) labels.push_back(label);
  // Red and Purple come first in a fixed order. The others follow by character code, where
  // capitals precede small letters, so "red" is a separate label and ends up last.
  EXPECT_EQ(labels, (std::vector<std::string>{"Red", "Purple", "Apricot", "Orange", "red"}));
  // With just the unflagged 10 left the total drops to 10 although the ratings still sum to 13:
  // the total is taken from the flags, unflagged included.
  state.photoCounts.flags = {{std::nullopt, 10}};
  EXPECT_TRUE(state.flagCounts().empty());
  EXPECT_EQ(state.totalPhotoCount(), 10);
}

}  // namespace
}  // namespace pelora
