/*
 * Checks the functions that let sidebar rows be dragged and let drops land on the sidebar. A row
 * is written as a JSON payload and read back, a hovering drag is validated against the outline,
 * and a finished drag is turned into one drop value or refused. The small drag helpers build the
 * contents for both validation and acceptance, so the two tables can be compared case by case.
 * Validation is given the list and acceptance is not, so a change to the outline affects the
 * payload and validation tests only.
 */
#include "SidebarFeature/SidebarDrops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelora {
namespace {

using L = SidebarList;
using I = SidebarItemID;
using S = L::SectionID;
using Loc = SidebarDropLocation;
using Op = SidebarDropValidation::Operation;

// This id is passed as the open project, while the next one marks photos dragged in from
// elsewhere.
const UUID kProject = UUID::fromInteger(1);
const UUID kOtherProject = UUID::fromInteger(2);

// The title is the same for each row because the rules under test are asked about ids, accepted
// kinds and sections, not titles.
L::Row dropRow(I id, L::DropKinds accepts, std::vector<L::Row> children = {}) {
  L::Row made;
  made.id = std::move(id);
  made.title = "Row";
  made.accepts = accepts;
  made.children = std::move(children);
  return made;
}

// The outline as the builder makes it, reduced to what the rules read.
L outline() {
  const auto photos = L::DropKinds::photoItems();
  L list;
  list.sections.push_back(
      {S::library,
       std::nullopt,
       {dropRow(I::allPhotos(), photos), dropRow(I{I::Starred{}}, photos, {dropRow(I::rating(Rating::five), photos)}),
        dropRow(I::lastImport(), L::DropKinds::none())},
       false});
  // This is the one section whose last field is true. Both the payload test and the group move
  // between rows depend on that flag, and its rows are the only ones here that accept URLs.
  list.sections.push_back({S::groups,
                           "Groups",
                           {dropRow(I::group(42), photos | L::DropKinds::urls()), dropRow(I::group(7), photos | L::DropKinds::urls())},
                           true});
  list.sections.push_back(
      {S::sources,
       "Sources",
       {dropRow(I{I::Folders{}}, L::DropKinds::none(),
            {dropRow(I::folder(*RootURL::fromRawValue("file:///data/Trip/")), L::DropKinds::none())})},
       false});
  return list;
}

// Group 42 must stay a row of outline(), since the payload and move cases look it up or expect it
// back.
SidebarDragContents groupDrag() { return {I::group(42), std::nullopt, {}}; }
// An empty id list still gives a present projectItems value. That differs from a drag without
// photos, and the two tables below treat the empty list differently.
SidebarDragContents photosDrag(UUID project, std::vector<std::int64_t> ids = {1, 2}) {
  return {std::nullopt, DraggedProjectItems{project, std::move(ids)}, {}};
}
SidebarDragContents fileManagerDrag() { return {std::nullopt, std::nullopt, {URL::fileURL("/tmp/a.jpg")}}; }
// A drag from the photo grid: the project items with their files.
SidebarDragContents gridDrag(UUID project) {
  // Both kinds of content are present at once, so the cases using this drag show which one wins.
  auto drag = photosDrag(project);
  drag.fileURLs = {URL::fileURL("/data/Trip/a.jpg")};
  return drag;
}

TEST(SidebarDrops, OnlyRowsOfReorderableSectionsWriteAPayload) {
  const L list = outline();
  EXPECT_EQ(sidebarRowPayload(list, I::group(42)), std::optional<std::string>(R"({"group":{"_0":42}})"));
  // The last id, group 99, is a group like 42 but has no row in the outline. The payload therefore
  // depends on finding the row in the list, not just on the kind of id.
  for (const I& id : {I::allPhotos(), I::rating(Rating::five), I{I::Folders{}},
                      I::folder(*RootURL::fromRawValue("file:///data/Trip/")), I::group(99)})
    EXPECT_EQ(sidebarRowPayload(list, id), std::nullopt);
}

TEST(SidebarDrops, ReadsAnySidebarItemAndRefusesOtherBytes) {
  // Reading takes no list, so it can't check reorderability: Starred is read here although its
  // section is not reorderable.
  EXPECT_EQ(readSidebarRow(R"({"group":{"_0":42}})"), I::group(42));
  EXPECT_EQ(readSidebarRow(R"({"starred":{}})"), I{I::Starred{}});
  // In order: no bytes, cut-off JSON, a known case without its value, an unknown case, and valid
  // JSON that is not an object.
  for (const char* bad : {"", "{", R"({"group":{}})", R"({"nope":{}})", R"([1])"})
    EXPECT_EQ(readSidebarRow(bad), std::nullopt) << bad;
  EXPECT_EQ(sidebarRowType().preferredMIMEType(), std::string(kSidebarRowMIMEType));
}

TEST(SidebarDrops, ValidationFollowsWhatIsDraggedAndWhere) {
  struct Case {
    const char* name;
    SidebarDragContents contents;
    Loc proposed;
    SidebarDropValidation expected;
  };
  // A default-constructed validation means refusal, so the cases below compare against it instead
  // of a separate flag.
  const SidebarDropValidation refused;
  // The first flag is true when the files go to the sidebar as a whole rather than to a row. The
  // second is true when the photos, not the files, are what would be copied.
  const SidebarDropValidation move{Op::move, false, false};
  const SidebarDropValidation copyPhotos{Op::copy, false, true};
  const SidebarDropValidation copyFiles{Op::copy, false, false};
  const SidebarDropValidation toOutline{Op::copy, true, false};
  const I trip = I::folder(*RootURL::fromRawValue("file:///data/Trip/"));
  // Photos count only if they come from the open project. A grid drag from kOtherProject onto
  // group 7 loses its photos, keeps its files, and the group accepts URLs, so the result is
  // copyFiles; onto All, which takes photos only, it is refused. A grid drag from kProject onto a
  // header is refused rather than falling back to its files. An empty id list still validates as
  // copyPhotos, because validation does not look at the number of ids.
  const Case cases[] = {
      {"group onto a group row", groupDrag(), Loc::row(I::group(7)), refused},
      {"group between group rows", groupDrag(), Loc::section(S::groups, 1), move},
      {"group onto the Groups header", groupDrag(), Loc::section(S::groups), refused},
      {"group between Sources rows", groupDrag(), Loc::section(S::sources, 0), refused},
      {"group between a folder's children", groupDrag(), Loc::row(I{I::Folders{}}, 0), refused},
      {"group between sections", groupDrag(), Loc::root(1), refused},
      {"photos onto All", photosDrag(kProject), Loc::row(I::allPhotos()), copyPhotos},
      {"photos onto a rating row", photosDrag(kProject), Loc::row(I::rating(Rating::five)), copyPhotos},
      {"photos onto Last Added", photosDrag(kProject), Loc::row(I::lastImport()), refused},
      {"photos onto a folder", photosDrag(kProject), Loc::row(trip), refused},
      {"photos between rows", photosDrag(kProject), Loc::section(S::groups, 0), refused},
      {"photos onto a header", photosDrag(kProject), Loc::section(S::groups), refused},
      {"photos with no ids onto a group", photosDrag(kProject, {}), Loc::row(I::group(7)), copyPhotos},
      {"another project's photos", photosDrag(kOtherProject), Loc::row(I::allPhotos()), refused},
      {"files onto a group", fileManagerDrag(), Loc::row(I::group(7)), copyFiles},
      {"files onto Starred", fileManagerDrag(), Loc::row(I{I::Starred{}}), refused},
      {"files onto a header", fileManagerDrag(), Loc::section(S::sources), toOutline},
      {"files onto the empty area", fileManagerDrag(), Loc::root(), toOutline},
      {"files between rows", fileManagerDrag(), Loc::section(S::groups, 1), refused},
      {"a grid drag onto a group", gridDrag(kProject), Loc::row(I::group(42)), copyPhotos},
      {"a grid drag onto a header", gridDrag(kProject), Loc::section(S::sources), refused},
      {"a grid drag onto the empty area", gridDrag(kProject), Loc::root(), refused},
      {"another project's grid drag onto All", gridDrag(kOtherProject), Loc::row(I::allPhotos()), refused},
      {"another project's grid drag onto a header", gridDrag(kOtherProject), Loc::section(S::groups), toOutline},
      {"another project's grid drag onto a group", gridDrag(kOtherProject), Loc::row(I::group(7)), copyFiles},
      {"nothing readable", SidebarDragContents{}, Loc::row(I::group(7)), refused},
      {"a row no longer in the list", fileManagerDrag(), Loc::row(I::group(99)), refused},
  };
  const L list = outline();
  // The case name is streamed so that a failure in the loop tells which row of the table broke.
  for (const auto& c : cases) EXPECT_EQ(validateSidebarDrop(list, c.proposed, c.contents, kProject), c.expected) << c.name;
  // A window without a project takes no photos at all.
  EXPECT_EQ(validateSidebarDrop(list, Loc::row(I::allPhotos()), photosDrag(kProject), std::nullopt), refused);
}

TEST(SidebarDrops, AcceptanceReportsOneDropOrRefuses) {
  using D = SidebarDrop;
  // An empty expected value means that the drop is refused and nothing is reported.
  struct Case {
    const char* name;
    SidebarDragContents contents;
    Loc location;
    std::optional<D> expected;
  };
  // The expected URLs are taken from the same helpers that build the drags, so a changed path
  // there can't make the table disagree with itself.
  const std::vector<URL> fileManagerFiles = fileManagerDrag().fileURLs;
  const std::vector<URL> gridFiles = gridDrag(kProject).fileURLs;
  SidebarDragContents emptyIdsWithFiles = gridDrag(kProject);
  // Only the ids go; projectItems itself stays present next to the files. This separates "photos
  // with nothing in them" from "no photos", and acceptance then goes on to the files.
  emptyIdsWithFiles.projectItems->projectItemIds.clear();
  // Acceptance tries photos of the open project first, then files. With ids {1, 2} the grid drag
  // gives photoItems; with the ids cleared it gives urls. A group move passes on the proposed
  // index unchanged: index 2 in the two-row Groups section is the place after the last row. Files
  // dropped on a header or the empty area carry no target item.
  const Case cases[] = {
      {"group between group rows", groupDrag(), Loc::section(S::groups, 2), D{D::move{I::group(42), 2}}},
      {"group onto a row", groupDrag(), Loc::row(I::group(7)), std::nullopt},
      {"photos onto a group", photosDrag(kProject), Loc::row(I::group(7)),
       D{D::photoItems{I::group(7), DraggedProjectItems{kProject, {1, 2}}}}},
      {"a grid drag prefers the photos", gridDrag(kProject), Loc::row(I{I::Starred{}}),
       D{D::photoItems{I{I::Starred{}}, DraggedProjectItems{kProject, {1, 2}}}}},
      {"empty photo ids fall through to nothing", photosDrag(kProject, {}), Loc::row(I::group(7)), std::nullopt},
      {"empty photo ids fall through to the files", emptyIdsWithFiles, Loc::row(I::group(7)),
       D{D::urls{I::group(7), gridFiles}}},
      {"another project's grid drag gives its files", gridDrag(kOtherProject), Loc::row(I::group(7)),
       D{D::urls{I::group(7), gridFiles}}},
      {"files onto a group", fileManagerDrag(), Loc::row(I::group(7)), D{D::urls{I::group(7), fileManagerFiles}}},
      {"files onto the outline", fileManagerDrag(), Loc::root(), D{D::urls{std::nullopt, fileManagerFiles}}},
      {"files onto a header", fileManagerDrag(), Loc::section(S::sources), D{D::urls{std::nullopt, fileManagerFiles}}},
      {"nothing readable", SidebarDragContents{}, Loc::row(I::group(7)), std::nullopt},
  };
  // No list is passed, so the kinds a row accepts can't be looked up here; that check belongs to
  // validateSidebarDrop.
  for (const auto& c : cases) EXPECT_EQ(acceptSidebarDrop(c.location, c.contents, kProject), c.expected) << c.name;
}

}  // namespace
}  // namespace pelora
