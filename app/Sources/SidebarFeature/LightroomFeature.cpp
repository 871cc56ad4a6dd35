/*
 * Reads a project's Lightroom catalogs from the database and turns them into sorted trees, then
 * answers questions about those trees. The State constructor sets up two observed fetches, one for
 * the trees on the default database and one for the located catalog files on the settings
 * database. The tree fetch runs flat queries, groups the collection rows by parent in memory and
 * builds the nodes recursively from the top level down. Pruning works on copies, so lookups by
 * collection id still search the full observed trees.
 */
#include "SidebarFeature/LightroomFeature.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace {

// One lrcatCollections row as the tree needs it. The catalog URL stays text
// so that a stored value that does not parse still reaches the tree.
struct CatalogCollectionRow {
  std::int64_t id = 0;
  std::string catalogUrl;
  // Empty for a top-level collection. Only those are placed by their catalogUrl; a child is placed
  // by its parent's id alone.
  std::optional<std::int64_t> parentId;
  std::string name;
  LightroomCatalogTree::Kind kind = LightroomCatalogTree::Kind::collection;
};

// The rows grouped by parent, and the counts, from which the nodes are made.
struct LightroomNodeBuilder {
  // Everything here is borrowed, so the builder must not outlive the containers it was made from.
  // Siblings are passed as positions in `rows`, so `rows` must not be reordered or shrunk once the
  // grouping is done.
  const std::vector<CatalogCollectionRow>& rows;
  const std::unordered_map<std::int64_t, std::vector<std::size_t>>& childrenByParent;
  const std::unordered_map<std::int64_t, std::int64_t>& collectionCounts;
  const LocalizedStandardOrder& order;

  // Quick collections first, then by name; equal names keep read order.
  std::vector<LightroomCatalogTree::Node> nodes(std::vector<std::size_t> siblings) const {
    // The vector of positions is a copy, so sorting it leaves the shared grouping untouched. Names
    // are compared as stored, before a quick collection gets its fixed title.
    std::stable_sort(siblings.begin(), siblings.end(), [&](std::size_t a, std::size_t b) {
      const bool quickA = rows[a].kind == LightroomCatalogTree::Kind::quickCollection;
      const bool quickB = rows[b].kind == LightroomCatalogTree::Kind::quickCollection;
      if (quickA != quickB) return quickA;
      return order(rows[a].name, rows[b].name);
    });
    std::vector<LightroomCatalogTree::Node> made;
    made.reserve(siblings.size());
    for (std::size_t index : siblings) {
      const CatalogCollectionRow& row = rows[index];
      LightroomCatalogTree::Node node{
          row.id,
          row.kind == LightroomCatalogTree::Kind::quickCollection ? "Quick Collection" : row.name,
          row.kind,
          0,
          {}};
      // This is the collection's own count; children are not added in. A collection without a row
      // in the counts stays at 0.
      if (auto count = collectionCounts.find(row.id); count != collectionCounts.end()) node.count = count->second;
      // Recursion ends at an id that is nobody's parent. Because the walk starts at rows without a
      // parent, a row whose parentId matches no row read is never reached and gets no node.
      if (auto children = childrenByParent.find(row.id); children != childrenByParent.end())
        node.children = nodes(children->second);
      made.push_back(std::move(node));
    }
    return made;
  }
};

// The id, name and tool tip of a catalog from its stored URL text.
void nameCatalog(LightroomCatalogTree& tree, const std::string& storedUrl) {
  // Text that does not parse still yields a usable tree: "abc" becomes the id "/abc" and the name
  // "abc", and `path` stays empty.
  auto url = AbsoluteURL::fromRawValue(storedUrl);
  if (!url) {
    tree.id = AbsoluteURL::fromFileSystemPath("/" + storedUrl);
    tree.name = storedUrl;
    return;
  }
  std::string name = url->lastPathComponent();
  // Only the last extension goes, so "Trip.v2.lrcat" becomes "Trip.v2". A dot in first position is
  // kept, as cutting there would leave an empty name.
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  tree.id = *url;
  tree.name = std::move(name);
  tree.path = url->path();
}

// Prunes in place, depth first, and returns whether any node is left at this level. With counts of
// 0 for a parent and 4 for its child, the child stays by its count and the parent stays because of
// the child.
bool keepLightroomNodes(std::vector<LightroomCatalogTree::Node>& nodes,
                        const SidebarItemID::LightroomCollection* selected) {
  std::erase_if(nodes, [&](LightroomCatalogTree::Node& node) {
    // Runs before the condition on purpose: inside the || chain it would be skipped for a node
    // with photos, and that node's empty children would stay.
    const bool keepsChild = keepLightroomNodes(node.children, selected);
    return !(node.count > 0 || keepsChild || (selected && selected->id == node.id));
  });
  return !nodes.empty();
}

