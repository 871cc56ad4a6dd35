/*
 * Builds a sorted forest of folder nodes from flat lists of photo files and import folders. The
 * constructor first picks the top level: the domains that hold the counted folders, or a few
 * outermost folders when fewer than two domains occur or `compact` is off. FolderNodeBuilder then
 * links each counted folder to its domain root through its ancestors, and fills the nodes depth
 * first, so that counts and statuses add up from the leaves. Raw RootURL strings are the keys of
 * every map and set, and the builder borrows the constructor's lists, which must outlive it.
 */
#include "SidebarFeature/FolderTree.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "LocalizedText/LocalizedStandardOrder.h"
#include "VolumeClient/VolumeClient.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace {

// True for equal folders too: "/a/" is a prefix of "/a/" and "/a/b/", but not of "/ab/".
bool isPrefix(const RootURL& outer, const RootURL& inner) { return inner.rawValue().starts_with(outer.rawValue()); }

// The decoded name of the folder itself ("/" for the file-system root).
std::string lastComponent(const RootURL& folder) {
  std::string path = folder.path();
  if (path == "/") return path;
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Folders whose direct subfolders are volume mount folders: a folder there
// is named by itself alone, never with its container in front.
bool isVolumeContainer(const std::string& path, const std::string& userName) {
  return path == "/Volumes" || path == "/media" || path == "/media/" + userName || path == "/run/media/" + userName;
}

int kindRank(FolderTree::Kind kind) {
  switch (kind) {
    case FolderTree::Kind::home: return 0;
    case FolderTree::Kind::disk: return 1;
    case FolderTree::Kind::volume: return 2;
    case FolderTree::Kind::folder: return 3;
  }
  return 3;
}

// Keeps only the members that lie in no other member; sorted by string, a
// member's ancestors come before it with only their own descendants between.
std::vector<RootURL> outermost(std::vector<RootURL> roots) {
  // Sorting also brings equal roots together, which `unique` needs to drop them.
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  std::vector<RootURL> kept;
  // Comparing with the last kept root is enough in this order: of /a/, /a/b/, /a/c/ and /d/, the
  // second and third fall to /a/, and /d/ starts the next run.
  for (auto& root : roots)
    if (kept.empty() || !isPrefix(kept.back(), root)) kept.push_back(std::move(root));
  return kept;
}

// The name a top-level folder shows when all folders lie in one domain: its
// parent's name in front of its own, unless the parent is the home folder, a
// volume container or the file-system root.
std::string topLevelName(const RootURL& root, const FolderTree::Places& places) {
  auto parent = root.parent();
  // A parent that has no parent is the file-system root. /data/photos/trip shows as "photos/trip",
  // /data as "data", and a folder directly under /media by its own name. With no known home, the
  // comparison with `places.home` excludes nothing.
  if (parent && parent->parent() && parent != places.home && !isVolumeContainer(parent->path(), places.userName))
    return lastComponent(*parent) + "/" + lastComponent(root);
  return lastComponent(root);
}

// Picks a short top level in three steps: the outermost anchors and kept folders, then a shared
// parent in place of two or more siblings, then the outermost of the result.
std::vector<RootURL> topLevelRoots(const std::vector<FolderTree::File>& files,
                                   const std::unordered_set<std::string>& keepSet) {
  std::vector<RootURL> members;
  {
    // Many files share one anchor, so the set keeps the list to be sorted down to distinct
    // folders.
    std::unordered_set<std::string> seen;
    for (const auto& file : files)
      if (seen.insert(file.anchor.rawValue()).second) members.push_back(file.anchor);
    // The strings were taken from RootURL values, which is why the parsed result is used without a
    // test.
    for (const auto& raw : keepSet)
      if (seen.insert(raw).second) members.push_back(*RootURL::fromRawValue(raw));
  }
  members = outermost(std::move(members));

  std::vector<RootURL> taken;
  std::vector<std::pair<RootURL, std::vector<RootURL>>> byParent;
  std::unordered_map<std::string, std::size_t> parentIndex;
  for (auto& member : members) {
    auto parent = member.parent();
    // The file-system root has no parent to be grouped under, so it is taken as it is.
    if (!parent) {
      taken.push_back(std::move(member));
      continue;
    }
    // The index stored is the place the new group is about to get in `byParent`, so map and vector
    // must grow together. An index stays valid when the vector reallocates.
    auto [it, inserted] = parentIndex.try_emplace(parent->rawValue(), byParent.size());
    if (inserted) byParent.emplace_back(std::move(*parent), std::vector<RootURL>{});
    byParent[it->second].second.push_back(std::move(member));
  }
  for (auto& [parent, group] : byParent) {
    // For /p/a, /p/b and /q/c this takes /p, which stands for both its subfolders, and /q/c
    // itself.
    if (group.size() >= 2)
      taken.push_back(std::move(parent));
    else
      taken.push_back(std::move(group.front()));
  }
  // A parent taken for its group can enclose another taken folder: /p/a, /p/b and /p/x/y give /p
  // and /p/x/y, of which only /p may stay.
  return outermost(std::move(taken));
}

// One build of nodes from a list of domains.
class FolderNodeBuilder {
 public:
  FolderNodeBuilder(const std::vector<FolderTree::File>& files, const std::vector<FolderTree::Folder>& folders,
                    const std::unordered_set<std::string>& keepSet, bool collapse)
      : keepSet_(keepSet), collapse_(collapse), order_(LocalizedStandardOrder::current()) {
    // Of two import folders with the same root, the first one counts.
    for (const auto& folder : folders) folderIndex_.try_emplace(folder.rootUrl.rawValue(), &folder);
    // An entry with zero files is what gives a watched or included folder its node when it holds
    // no photos.
    for (const auto& raw : keepSet) counts_.try_emplace(raw).first->second.folder = *RootURL::fromRawValue(raw);
    for (const auto& file : files) {
      auto& entry = counts_[file.folder.rawValue()];
      // `count` grows with every file, so this holds only for the first file of a folder.
      if (entry.count == 0 && entry.offline == 0 && entry.missing == 0) entry.folder = file.folder;
      ++entry.count;
      if (file.unavailability == FolderTree::Unavailability::volumeOffline) ++entry.offline;
      if (file.unavailability == FolderTree::Unavailability::fileMissing) ++entry.missing;
    }
  }

  // Enters the parent-to-child links of all domains first, then fills the nodes from them.
  // `children_` is not cleared in between, so a builder serves one build.
  std::vector<FolderTree::Node> build(const std::vector<FolderTree::Domain>& domains) {
    for (const auto& [raw, entry] : counts_) {
      // The longest matching root wins: a folder in the home folder belongs to Home, although "/"
      // is a prefix of it as well.
      const FolderTree::Domain* domain = nullptr;
      for (const auto& candidate : domains)
        if (isPrefix(candidate.root, entry.folder) &&
            (!domain || candidate.root.rawValue().size() > domain->root.rawValue().size()))
          domain = &candidate;
      // A folder outside all domains gets no node, and its files enter no total.
      if (!domain) continue;
      RootURL child = entry.folder;
      // The climb stops at the domain's root. A home folder is therefore not linked below "/", and
      // its files are not counted again under Computer.
      while (child != domain->root) {
        auto parent = child.parent();
        if (!parent) break;
        auto& siblings = children_[parent->rawValue()];
        bool known = !siblings.insert(child.rawValue()).second;
        if (known) break;  // its ancestors are entered already
        child = std::move(*parent);
      }
    }

    std::vector<FolderTree::Node> nodes;
    nodes.reserve(domains.size());
    for (const auto& domain : domains) {
      FolderTree::Node node;
      node.id = domain.root;
      node.kind = domain.kind;
      node.name = domain.name;
      // Domain nodes are filled directly, not through `folderNode`, so they never collapse and
      // keep the domain's name.
      fill(node);
      nodes.push_back(std::move(node));
    }
    std::stable_sort(nodes.begin(), nodes.end(), [this](const FolderTree::Node& a, const FolderTree::Node& b) {
      int ra = kindRank(a.kind), rb = kindRank(b.kind);
      if (ra != rb) return ra < rb;
      return order_.compare(a.name, b.name) < 0;
    });
    return nodes;
  }

 private:
  // The files directly in one folder; `offline` and `missing` are parts of `count`, not additions
  // to it.
  struct Counts {
    RootURL folder;
    std::int64_t count = 0;
    std::int64_t offline = 0;
    std::int64_t missing = 0;
  };

  // Children, counts, watch and status of a node whose id, kind and name are set.
  void fill(FolderTree::Node& node) {
    const std::string& raw = node.id.rawValue();
    if (auto it = children_.find(raw); it != children_.end()) {
      node.children.reserve(it->second.size());
      // The recursion finishes each child, with its totals, status and any collapsed name, before
      // the parent sorts and sums them.
      for (const auto& childRaw : it->second) node.children.push_back(folderNode(*RootURL::fromRawValue(childRaw)));
      std::sort(node.children.begin(), node.children.end(),
                [this](const FolderTree::Node& a, const FolderTree::Node& b) {
                  return order_.compare(a.name, b.name) < 0;
                });
    }
    const Counts* counts = nullptr;
    if (auto it = counts_.find(raw); it != counts_.end()) counts = &it->second;
    node.count = counts ? counts->count : 0;
    node.subfolderCount = 0;
    std::int64_t offlineTotal = counts ? counts->offline : 0;
    std::int64_t missingTotal = counts ? counts->missing : 0;
    for (const auto& child : node.children) {
      node.subfolderCount += child.totalCount();
      // An offline child counts with all its files, any other status with its missing files only.
      // A child with some files offline has no offline status, which also keeps its parent from
      // seeming wholly offline.
      if (!child.status) continue;
      if (child.status->isVolumeOffline())
        offlineTotal += child.totalCount();
      else
        missingTotal += child.status->missingCount;
    }
    const FolderTree::Folder* folder = nullptr;
    if (auto it = folderIndex_.find(raw); it != folderIndex_.end()) folder = it->second;
    node.watch = folder ? folder->watch : std::nullopt;
    // The import folder's own flag comes first and applies even with no files. The test for at
    // least one file keeps an empty folder, where 0 equals 0, from showing as offline.
    if (folder && folder->isVolumeOffline)
      node.status = FolderTree::Status::volumeOffline();
    else if (node.totalCount() >= 1 && node.totalCount() == offlineTotal)
      node.status = FolderTree::Status::volumeOffline();
    else if (missingTotal >= 1)
      node.status = FolderTree::Status::filesMissing(missingTotal);
    else
      node.status.reset();
  }

  FolderTree::Node folderNode(RootURL folder) {
    FolderTree::Node node;
    node.name = lastComponent(folder);
    node.id = std::move(folder);
    fill(node);
    // Chains close from the bottom: with photos only in a/b/c, b returns c named "b/c", and a
    // returns it as "a/b/c" with the id of c. The dropped node had no files of its own, so the
    // total is unchanged; folders in the keep set stay.
    if (collapse_ && node.count == 0 && node.children.size() == 1 && !keepSet_.count(node.id.rawValue())) {
      FolderTree::Node child = std::move(node.children.front());
      child.name = node.name + "/" + child.name;
      return child;
    }
    return node;
  }

  const std::unordered_set<std::string>& keepSet_;
  bool collapse_;
  LocalizedStandardOrder order_;
  // Points into the caller's folder list.
  std::unordered_map<std::string, const FolderTree::Folder*> folderIndex_;
  std::unordered_map<std::string, Counts> counts_;
  std::unordered_map<std::string, std::unordered_set<std::string>> children_;
};

}  // namespace

