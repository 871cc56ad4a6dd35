/*
 * Loads one project's photo-library tree from the database, trims it for display and handles the
 * section's actions. The fetch reads the collections as flat rows, indexes them by parent and lets
 * a recursive builder nest them. The state observes that request, so the tree is absent until the
 * first result. Pruning works on a copy and leaves the observed tree with its empty collections.
 */
#include "SidebarFeature/PhotosLibraryFeature.h"

#include <tuple>
#include <unordered_map>
#include <utility>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "ProjectModel/StoredValues.h"

namespace pelora {

namespace {

// One collection as stored, before nesting; a row without a parent belongs to the top level.
struct PhotosCollectionRow {
  std::string localIdentifier;
  std::optional<std::string> parent;
  std::string title;
  PhotosCollectionTree::Kind kind = PhotosCollectionTree::Kind::album;
};

// Turns row indices into nested nodes, starting from the top level. It only refers to the fetch's
// local containers, so it must not outlive them. A row whose parent identifier matches no row is
// never reached and is left out.
struct PhotosCollectionNodeBuilder {
  const std::vector<PhotosCollectionRow>& rows;
  const std::unordered_map<std::string, std::vector<std::size_t>>& childrenByParent;
  const std::unordered_map<std::string, std::int64_t>& counts;

  // Siblings keep the library's order: the rows arrive by position.
  std::vector<PhotosCollectionTree::Node> nodes(const std::vector<std::size_t>& siblings) const {
    std::vector<PhotosCollectionTree::Node> made;
    made.reserve(siblings.size());
    for (std::size_t index : siblings) {
      const PhotosCollectionRow& row = rows[index];
      PhotosCollectionTree::Node node{{row.localIdentifier}, row.title, row.kind, 0, {}};
      // The grouped query yields no entry for a collection without counted photos, so such a node
      // keeps 0. The number is the collection's own; children are not added to it.
      if (auto count = counts.find(row.localIdentifier); count != counts.end()) node.count = count->second;
      // With rows F, A (parent F) and B (parent F), the top level is {0} and F's entry is {1, 2},
      // so F becomes one node with the children A and B.
      if (auto children = childrenByParent.find(row.localIdentifier); children != childrenByParent.end())
        node.children = nodes(children->second);
      made.push_back(std::move(node));
    }
    return made;
  }
};

// Prunes the list in place, from the leaves up, and tells whether a node is left. `selected` is
// null when the selection is not a collection; then only counts and kept children hold a node.
bool keepPhotosCollectionNodes(std::vector<PhotosCollectionTree::Node>& nodes,
                               const SidebarItemID::PhotosCollection* selected) {
  std::erase_if(nodes, [&](PhotosCollectionTree::Node& node) {
    // Runs before the test rather than inside it: behind `node.count > 0 ||` it would be
    // short-circuited, and a folder with photos of its own would keep its empty children.
    const bool keepsChild = keepPhotosCollectionNodes(node.children, selected);
    return !(node.count > 0 || keepsChild || (selected && selected->localIdentifier == node.id));
  });
  return !nodes.empty();
}

// Searches depth first. The pointer leads into the given vectors, so it is valid only as long as
// the tree is neither changed nor destroyed.
const PhotosCollectionTree::Node* findPhotosCollectionNode(const std::vector<PhotosCollectionTree::Node>& nodes,
                                                           const PhotosCollectionLocalIdentifier& id) {
  for (const PhotosCollectionTree::Node& node : nodes) {
    if (node.id.rawValue == id.rawValue) return &node;
    if (const PhotosCollectionTree::Node* found = findPhotosCollectionNode(node.children, id)) return found;
  }
  return nullptr;
}

}  // namespace

PhotosCollectionTreeRequest::Value PhotosCollectionTreeRequest::fetch(Connection& connection) const {
  const bool hasLibraryItems = connection
                                   .fetchOne<std::int64_t>(
                                       R"(SELECT i.id
                                          FROM importItems i
                                          JOIN imports b ON i.importBatchId = b.id
                                          WHERE b.projectId = ? AND i.assetLocalIdentifier IS NOT NULL
                                          LIMIT 1)",
                                       projectId)
                                   .has_value();
  // An absent tree differs from one that counts 0: a project whose library photos are all rejected
  // passes this test and gets a tree.
  if (!hasLibraryItems) return std::nullopt;