// Looks at a node before its children. The pointer refers into `nodes` and is good only while that
// vector is unchanged.
const LightroomCatalogTree::Node* findLightroomNode(const std::vector<LightroomCatalogTree::Node>& nodes,
                                                    std::int64_t id) {
  for (const LightroomCatalogTree::Node& node : nodes) {
    if (node.id == id) return &node;
    if (const LightroomCatalogTree::Node* found = findLightroomNode(node.children, id)) return found;
  }
  return nullptr;
}

// The catalog files of this machine's located Lightroom Classic import
// sources, in the sources' order. A settings database without the
// import-source table (one never set up: tests, previews) has none.
struct LocatedLightroomCatalogs {
  LocatedImportSourcesRequest request;

  std::vector<AbsoluteURL> fetch(Connection& connection) const {
    // Asking sqlite_master first keeps the request from querying a table that does not exist,
    // which lets a database without it give an empty list.
    const bool hasSources =
        connection
            .fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'importSources'")
            .value_or(0) > 0;
    if (!hasSources) return {};
    std::vector<AbsoluteURL> catalogs;
    for (const auto& source : request.fetch(connection))
      if (const auto* catalog = std::get_if<LocatedImportSource::Location::LightroomCatalogFile>(&source.location.value))
        catalogs.push_back(catalog->url);
    return catalogs;
  }
};

}  // namespace

LightroomCatalogTreesRequest::Value LightroomCatalogTreesRequest::fetch(Connection& connection) const {
  // Starts from imported items rather than photos, so a catalog whose photos are all rejected is
  // still listed, with a count of 0. Whether it is shown is left to pruning.
  const auto catalogUrls = connection.fetchAll<std::string>(
      R"(SELECT DISTINCT l.catalogUrl
         FROM importItems i
         JOIN lrcatItems l ON l.importItemId = i.id
         JOIN imports b ON i.importBatchId = b.id
         WHERE b.projectId = ?)",
      projectId);
  if (catalogUrls.empty()) return {};

  // Keyed by the stored text, the same form as `catalogUrls`, so the lookup below works for URLs
  // that do not parse too.
  std::unordered_map<std::string, std::int64_t> catalogCounts;
  // Joining through primaryImageId counts a photo by that one image, however many images it has. A
  // catalog with nothing to count yields no row here.
  connection.forEachRow(
      R"(SELECT l.catalogUrl, count(p.id)
         FROM projectImages m
         JOIN projectItems p ON p.primaryImageId = m.id
         JOIN lrcatItems l ON m.importItemId = l.importItemId
         WHERE p.projectId = ? AND p.rating <> -1
         GROUP BY l.catalogUrl)",
      [&](RowReader& row) {
        auto [url, count] = row.decodeRow<std::tuple<std::string, std::int64_t>>();
        catalogCounts.emplace(std::move(url), count);
      },
      projectId);

  // A photo listed in two collections counts in both, so the collection counts of a catalog can
  // add up to more than the catalog's own count.
  std::unordered_map<std::int64_t, std::int64_t> collectionCounts;
  connection.forEachRow(
      R"(SELECT c.lightroomCollectionId, count(p.id)
         FROM projectImages m
         JOIN projectItems p ON p.primaryImageId = m.id
         JOIN lrcatCollectionItems c ON m.importItemId = c.importItemId
         WHERE p.projectId = ? AND p.rating <> -1
         GROUP BY c.lightroomCollectionId)",
      [&](RowReader& row) {
        auto [id, count] = row.decodeRow<std::tuple<std::int64_t, std::int64_t>>();
        collectionCounts.emplace(id, count);
      },
      projectId);

  std::vector<CatalogCollectionRow> rows;
  connection.forEachRow(R"(SELECT id, catalogUrl, parentId, name, kind FROM lrcatCollections WHERE projectId = ?)",
                        [&](RowReader& row) {
                          auto [id, url, parent, name, kind] =
                              row.decodeRow<std::tuple<std::int64_t, std::string, std::optional<std::int64_t>,
                                                       std::string, LightroomCatalogTree::Kind>>();
                          rows.push_back({id, std::move(url), parent, std::move(name), kind});
                        },
                        projectId);

  // Holds positions in `rows`. With row 0 {id 7, no parent} and row 1 {id 9, parent 7},
  // childrenByParent[7] is {1} and the catalog's top level is {0}.
  std::unordered_map<std::int64_t, std::vector<std::size_t>> childrenByParent;
  std::unordered_map<std::string, std::vector<std::size_t>> topLevelByCatalog;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].parentId) childrenByParent[*rows[i].parentId].push_back(i);
    else topLevelByCatalog[rows[i].catalogUrl].push_back(i);
  }

  // Made only after `rows` and both maps are complete, since it refers to them.
  const LightroomNodeBuilder builder{rows, childrenByParent, collectionCounts, order};
  Value trees;
  trees.reserve(catalogUrls.size());
  for (const auto& url : catalogUrls) {
    LightroomCatalogTree tree;
    nameCatalog(tree, url);
    if (auto count = catalogCounts.find(url); count != catalogCounts.end()) tree.count = count->second;
    // A catalog without recorded collections keeps an empty node list. Top-level collections of a
    // URL that is not among `catalogUrls` are not used.
    if (auto top = topLevelByCatalog.find(url); top != topLevelByCatalog.end()) tree.nodes = builder.nodes(top->second);
    trees.push_back(std::move(tree));
  }
  // Sorting waits until here because the names are derived from the URLs in nameCatalog. Catalogs
  // with the same file name in different folders keep the order in which they were read.
  std::stable_sort(trees.begin(), trees.end(),
                   [&](const LightroomCatalogTree& a, const LightroomCatalogTree& b) { return order(a.name, b.name); });
  return trees;
}