FolderTree::Places FolderTree::Places::current() {
  Places places;
  std::string home = xdg::homeDirectory();
  // The fallback "/" names no home folder: it would hold every folder.
  if (!home.empty() && home != "/") places.home = RootURL::fromFileSystemPath(home);
  places.userName = VolumeClient::currentUserName();
  return places;
}

// Home is tested first, so a volume mounted inside the home folder still counts as Home.
FolderTree::Domain FolderTree::Domain::of(const RootURL& folder, const Places& places) {
  if (places.home && isPrefix(*places.home, folder)) return {*places.home, "Home", Kind::home};
  URL url = folder.url();
  if (auto path = VolumeClient::volumePath(url, places.userName))
    return {RootURL::fromFileSystemPath(*path), *VolumeClient::volumeName(url, places.userName), Kind::volume};
  return {RootURL(), "Computer", Kind::disk};
}

FolderTree::FolderTree(const std::vector<File>& files, const std::vector<Folder>& folders,
                       const std::optional<RootURL>& including, bool compact)
    : FolderTree(files, folders, including, compact, Places::current()) {}

FolderTree::FolderTree(const std::vector<File>& files, const std::vector<Folder>& folders,
                       const std::optional<RootURL>& including, bool compact, const Places& places) {
  std::unordered_set<std::string> keepSet;
  for (const auto& folder : folders)
    if (folder.watch) keepSet.insert(folder.rootUrl.rawValue());
  if (including) keepSet.insert(including->rawValue());

  auto singleDomainRoots = [&](Kind kind) {
    std::vector<Domain> domains;
    for (auto& root : topLevelRoots(files, keepSet)) {
      // The name must be made before `root` is moved into the domain.
      std::string name = topLevelName(root, places);
      domains.push_back({std::move(root), std::move(name), kind});
    }
    return domains;
  };

  if (!compact) {
    nodes = FolderNodeBuilder(files, folders, keepSet, false).build(singleDomainRoots(Kind::folder));
    return;
  }

  // Classify each distinct counted folder once.
  std::vector<Domain> domains;
  {
    std::unordered_set<std::string> counted;
    auto classify = [&](const RootURL& folder) {
      if (!counted.insert(folder.rawValue()).second) return;
      Domain domain = Domain::of(folder, places);
      if (std::find(domains.begin(), domains.end(), domain) == domains.end()) domains.push_back(std::move(domain));
    };
    for (const auto& file : files) classify(file.folder);
    for (const auto& raw : keepSet) classify(*RootURL::fromRawValue(raw));
  }
  std::sort(domains.begin(), domains.end(), [](const Domain& a, const Domain& b) { return a.name < b.name; });
  // One domain would only put a single node above everything, so its outermost folders become the
  // top level. They keep the volume kind on a volume; in Home or Computer they are plain folders.
  if (domains.size() < 2) {
    Kind kind = !domains.empty() && domains.front().kind == Kind::volume ? Kind::volume : Kind::folder;
    domains = singleDomainRoots(kind);
  }
  nodes = FolderNodeBuilder(files, folders, keepSet, true).build(domains);
}

namespace {
const FolderTree::Node* findFolderNode(const std::vector<FolderTree::Node>& nodes, const RootURL& id) {
  for (const auto& node : nodes) {
    if (node.id == id) return &node;
    if (const auto* found = findFolderNode(node.children, id)) return found;
  }
  return nullptr;
}
}  // namespace

// The pointer leads into `nodes` and is valid only while this tree lives unchanged.
const FolderTree::Node* FolderTree::node(const RootURL& id) const { return findFolderNode(nodes, id); }

std::int64_t FolderTree::totalCount() const {
  std::int64_t total = 0;
  for (const auto& node : nodes) total += node.totalCount();
  return total;
}

}  // namespace pelora
