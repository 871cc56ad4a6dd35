/*
 * Checks how the sidebar's state is turned into sections and rows: which rows appear, in what
 * order, and with which badges, icons, tool tips and drop kinds. No database is involved. The
 * tests put values straight into the state's fetched fields and call sidebarList(), or call the
 * row builder for sources directly. The result is a separate value, so after a change to the state
 * the list has to be built again.
 */
#include "SidebarFeature/SidebarListBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelora {
namespace {

using L = SidebarList;
using I = SidebarItemID;

RootURL folderRootURL(const std::string& path) { return *RootURL::fromRawValue("file://" + path); }

// Replaces the whole fetch with one that already holds the value. T is deduced from both arguments
// and must agree, which is why callers write std::int64_t(120) instead of a bare number.
template <class T>
void setFetched(SharedFetch<T>& field, T value) {
  field = SharedFetch<T>(std::move(value));
}

// Takes one level only; children are compared by separate calls.
std::vector<std::string> titles(const std::vector<L::Row>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.title);
  return out;
}

// Keeps the optional, so that a section without a title, like the library, differs from one with
// an empty title.
std::vector<std::optional<std::string>> sectionTitles(const L& list) {
  std::vector<std::optional<std::string>> out;
  for (const auto& section : list.sections) out.push_back(section.title);
  return out;
}

// Overwrites the whole navigation config, so other settings in it return to their defaults.
void select(SidebarFeature::State& state, I item) {
  NavConfig config;
  config.sidebarItemId = std::move(item);
  setFetched(state.navConfig, config);
}

TEST(SidebarListBuilder, ANewProjectShowsTheLibraryAndTwoEmptySections) {
  const SidebarFeature::State state;
  const L list = sidebarList(state);

  // Groups and Sources are listed even while empty, but there is no metadata section yet.
  EXPECT_EQ(sectionTitles(list), (std::vector<std::optional<std::string>>{std::nullopt, "Groups", "Sources"}));
  const auto& library = list.sections[0];
  EXPECT_EQ(library.id, L::SectionID::library);
  EXPECT_FALSE(library.isReorderable);
  EXPECT_EQ(titles(library.rows), (std::vector<std::string>{"All", "Starred", "Rejected"}));
  EXPECT_EQ(titles(library.rows[1].children),
            (std::vector<std::string>{"★★★★★", "★★★★", "★★★", "★★", "★"}));
  // Ratings run downwards, so index 0 is five stars and index 4 is one star.
  EXPECT_EQ(library.rows[1].children[0].id, I::rating(Rating::five));
  EXPECT_EQ(library.rows[1].children[4].id, I::rating(Rating::one));
  for (const auto& row : library.rows) {
    // The badge is optional, and an absent one would not equal 0: a library row without photos
    // shows a zero instead of no badge.
    EXPECT_EQ(row.badge, 0) << row.title;
    EXPECT_EQ(row.accepts, L::DropKinds::photoItems()) << row.title;
    for (const auto& child : row.children) {
      EXPECT_EQ(child.badge, 0) << child.title;
      EXPECT_EQ(child.icon, std::nullopt) << child.title;
      EXPECT_EQ(child.accepts, L::DropKinds::photoItems()) << child.title;
    }
  }
  EXPECT_EQ(library.rows[0].icon, L::Icon::system("square.grid.3x3.fill", std::nullopt, 12));
  EXPECT_EQ(library.rows[1].icon, L::Icon::starred());
  EXPECT_EQ(library.rows[2].icon, L::Icon::rejected());
  EXPECT_TRUE(list.sections[1].isReorderable);
  EXPECT_TRUE(list.sections[1].rows.empty());
  EXPECT_FALSE(list.sections[2].isReorderable);
  EXPECT_TRUE(list.sections[2].rows.empty());
  // With no item stored, the selection falls back to All.
  EXPECT_EQ(selectedSidebarItem(state), I::allPhotos());
}

