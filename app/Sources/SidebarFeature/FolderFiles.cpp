#include "SidebarFeature/FolderFiles.h"

#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "Database/Row.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "RootedPaths/RootedPathsDatabase.h"

namespace pelora {

FolderFiles::FolderFiles(std::vector<FolderTree::File> files, std::vector<FolderTree::Folder> folders)
    : files(std::move(files)), folders(std::move(folders)), tree_(this->files, this->folders) {}

FolderTree FolderFiles::tree(const std::optional<RootURL>& including) const {
  if (!including || tree_.node(*including)) return tree_;
  return FolderTree(files, folders, including, true);
}

namespace {

// Every project item's shown file: the import item of its primary image.
constexpr std::string_view filesSQL =
    "SELECT importItems.id AS itemId, importFolders.rootUrl AS rootUrl, importItems.relativeUrl AS relativeUrl "
    "FROM projectItems "
    "JOIN projectImages ON projectItems.primaryImageId = projectImages.id "
    "JOIN importItems ON projectImages.importItemId = importItems.id "
    "LEFT JOIN importFolders ON importItems.importFolderId = importFolders.id "
    "WHERE projectItems.projectId = ? AND projectItems.rating <> ?";

constexpr std::string_view foldersSQL =
    "SELECT importFolders.rootUrl, importFolders.watch, offlineImportFolders.importFolderId "
    "FROM importFolders "
    "LEFT JOIN offlineImportFolders ON importFolders.id = offlineImportFolders.importFolderId "
    "WHERE importFolders.projectId = ?";

constexpr std::string_view unavailableSQL =
    "SELECT importItemId, isVolumeOffline, volumeName FROM unavailableImportItems";

// The outermost import folder that contains `root`, or `root` itself.
RootURL anchorOf(const RootURL& root, const std::vector<FolderTree::Folder>& folders) {
  const RootURL* anchor = nullptr;
  for (const auto& folder : folders) {
    const std::string& raw = folder.rootUrl.rawValue();
    if (!root.rawValue().starts_with(raw)) continue;
    if (!anchor || (anchor->rawValue().starts_with(raw) && *anchor != folder.rootUrl)) anchor = &folder.rootUrl;
  }
  return anchor ? *anchor : root;
}

// The folder holding the file `relative` names below `root`. Relative texts
// are normalised (no empty, "." or ".." segments), so the folder is the joined
// text up to its last "/"; the result is read back as a root all the same.
std::optional<RootURL> folderOf(const RootURL& root, const RelativeURL& relative) {
  std::string_view rel = relative.rawValue();
  if (rel.empty()) return root.parent();
  if (rel.back() == '/') rel.remove_suffix(1);
  auto slash = rel.rfind('/');
  std::string raw = root.rawValue();
  if (slash != std::string_view::npos) raw.append(rel.substr(0, slash + 1));
  return RootURL::fromRawValue(raw);
}

}  // namespace

FolderTreeRequest::Value FolderTreeRequest::fetch(Connection& connection) const {
  // The folders and the unavailable items first, so that each file row is
  // turned into a file as it is stepped.
  std::vector<FolderTree::Folder> folders;
  for (auto& [rootUrl, watch, offlineId] :
       connection.fetchAll<std::tuple<RootURL, std::optional<FolderWatch>, std::optional<std::int64_t>>>(foldersSQL,
                                                                                                           projectId))
    folders.push_back({std::move(rootUrl), watch, offlineId.has_value()});

  std::unordered_map<std::int64_t, FolderTree::Unavailability> unavailable;
  for (const auto& [itemId, isVolumeOffline, volumeName] :
       connection.fetchAll<std::tuple<std::int64_t, bool, std::optional<std::string>>>(unavailableSQL))
    unavailable.emplace(itemId, isVolumeOffline ? FolderTree::Unavailability::volumeOffline
                                                : FolderTree::Unavailability::fileMissing);

  // A project has few import-folder roots and far fewer folders than files:
  // each root text is decoded and anchored once, each folder made once.
  struct Root {
    RootURL url;
    RootURL anchor;
  };
  std::unordered_map<std::string, Root> roots;
  std::unordered_map<std::string, std::optional<RootURL>> folderCache;
  std::string key;
  std::vector<FolderTree::File> files;

  auto statement = connection.cachedStatement(filesSQL);
  statement->bindAll(projectId, XMPRating::rejected);
  RowReader reader(*statement);
  while (statement->step()) {
    reader.rewind();
    Row row;
    row.itemId = std::get<0>(reader.read<std::int64_t>());
    const Root* root = nullptr;
    if (statement->columnStorageClass(1) != StorageClass::null) {
      std::string_view text = statement->columnText(1);
      auto found = roots.find(std::string(text));
      if (found == roots.end()) {
        auto url = RootURL::fromRawValue(text);
        if (!url) throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted, "Invalid RootURL raw value");
        found = roots.emplace(std::string(text), Root{*url, anchorOf(*url, folders)}).first;
      }
      root = &found->second;
    }
    if (statement->columnStorageClass(2) != StorageClass::null) {
      row.relativeUrl = RelativeURL::fromRawValue(statement->columnText(2));
      if (!row.relativeUrl)
        throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted, "Invalid RelativeURL raw value");
    }
    if (!root || !row.relativeUrl) continue;

    // The joined text up to its last "/" names the folder.
    const std::string& relative = row.relativeUrl->rawValue();
    key.assign(root->url.rawValue()).append(relative);
    auto slash = key.size() > 1 ? key.rfind('/', key.size() - 2) : std::string::npos;
    if (slash != std::string::npos) key.resize(slash + 1);
    auto folder = folderCache.find(key);
    if (folder == folderCache.end()) folder = folderCache.emplace(key, folderOf(root->url, *row.relativeUrl)).first;
    if (!folder->second) continue;

    std::optional<FolderTree::Unavailability> unavailability;
    if (auto it = unavailable.find(row.itemId); it != unavailable.end()) unavailability = it->second;
    files.push_back({*folder->second, root->anchor, unavailability});
  }
  return FolderFiles(std::move(files), std::move(folders));
}

}  // namespace pelora