// At most one of the two pointers is set; with any other kind of item selected both are null and
// only the counts decide.
std::optional<LightroomCatalogTree> LightroomCatalogTree::pruned(const SidebarItemID& selected) const {
  const auto* collection = selected.as<SidebarItemID::LightroomCollection>();
  const auto* catalog = selected.as<SidebarItemID::LightroomCatalog>();
  LightroomCatalogTree kept = *this;
  // Called outside the test below because it also trims `kept.nodes`, which has to happen even
  // when the catalog's own count already keeps it.
  const bool keepsCollection = keepLightroomNodes(kept.nodes, collection);
  if (kept.count <= 0 && !keepsCollection && !(catalog && catalog->catalog == kept.id)) return std::nullopt;
  return kept;
}

std::vector<LightroomCatalogTree> LightroomCatalogTree::pruned(const std::vector<LightroomCatalogTree>& catalogs,
                                                               const SidebarItemID& selected) {
  std::vector<LightroomCatalogTree> kept;
  for (const auto& tree : catalogs)
    if (auto trimmed = tree.pruned(selected)) kept.push_back(std::move(*trimmed));
  return kept;
}

// The tree request leaves `order` to its default, so the user's sort order is taken here, where
// the state is made, and not where the fetch runs.
LightroomFeature::State::State(std::int64_t projectId)
    : projectId(projectId),
      catalogs(std::vector<LightroomCatalogTree>(), LightroomCatalogTreesRequest{projectId},
               dependency<DefaultDatabaseKey>()),
      sources(std::vector<AbsoluteURL>(), LocatedLightroomCatalogs{}, dependency<SettingsDatabaseKey>()) {}

// Compares the URLs' raw text, so two different spellings of one file's location do not match.
bool LightroomFeature::State::hasImportSource(const AbsoluteURL& catalog) const {
  return sources.read([&](const std::vector<AbsoluteURL>& located) {
    return std::any_of(located.begin(), located.end(),
                       [&](const AbsoluteURL& url) { return url.rawValue() == catalog.rawValue(); });
  });
}

// Searches the unpruned trees, so a collection the sidebar currently hides is found as well. The
// result holds copies, so nothing refers into the trees once the read has ended.
std::optional<LightroomFeature::State::FoundCollection> LightroomFeature::State::collection(
    std::int64_t collectionId) const {
  return catalogs.read([&](const std::vector<LightroomCatalogTree>& trees) -> std::optional<FoundCollection> {
    for (const auto& tree : trees)
      if (const LightroomCatalogTree::Node* node = findLightroomNode(tree.nodes, collectionId))
        return FoundCollection{tree.id, node->kind};
    return std::nullopt;
  });
}

// Leaves the state alone and starts no effect for any action.
Effect<LightroomFeature::Action> LightroomFeature::reduce(State&, const Action&) const {
  return Effect<Action>::none();
}

LightroomFeature::State::State() = default;
LightroomFeature::State::State(const State&) = default;
LightroomFeature::State::State(State&&) noexcept = default;
LightroomFeature::State& LightroomFeature::State::operator=(const State&) = default;
LightroomFeature::State& LightroomFeature::State::operator=(State&&) noexcept = default;
LightroomFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(LightroomFeature)
PELORA_STATE_DEFINITION(LightroomFeature)

}  // namespace pelora