TEST(SidebarListBuilder, LibraryBadgesAndLastAddedFollowTheCounts) {
  SidebarFeature::State state;
  setFetched(state.allPhotos.count, std::int64_t(120));
  // The first number is the total for the Starred row, the rest are counts per rating. Ratings
  // missing from the map show 0, so from five stars down to one the badges are 2, 0, 0, 7, 0.
  setFetched(state.starred.counts, RatingCounts{9, {{Rating::five, 2}, {Rating::two, 7}}});
  setFetched(state.rejected.count, std::int64_t(4));
  // A present count of 0 is enough to bring up the Last Added row. In the new project above the
  // count was absent and so was the row.
  setFetched(state.lastImport.count, std::optional<std::int64_t>(0));

  const L list = sidebarList(state);
  const auto& rows = list.sections[0].rows;
  ASSERT_EQ(titles(rows), (std::vector<std::string>{"All", "Starred", "Rejected", "Last Added"}));
  EXPECT_EQ(rows[0].badge, 120);
  EXPECT_EQ(rows[1].badge, 9);
  std::vector<std::optional<std::int64_t>> ratingBadges;
  for (const auto& child : rows[1].children) ratingBadges.push_back(child.badge);
  EXPECT_EQ(ratingBadges, (std::vector<std::optional<std::int64_t>>{2, 0, 0, 7, 0}));
  EXPECT_EQ(rows[2].badge, 4);
  EXPECT_EQ(rows[3].id, I::lastImport());
  EXPECT_EQ(rows[3].badge, 0);
  EXPECT_EQ(rows[3].icon, L::Icon::system("clock"));
  // Last Added takes no drops, unlike the other library rows.
  EXPECT_TRUE(rows[3].accepts.isEmpty());
}

TEST(SidebarListBuilder, GroupRowsAreRenamableTakePhotosAndFilesAndMarkTheTarget) {
  SidebarFeature::State state;
  // The fourth value is the badge and the last marks the target group, which changes only the
  // icon. Group 7 is given before group 5 and must stay first, so rows are not sorted by id.
  setFetched(state.groups.rows, std::vector<GroupsFeature::Row>{{7, "Picks", 0, 3, false}, {5, "Prints", 1, 0, true}});
  const L list = sidebarList(state);
  const auto& groups = list.sections[1];
  ASSERT_EQ(groups.rows.size(), 2u);
  EXPECT_EQ(groups.rows[0].id, I::group(7));
  EXPECT_EQ(groups.rows[0].title, "Picks");
  EXPECT_EQ(groups.rows[0].badge, 3);
  EXPECT_EQ(groups.rows[0].icon, L::Icon::group());
  EXPECT_EQ(groups.rows[1].icon, L::Icon::targetGroup());
  for (const auto& row : groups.rows) {
    EXPECT_TRUE(row.isRenamable);
    EXPECT_EQ(row.accepts, L::DropKinds::photoItems() | L::DropKinds::urls());
    EXPECT_EQ(row.toolTip, std::nullopt);
  }
}

TEST(SidebarListBuilder, ASelectedFolderKeepsItsRowAndTheFoldersRow) {
  SidebarFeature::State state;
  const RootURL gone = folderRootURL("/data/Gone/");
  // Without folders there is no Folders row at all, which makes its appearance below the effect of
  // the selection.
  EXPECT_EQ(sidebarList(state).row(I{I::Folders{}}), nullptr);

  // No folder data is fetched for this one. The selection alone must produce both its row and the
  // parent, with a badge of 0, so that the selected item can still be found in the list.
  select(state, I::folder(gone));
  const L list = sidebarList(state);
  const L::Row* folders = list.row(I{I::Folders{}});
  // Stops the test before the null pointer would be dereferenced.
  ASSERT_NE(folders, nullptr);
  EXPECT_EQ(folders->title, "Folders");
  EXPECT_EQ(folders->icon, L::Icon::system("folder.fill"));
  const L::Row* row = list.row(I::folder(gone));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->badge, 0);
  EXPECT_EQ(row->toolTip, gone.path());
  EXPECT_EQ(list.sectionOf(I::folder(gone))->id, L::SectionID::sources);
}