  PhotosCollectionTree tree;
  // Counted apart from the albums, because a photo in two albums adds 1 to each of them but only 1
  // here, and a photo in no album still counts. The first `value_or` covers a missing row, the
  // second a NULL.
  tree.count = connection
                   .fetchOne<std::optional<std::int64_t>>(
                       R"(SELECT count(*) FROM projectItems
                          WHERE projectId = ? AND rating <> -1 AND primaryImageId IN (
                            SELECT id FROM projectImages WHERE importItemId IN (
                              SELECT id FROM importItems WHERE assetLocalIdentifier IS NOT NULL)))",
                       projectId)
                   .value_or(std::nullopt)
                   .value_or(0);

  std::unordered_map<std::string, std::int64_t> counts;
  connection.forEachRow(
      R"(SELECT a.collectionLocalIdentifier, count(p.id)
         FROM projectImages m
         JOIN projectItems p ON p.primaryImageId = m.id
         JOIN importItems i ON m.importItemId = i.id
         JOIN photosCollectionAssets a ON i.assetLocalIdentifier = a.assetLocalIdentifier
         WHERE p.projectId = ? AND p.rating <> -1
         GROUP BY a.collectionLocalIdentifier)",
      [&](RowReader& row) {
        auto [identifier, count] = row.decodeRow<std::tuple<std::string, std::int64_t>>();
        counts.emplace(std::move(identifier), count);
      },
      projectId);

  std::vector<PhotosCollectionRow> rows;
  connection.forEachRow(
      R"(SELECT localIdentifier, parentLocalIdentifier, title, kind FROM photosCollections ORDER BY position)",
      [&](RowReader& row) {
        auto [identifier, parent, title, kind] = row.decodeRow<
            std::tuple<std::string, std::optional<std::string>, std::string, PhotosCollectionTree::Kind>>();
        rows.push_back({std::move(identifier), std::move(parent), std::move(title), kind});
      });

  // Holds indices into `rows`, which is complete by now. Going through the rows in position order
  // keeps each list of siblings in that order too.
  std::unordered_map<std::string, std::vector<std::size_t>> childrenByParent;
  std::vector<std::size_t> topLevel;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].parent) childrenByParent[*rows[i].parent].push_back(i);
    else topLevel.push_back(i);
  }
  tree.nodes = PhotosCollectionNodeBuilder{rows, childrenByParent, counts}.nodes(topLevel);
  return tree;
}

const PhotosCollectionTree::Node* PhotosCollectionTree::node(const PhotosCollectionLocalIdentifier& id) const {
  return findPhotosCollectionNode(nodes, id);
}

// Pruning comes first, as its result decides whether the tree remains. With 3 photos and none in
// an album, the result is a tree with count 3 and no nodes, so the library row stands alone.
std::optional<PhotosCollectionTree> PhotosCollectionTree::pruned(const SidebarItemID& selected) const {
  PhotosCollectionTree kept = *this;
  const bool keepsNode = keepPhotosCollectionNodes(kept.nodes, selected.as<SidebarItemID::PhotosCollection>());
  if (kept.count <= 0 && !keepsNode && !selected.is<SidebarItemID::PhotosLibrary>()) return std::nullopt;
  return kept;
}

// Looks up the default database during construction, so that dependency must be in place before a
// state is made with a project id.
PhotosLibraryFeature::State::State(std::int64_t projectId)
    : projectId(projectId),
      tree(std::nullopt, PhotosCollectionTreeRequest{projectId}, dependency<DefaultDatabaseKey>()) {}

// Leaves the state untouched. The effect captures the client and the collection by value, since it
// may run after `action` is gone.
Effect<PhotosLibraryFeature::Action> PhotosLibraryFeature::reduce(State&, const Action& action) const {
  const auto* show = std::get_if<showInPhotosButtonTapped>(&action);
  if (!show) return Effect<Action>::none();
  return Effect<Action>::run([client = dependency<PhotosLibraryClient>(), collection = show->collection](Send<Action>) {
    client.showCollectionInPhotosApp(collection);
  });
}

PhotosLibraryFeature::State::State() = default;
PhotosLibraryFeature::State::State(const State&) = default;
PhotosLibraryFeature::State::State(State&&) noexcept = default;
PhotosLibraryFeature::State& PhotosLibraryFeature::State::operator=(const State&) = default;
PhotosLibraryFeature::State& PhotosLibraryFeature::State::operator=(State&&) noexcept = default;
PhotosLibraryFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(PhotosLibraryFeature)
PELORA_STATE_DEFINITION(PhotosLibraryFeature)

}  // namespace pelora
