/*
 * Checks the sidebar's list value: when two lists are equal, when they only share a shape, how
 * rows are found by id, and which icon an entry gets. The list tests all start from one sample
 * with three sections, and changes are made to a newly built copy that is then compared with an
 * untouched one. The icon tests compare whole icon values, so a difference in symbol, resources,
 * colour or size is enough to fail them.
 */
#include "SidebarFeature/SidebarList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pelora {
namespace {

using L = SidebarList;
using I = SidebarItemID;

// Puts the file scheme in front, so the path must be absolute. The optional is dereferenced
// without a check, so the path must also be one that fromRawValue accepts.
RootURL listRoot(const std::string& path) { return *RootURL::fromRawValue("file://" + path); }

// The title is the same for all rows built here, so rows differ by id, badge and children until a
// case edits something else.
L::Row listRow(I id, std::vector<L::Row> children = {}, std::int64_t badge = 0) {
  L::Row made;
  made.id = std::move(id);
  made.title = "Row";
  made.badge = badge;
  made.children = std::move(children);
  return made;
}

// Library (no title), Groups with two groups, Sources with a three-level
// folder tree.
L sample() {
  // Builds a new list on each call, so a case can edit its own without touching another. Tests
  // rely on the positions: section 0 is the library, 1 the groups, 2 the sources. Only Groups is
  // reorderable, and only the deepest folder, /a/b/c/, has a badge, 7.
  L list;
  list.sections.push_back({L::SectionID::library, std::nullopt, {listRow(I::allPhotos()), listRow(I{I::Starred{}})}, false});
  list.sections.push_back({L::SectionID::groups, "Groups", {listRow(I::group(1)), listRow(I::group(2))}, true});
  list.sections.push_back(
      {L::SectionID::sources,
       "Sources",
       {listRow(I{I::Folders{}},
            {listRow(I::folder(listRoot("/a/")), {listRow(I::folder(listRoot("/a/b/")), {listRow(I::folder(listRoot("/a/b/c/")), {}, 7)})}),
             listRow(I::folder(listRoot("/d/")))})},
       false});
  return list;
}

TEST(SidebarList, EqualityAndShapeTellContentChangesFromStructuralOnes) {
  struct Case {
    const char* change;
    std::function<void(L&)> apply;
    bool sameShape;
  };
  // Goes from the Folders row through /a/ and /a/b/ to /a/b/c/. The reference return type is
  // needed: plain auto would deduce a copy of the row, not the row inside the list.
  auto deep = [](L& l) -> L::Row& { return l.sections[2].rows[0].children[0].children[0].children[0]; };
  // The shape covers whether a section has a title, whether it can be reordered, and the ids,
  // order and nesting of its rows. Row content and the wording of a title stay outside it. So
  // renaming Groups to Sets keeps the shape, while clearing that title, or giving the library
  // section one, changes it.
  const Case cases[] = {
      {"a badge deep in the folder tree", [&](L& l) { deep(l).badge = 8; }, true},
      {"a rename", [](L& l) { l.sections[1].rows[0].title = "Trip"; }, true},
      {"a tooltip, icon, dimming, renamability and accepted drops",
       [](L& l) {
         auto& r = l.sections[1].rows[1];
         r.toolTip = "tip";
         r.icon = L::Icon::group();
         r.isDimmed = true;
         r.isRenamable = true;
         r.accepts = L::DropKinds::urls();
       },
       true},
      {"a title on the library section", [](L& l) { l.sections[0].title = "Library"; }, false},
      {"no Groups title", [](L& l) { l.sections[1].title.reset(); }, false},
      {"another Groups title", [](L& l) { l.sections[1].title = "Sets"; }, true},
      {"a section no longer reorderable", [](L& l) { l.sections[1].isReorderable = false; }, false},
      {"two rows swapped", [](L& l) { std::swap(l.sections[1].rows[0], l.sections[1].rows[1]); }, false},
      {"a row added", [](L& l) { l.sections[1].rows.push_back(listRow(I::group(3))); }, false},
      {"a row removed", [](L& l) { l.sections[0].rows.pop_back(); }, false},
      {"a row moved under another parent",
       [](L& l) {
         // Copies /d/ under /a/ before removing it from the top level, so the same four folders
         // remain and nothing but the nesting differs.
         auto& folders = l.sections[2].rows[0].children;
         folders[0].children.push_back(folders[1]);
         folders.pop_back();
       },
       false},
      {"a section removed", [](L& l) { l.sections.pop_back(); }, false},
  };
  const L before = sample();
  for (const auto& c : cases) {
    L after = sample();
    c.apply(after);
    // No case may leave the lists equal, not even one that keeps the shape. This shows that
    // equality sees content the shape ignores.
    EXPECT_NE(before, after) << c.change;
    EXPECT_EQ(before.shape() == after.shape(), c.sameShape) << c.change;
    // The direct comparison has to agree with comparing two shape() values, and must answer the
    // same from either side.
    EXPECT_EQ(before.hasSameShape(after), c.sameShape) << c.change;
    EXPECT_EQ(after.hasSameShape(before), c.sameShape) << c.change;
  }
  // Two samples built separately are equal, so the differences found in the loop come from the
  // changes and not from building the list twice.
  EXPECT_EQ(before, sample());
  EXPECT_TRUE(before.hasSameShape(sample()));
}

TEST(SidebarList, ShapeHoldsIdsNestingAndHeaders) {
  const auto shape = sample().shape();
  ASSERT_EQ(shape.size(), 3u);
  EXPECT_FALSE(shape[0].hasTitle);
  EXPECT_TRUE(shape[1].hasTitle);
  EXPECT_TRUE(shape[1].isReorderable);
  EXPECT_EQ(shape[1].rows[1].id, I::group(2));
  // Three steps down from Folders reach the deepest folder, so the shape keeps ids at every level
  // of the tree.
  EXPECT_EQ(shape[2].rows[0].children[0].children[0].children[0].id, I::folder(listRoot("/a/b/c/")));
}

TEST(SidebarList, LooksUpRowsAndTheirSectionAtAnyDepth) {
  const L list = sample();
  const I nested = I::folder(listRoot("/a/b/c/"));
  // The lookup has to descend into children, since this id sits three levels below a top row. The
  // assertion stops the test before the next line would dereference a null pointer.
  ASSERT_NE(list.row(nested), nullptr);
  EXPECT_EQ(list.row(nested)->badge, 7);
  // A nested row belongs to the section that holds its topmost ancestor.
  EXPECT_EQ(list.sectionOf(nested)->id, L::SectionID::sources);
  EXPECT_EQ(list.sectionOf(I::group(2))->id, L::SectionID::groups);
  // An unknown id, or a section the list does not have, gives a null pointer, so callers must
  // check before they dereference.
  EXPECT_EQ(list.row(I::group(9)), nullptr);
  EXPECT_EQ(list.sectionOf(I::group(9)), nullptr);
  EXPECT_EQ(list.section(L::SectionID::metadata), nullptr);
}

TEST(SidebarListIcon, ComparesSymbolColourAndSize) {
  const L::Icon plain = L::Icon::system("folder");
  // Starts as a copy, so the symbol resources set next are the only difference between the two
  // icons.
  L::Icon custom = plain;
  custom.symbolResources = L::SymbolResources::sidebar();
  EXPECT_NE(plain, custom);
  EXPECT_EQ(custom, (L::Icon{"folder", L::SymbolResources{"SidebarFeature"}, std::nullopt, std::nullopt}));
  EXPECT_NE(custom, (L::Icon{"folder", L::SymbolResources{"Other"}, std::nullopt, std::nullopt}));
  // An icon without a colour or size differs from one that states it, even when the symbol is the
  // same.
  EXPECT_NE(plain, L::Icon::system("folder", L::Color::gray55()));
  EXPECT_NE(plain, L::Icon::system("folder", std::nullopt, 12));
  EXPECT_EQ(L::Icon::targetGroup().symbolResources, L::SymbolResources::sidebar());
  EXPECT_EQ(L::Icon::starred().color, (L::Color{0.97, 0.89, 0.63, 1}));
}

TEST(SidebarListIcon, FolderIconFollowsStatusThenWatchThenKind) {
  using K = FolderTree::Kind;
  using S = FolderTree::Status;
  struct Case {
    const char* name;
    K kind;
    std::optional<S> status;
    std::optional<FolderWatch> watch;
    bool isTopLevel;
    L::Icon expected;
  };
  const L::Icon eye{"custom.folder.fill.badge.eye", L::SymbolResources::sidebar(), std::nullopt, std::nullopt};
  // Copies the eye icon and sets the colour on the copy, so the shared one stays without a colour
  // for the next call.
  auto eyeIn = [&](const L::Color& color) {
    L::Icon icon = eye;
    icon.color = color;
    return icon;
  };
  // A status is considered first: files missing on a watched folder gives the question mark, not
  // the eye. Without a status, the watch decides whatever the kind, so a paused home folder shows
  // an orange eye instead of a house. The kind chooses only when both are absent. The status does
  // not always replace the symbol: a home folder with missing files keeps its house, in orange.
  const Case cases[] = {
      {"plain folder", K::folder, std::nullopt, std::nullopt, false, L::Icon::system("folder")},
      {"home", K::home, std::nullopt, std::nullopt, true, L::Icon::system("house")},
      {"volume", K::volume, std::nullopt, std::nullopt, true, L::Icon::system("externaldrive")},
      {"disk", K::disk, std::nullopt, std::nullopt, true, L::Icon::system("internaldrive")},
      {"watched", K::folder, std::nullopt, FolderWatch::active, false, eyeIn(L::Color::accentGreen())},
      {"watch paused", K::home, std::nullopt, FolderWatch::paused, true, eyeIn(L::Color::warningOrange())},
      {"offline and watched, top level", K::volume, S::volumeOffline(), FolderWatch::active, true,
       L::Icon::system("externaldrive.badge.xmark", L::Color::warningOrange())},
      {"offline, nested", K::folder, S::volumeOffline(), std::nullopt, false,
       L::Icon::system("folder", L::Color::gray55())},
      {"files missing", K::folder, S::filesMissing(3), FolderWatch::active, false,
       L::Icon::system("folder.badge.questionmark", L::Color::warningOrange())},
      {"home with files missing", K::home, S::filesMissing(1), std::nullopt, true,
       L::Icon::system("house", L::Color::warningOrange())},
  };
  for (const auto& c : cases) {
    FolderTree::Node node;
    // The id is the same for all cases, so a different icon cannot come from the path.
    node.id = listRoot("/x/");
    node.kind = c.kind;
    node.status = c.status;
    node.watch = c.watch;
    EXPECT_EQ(L::Icon::folder(node, c.isTopLevel), c.expected) << c.name;
  }
}

TEST(SidebarListIcon, OnlyTheFourFacetGroupsHaveAFacetIcon) {
  EXPECT_EQ(L::Icon::facet(I{I::Cameras{}}), L::Icon::system("camera"));
  EXPECT_EQ(L::Icon::facet(I{I::CaptureDates{}}), L::Icon::system("calendar"));
  EXPECT_EQ(L::Icon::facet(I{I::FileTypes{}}), L::Icon::system("doc"));
  EXPECT_EQ(L::Icon::facet(I{I::Lenses{}}), L::Icon::system("camera.aperture"));
  // A single camera or lens has no facet icon, although the group it belongs to does. Rows outside
  // the facets have none either.
  for (const I& id : {I{I::Starred{}}, I::allPhotos(), I::camera("Fuji"), I::group(1), I{I::Lens{"35mm"}}})
    EXPECT_EQ(L::Icon::facet(id), std::nullopt);
}

}  // namespace
}  // namespace pelora