TEST(SidebarListBuilder, FolderRowsCarryCountsTooltipsAndDimOnlyNestedOfflineFolders) {
  using S = FolderTree::Status;
  FolderTree tree;
  // A folder's badge is the sum of its two numbers, here 3 + 2 = 5.
  FolderTree::Node nested{folderRootURL("/media/me/Card/DCIM/"), FolderTree::Kind::folder, "DCIM", 3, 2, {}, S::volumeOffline(),
                          std::nullopt};
  // The second number already covers what lies below: Card has 0 of its own and 5 from the nested
  // folder. Folders therefore shows 5 for Card plus 1 for Computer, 6 in all, and must not add the
  // nested 5 again.
  tree.nodes.push_back({folderRootURL("/media/me/Card/"), FolderTree::Kind::volume, "Card", 0, 5, {nested}, S::volumeOffline(),
                        std::nullopt});
  tree.nodes.push_back(
      {folderRootURL("/data/"), FolderTree::Kind::disk, "Computer", 1, 0, {}, std::nullopt, FolderWatch::active});

  // Calls the builder for this section directly, with no photo library and no catalogs, so the
  // folder tree is the only source of rows.
  const L::Section sources = sidebarRows::sources(tree, std::nullopt, {});
  ASSERT_EQ(sources.rows.size(), 1u);
  const L::Row& folders = sources.rows[0];
  EXPECT_EQ(folders.badge, 6);
  ASSERT_EQ(titles(folders.children), (std::vector<std::string>{"Card", "Computer"}));
  const L::Row& card = folders.children[0];
  // An offline volume shows its condition through the orange icon and stays undimmed; the offline
  // folder inside it is dimmed and gets a gray icon.
  EXPECT_FALSE(card.isDimmed);
  EXPECT_EQ(card.icon, L::Icon::system("externaldrive.badge.xmark", L::Color::warningOrange()));
  EXPECT_EQ(card.badge, 5);
  EXPECT_EQ(card.toolTip, folderRootURL("/media/me/Card/").path());
  ASSERT_EQ(card.children.size(), 1u);
  EXPECT_TRUE(card.children[0].isDimmed);
  EXPECT_EQ(card.children[0].icon, L::Icon::system("folder", L::Color::gray55()));
  EXPECT_EQ(card.children[0].badge, 5);
  for (const L::Row* row : {&folders, &card, &card.children[0]}) {
    EXPECT_TRUE(row->accepts.isEmpty());
    EXPECT_FALSE(row->isRenamable);
  }
}

TEST(SidebarListBuilder, SourcesListFoldersThenApplePhotosThenVisibleCatalogsInOrder) {
  using LN = LightroomCatalogTree::Node;
  using LK = LightroomCatalogTree::Kind;
  using PN = PhotosCollectionTree::Node;
  using PK = PhotosCollectionTree::Kind;
  SidebarFeature::State state;
  setFetched(state.folders.folderFiles,
             FolderFiles({{folderRootURL("/data/Trip/"), folderRootURL("/data/Trip/"), std::nullopt}}, {{folderRootURL("/data/Trip/"), {}, false}}));
  setFetched(state.photosLibrary.tree,
             std::optional<PhotosCollectionTree>(PhotosCollectionTree{
                 4, {PN{{"f"}, "Trips", PK::folder, 4, {PN{{"a"}, "Rome", PK::album, 4, {}}}}}}));
  const auto a = AbsoluteURL::fromFileSystemPath("/lr/A.lrcat");
  const auto b = AbsoluteURL::fromFileSystemPath("/lr/B.lrcat");
  const auto c = AbsoluteURL::fromFileSystemPath("/lr/C.lrcat");
  // B has a count of 0 and is hidden until something in it is selected. C has no children but a
  // count of 1, so it is visible: the count decides, not the children.
  std::vector<LightroomCatalogTree> catalogs{
      {a, "A", 2,
       {LN{1, "Set", LK::collectionSet, 2, {LN{2, "Quick", LK::quickCollection, 1, {}}}},
        LN{3, "Picks", LK::collection, 1, {}}}},
      {b, "B", 0, {LN{4, "Empty", LK::collection, 0, {}}}},
      {c, "C", 1, {}},
  };
  // As the request gives them: the catalog file's path for the tool tip.
  for (auto& catalog : catalogs) catalog.path = catalog.id.path();
  setFetched(state.lightroom.catalogs, catalogs);

  L list = sidebarList(state);
  const auto& rows = list.sections[2].rows;
  // The order is fixed as folders, photo library, then catalogs in the order given, with B left
  // out.
  ASSERT_EQ(titles(rows), (std::vector<std::string>{"Folders", "Photo Library", "A", "C"}));
  EXPECT_EQ(rows[0].badge, 1);
  EXPECT_EQ(rows[1].id, I{I::PhotosLibrary{}});
  EXPECT_EQ(rows[1].icon, L::Icon::system("photo.on.rectangle.fill"));
  EXPECT_EQ(rows[1].badge, 4);
  // Icons follow the kind of node, not its depth: a folder here, an album one level down, and
  // different ones for collection sets, quick collections and plain collections.
  EXPECT_EQ(rows[1].children[0].icon, L::Icon::system("folder"));
  EXPECT_EQ(rows[1].children[0].children[0].icon, L::Icon::system("rectangle.stack"));
  EXPECT_EQ(rows[1].children[0].children[0].id, I::photosCollection({"a"}));
  EXPECT_EQ(rows[2].id, I::lightroomCatalog(a));
  EXPECT_EQ(rows[2].toolTip, a.path());
  EXPECT_EQ(rows[2].icon, L::Icon::system("l.square.fill"));
  EXPECT_EQ(rows[2].children[0].icon, L::Icon::system("inset.filled.rectangle.on.rectangle"));
  EXPECT_EQ(rows[2].children[0].children[0].icon, L::Icon::system("plus.rectangle"));
  EXPECT_EQ(rows[2].children[1].icon, L::Icon::system("rectangle.on.rectangle"));
  EXPECT_EQ(rows[2].children[1].id, I::lightroomCollection(3));

  // Selected, the empty catalog and its collection come back in place.
  select(state, I::lightroomCollection(4));
  // The list is a snapshot and must be rebuilt to see the selection. The assignment replaces the
  // sections, so the rows reference taken above must not be used from here on.
  list = sidebarList(state);
  EXPECT_EQ(titles(list.sections[2].rows), (std::vector<std::string>{"Folders", "Photo Library", "A", "B", "C"}));
  // at() throws if the empty collection is missing, where an index would be undefined behavior.
  EXPECT_EQ(list.sections[2].rows[3].children.at(0).id, I::lightroomCollection(4));
}

