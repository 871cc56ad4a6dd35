/*
 * Builds the whole sidebar list from the state, bottom up: recursive helpers turn tree nodes into
 * rows, the functions in sidebarRows gather rows into sections, and sidebarList reads the state
 * and puts the sections in order. The selected item is worked out first, because the Photos,
 * Lightroom, folder and metadata trees are all cut or extended to suit it. The section builders
 * then see plain values and know nothing of the state. Counts go into the badges unchanged, zero
 * included, since a badge of 0 is not shown.
 */
#include "SidebarFeature/SidebarListBuilder.h"

#include <utility>

namespace pelora {

using L = SidebarList;

namespace {

// Tooltip, children, dimming and renaming keep their defaults here; the callers set them on the
// returned row. A row takes no drops unless its builder passes `accepts`.
L::Row makeRow(SidebarItemID id, std::string title, std::optional<L::Icon> icon, std::int64_t badge,
               L::DropKinds accepts = L::DropKinds::none()) {
  L::Row row;
  row.id = std::move(id);
  row.title = std::move(title);
  row.icon = std::move(icon);
  row.badge = badge;
  row.accepts = accepts;
  return row;
}

// One star for each step of the rating's numeric value, so the enumerators must be numbered by
// their stars: a value of 3 runs the loop for i = 0, 1, 2 and gives "★★★".
std::string ratingRowTitle(Rating rating) {
  std::string text;
  for (int i = 0; i < static_cast<int>(rating); ++i) text += "\u2605";
  return text;
}

L::Row photosCollectionRow(const PhotosCollectionTree::Node& node) {
  L::Row row = makeRow(SidebarItemID::photosCollection(node.id), node.title,
                       L::Icon::system(node.kind == PhotosCollectionTree::Kind::folder ? "folder" : "rectangle.stack"),
                       node.count);
  row.children.reserve(node.children.size());
  // Children keep the order of the tree, and a node without children ends the recursion with an
  // empty list.
  for (const auto& child : node.children) row.children.push_back(photosCollectionRow(child));
  return row;
}

const char* lightroomSymbol(LightroomCatalogTree::Kind kind) {
  switch (kind) {
    case LightroomCatalogTree::Kind::quickCollection: return "plus.rectangle";
    case LightroomCatalogTree::Kind::collection: return "rectangle.on.rectangle";
    case LightroomCatalogTree::Kind::collectionSet: return "inset.filled.rectangle.on.rectangle";
  }
  // Reached only by a value outside the enumerators; without it the function would run off its
  // end. The switch has no default case, so a compiler can warn when a new kind is not handled.
  return "rectangle.on.rectangle";
}

L::Row lightroomCollectionRow(const LightroomCatalogTree::Node& node) {
  L::Row row = makeRow(SidebarItemID::lightroomCollection(node.id), node.name,
                       L::Icon::system(lightroomSymbol(node.kind)), node.count);
  row.children.reserve(node.children.size());
  for (const auto& child : node.children) row.children.push_back(lightroomCollectionRow(child));
  return row;
}

L::Row metadataRow(const MetadataFacetNode& node) {
  // The icon depends on the id alone, not on the depth: a group row gets one, while for other ids
  // `facet` gives nothing and the title moves into the icon's place.
  L::Row row = makeRow(node.id, node.title, L::Icon::facet(node.id), node.count);
  row.toolTip = node.title;
  row.children.reserve(node.children.size());
  for (const auto& child : node.children) row.children.push_back(metadataRow(child));
  return row;
}

}  // namespace

namespace sidebarRows {

L::Row all(std::int64_t count) {
  // The explicit 12 makes this symbol one point smaller than the default of 13.
  return makeRow(SidebarItemID::allPhotos(), "All", L::Icon::system("square.grid.3x3.fill", std::nullopt, 12), count,
                 L::DropKinds::photoItems());
}

L::Row starred(const RatingCounts& counts) {
  L::Row row = makeRow({SidebarItemID::Starred{}}, "Starred", L::Icon::starred(), counts.starred,
                       L::DropKinds::photoItems());
  // Walks a fixed list and not the map, which has no entry for a rating without photos. All five
  // rows are thus present at any count, and a changed count leaves the shape of the list alone, so
  // the outline can refresh in place. With only five-star photos, two of them, the badges are 2,
  // 0, 0, 0, 0.
  for (Rating rating : {Rating::five, Rating::four, Rating::three, Rating::two, Rating::one}) {
    auto found = counts.byRating.find(rating);
    row.children.push_back(makeRow(SidebarItemID::rating(rating), ratingRowTitle(rating), std::nullopt,
                                   found == counts.byRating.end() ? 0 : found->second, L::DropKinds::photoItems()));
  }
  return row;
}

L::Row rejected(std::int64_t count) {
  return makeRow({SidebarItemID::Rejected{}}, "Rejected", L::Icon::rejected(), count, L::DropKinds::photoItems());
}

L::Row lastAdded(std::int64_t count) {
  // No drop kinds are passed, so unlike the other library rows this one accepts nothing.
  return makeRow(SidebarItemID::lastImport(), "Last Added", L::Icon::system("clock"), count);
}

L::Section groups(const std::vector<GroupsFeature::Row>& rows, std::string title) {
  // The last value is `isReorderable`; groups are the only section here whose rows may be dragged
  // among each other.
  L::Section section{L::SectionID::groups, std::move(title), {}, true};
  section.rows.reserve(rows.size());
  for (const auto& group : rows) {
    // The two drop bits combine to 1 | 2 = 3, so `contains` holds for project photos as well as
    // for file URLs.
    L::Row row = makeRow(SidebarItemID::group(group.id), group.name,
                         group.isTarget ? L::Icon::targetGroup() : L::Icon::group(), group.count,
                         L::DropKinds::photoItems() | L::DropKinds::urls());
    row.isRenamable = true;
    section.rows.push_back(std::move(row));
  }
  return section;
}

L::Row folder(const FolderTree::Node& node, bool isTopLevel) {
  L::Row row = makeRow(SidebarItemID::folder(node.id), node.name, L::Icon::folder(node, isTopLevel),
                       node.totalCount());
  row.toolTip = node.id.path();
  // Only nested folders are dimmed when their volume is offline; a top-level row never is. The
  // status is tested before it is read, as a node may have none.
  row.isDimmed = !isTopLevel && node.status && node.status->isVolumeOffline();
  row.children.reserve(node.children.size());
  for (const auto& child : node.children) row.children.push_back(folder(child, false));
  return row;
}

// The Folders row needs at least one node, the Photo Library row only a present tree, even an
// empty one, and each catalog gets its row regardless of content. With none of them the section
// still comes back, with its title and no rows.
L::Section sources(const FolderTree& folders, const std::optional<PhotosCollectionTree>& photosLibrary,
                   const std::vector<LightroomCatalogTree>& catalogs) {
  L::Section section{L::SectionID::sources, "Sources", {}, false};
  if (!folders.nodes.empty()) {
    L::Row row = makeRow({SidebarItemID::Folders{}}, "Folders", L::Icon::system("folder.fill"), folders.totalCount());
    row.children.reserve(folders.nodes.size());
    // Top level means directly below the Folders row; `folder` passes false for everything deeper.
    for (const auto& node : folders.nodes) row.children.push_back(folder(node, true));
    section.rows.push_back(std::move(row));
  }
  if (photosLibrary) {
    L::Row row = makeRow({SidebarItemID::PhotosLibrary{}}, "Photo Library", L::Icon::system("photo.on.rectangle.fill"),
                         photosLibrary->count);
    for (const auto& node : photosLibrary->nodes) row.children.push_back(photosCollectionRow(node));
    section.rows.push_back(std::move(row));
  }
  for (const auto& catalog : catalogs) {
    L::Row row = makeRow(SidebarItemID::lightroomCatalog(catalog.id), catalog.name, L::Icon::system("l.square.fill"),
                         catalog.count);
    row.toolTip = catalog.path;
    for (const auto& node : catalog.nodes) row.children.push_back(lightroomCollectionRow(node));
    section.rows.push_back(std::move(row));
  }
  return section;
}

L::Section metadata(const std::vector<MetadataFacetNode>& nodes, std::string title) {
  L::Section section{L::SectionID::metadata, std::move(title), {}, false};
  section.rows.reserve(nodes.size());
  for (const auto& node : nodes) section.rows.push_back(metadataRow(node));
  return section;
}

}  // namespace sidebarRows

SidebarItemID selectedSidebarItem(const SidebarFeature::State& state) {
  return state.navConfig.read([](const NavConfig& config) { return config.effectiveSidebarItemId(); });
}

SidebarList sidebarList(const SidebarFeature::State& state) {
  const SidebarItemID selected = selectedSidebarItem(state);
  // Stays empty unless a folder is selected, in which case it decides below whether the stored
  // tree is enough.
  std::optional<RootURL> selectedFolder;
  if (const auto* folder = selected.as<SidebarItemID::Folder>()) selectedFolder = folder->root;

  SidebarList list;
  list.sections.reserve(4);

  // Without a title there is no header, so these rows stand at the top level of the outline.
  L::Section library{L::SectionID::library, std::nullopt, {}, false};
  library.rows.push_back(sidebarRows::all(state.allPhotos.count.get()));
  state.starred.counts.read([&](const RatingCounts& counts) { library.rows.push_back(sidebarRows::starred(counts)); });
  library.rows.push_back(sidebarRows::rejected(state.rejected.count.get()));
  // The test is whether a count exists, not whether it is positive: a count of 0 still gives a
  // row, and only an absent one leaves it out.
  if (const auto count = state.lastImport.count.get()) library.rows.push_back(sidebarRows::lastAdded(*count));
  list.sections.push_back(std::move(library));

  state.groups.rows.read([&](const std::vector<GroupsFeature::Row>& rows) {
    list.sections.push_back(sidebarRows::groups(rows, "Groups"));
  });

  // An absent tree stays absent, which leaves the Photo Library row out in `sources`.
  auto photos = state.photosLibrary.tree.read([&](const std::optional<PhotosCollectionTree>& tree) {
    return tree ? PhotosCollectionTree::pruned(*tree, selected) : std::nullopt;
  });
  auto catalogs = state.lightroom.catalogs.read(
      [&](const std::vector<LightroomCatalogTree>& trees) { return LightroomCatalogTree::pruned(trees, selected); });
  // The stored tree is read in place; it is rebuilt only when a selected
  // folder has no node in it.
  L::Section sources = state.folders.folderFiles.read([&](const FolderFiles& files) {
    // Extending the tree with the selected folder gives the selection a row to stand on. Both
    // branches build the section inside the callback, while `files` is at hand, so the stored tree
    // need not be copied.
    if (selectedFolder && !files.tree().node(*selectedFolder))
      return sidebarRows::sources(files.tree(selectedFolder), photos, catalogs);
    return sidebarRows::sources(files.tree(), photos, catalogs);
  });
  list.sections.push_back(std::move(sources));

  auto nodes = state.metadata.facets.read(
      [&](const MetadataFacets& facets) { return MetadataFacetNode::make(facets, selected); });
  // With no nodes the header goes too; Groups and Sources, by contrast, are added even when empty.
  if (!nodes.empty()) list.sections.push_back(sidebarRows::metadata(nodes, "Metadata"));
  return list;
}

}  // namespace pelora