// The rows mirror the facet nodes: id, title (also the tooltip), the count as
// badge on every row, the roots included, and an icon on the roots only.
void expectRowsMirrorNodes(const std::vector<L::Row>& rows, const std::vector<MetadataFacetNode>& nodes) {
  // Both vectors are indexed with the same i below, so unequal sizes must end this call first.
  ASSERT_EQ(rows.size(), nodes.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const auto& node = nodes[i];
    EXPECT_EQ(row.id, node.id);
    EXPECT_EQ(row.title, node.title);
    EXPECT_EQ(row.toolTip, node.title);
    EXPECT_EQ(row.badge, node.count) << node.title;
    EXPECT_EQ(row.icon, L::Icon::facet(node.id)) << node.title;
    EXPECT_TRUE(row.accepts.isEmpty());
    EXPECT_FALSE(row.isRenamable);
    EXPECT_FALSE(row.isDimmed);
    // The recursion ends at nodes without children, where both sizes are 0.
    expectRowsMirrorNodes(row.children, node.children);
  }
}

TEST(SidebarListBuilder, MetadataSectionAppearsWithFacetsAndBadgesEveryRow) {
  SidebarFeature::State state;
  MetadataFacets facets;
  facets.cameras[{"Fuji", "X-T5"}] = 3;
  // A camera without a model is a key of its own and needs a row as well.
  facets.cameras[{"Leica", std::nullopt}] = 2;
  facets.lenses["35mm"] = 1;
  setFetched(state.metadata.facets, facets);

  const L list = sidebarList(state);
  // The fourth section exists only because facets were set; a state without them gives three.
  ASSERT_EQ(list.sections.size(), 4u);
  const auto& metadata = list.sections[3];
  EXPECT_EQ(metadata.id, L::SectionID::metadata);
  EXPECT_EQ(metadata.title, "Metadata");
  EXPECT_FALSE(metadata.isReorderable);
  // The expected nodes come from the same facets and the default selection, All. The test thus
  // covers the step from nodes to rows, not how facets are grouped into nodes.
  const auto nodes = MetadataFacetNode::make(facets, I::allPhotos());
  // Two empty lists would mirror each other, so this keeps the comparison from passing on nothing.
  ASSERT_FALSE(nodes.empty());
  expectRowsMirrorNodes(metadata.rows, nodes);
  // In this loop folderRootURL is a top-level metadata row and hides the helper function of that
  // name.
  for (const auto& folderRootURL : metadata.rows) {
    EXPECT_NE(folderRootURL.icon, std::nullopt) << folderRootURL.title;
    // value_or(0) makes an absent badge fail here just like a zero.
    EXPECT_GT(folderRootURL.badge.value_or(0), 0) << folderRootURL.title;
  }
}

TEST(SidebarListBuilder, AnEqualStateBuildsAnEqualList) {
  SidebarFeature::State state;
  setFetched(state.groups.rows, std::vector<GroupsFeature::Row>{{1, "A", 0, 2, true}});
  const L first = sidebarList(state);
  EXPECT_EQ(first, sidebarList(state));
  // Only the count changes, from 2 to 3. The lists must then be unequal but still have the same
  // shape, so a badge is content and not part of the shape.
  setFetched(state.groups.rows, std::vector<GroupsFeature::Row>{{1, "A", 0, 3, true}});
  const L second = sidebarList(state);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.hasSameShape(second));
}

}  // namespace
}  // namespace pelora
