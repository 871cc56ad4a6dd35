#include "SidebarFeature/FolderFiles.h"

#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "Database/Connection.h"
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
  using RowTuple = std::tuple<std::int64_t, std::optional<RootURL>, std::optional<RelativeURL>>;
  std::vector<Row> rows;
  connection.forEachRow(
      filesSQL,
      [&](RowReader& reader) {
        auto [itemId, rootUrl, relativeUrl] = reader.decodeRow<RowTuple>();
        rows.push_back({itemId, std::move(rootUrl), std::move(relativeUrl)});
      },
      projectId, XMPRating::rejected);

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

  // Anchors per import-folder root and folders per joined folder text, each
  // worked out once per run.
  std::unordered_map<std::string, RootURL> anchors;
  std::unordered_map<std::string, std::optional<RootURL>> folderCache;
  std::vector<FolderTree::File> files;
  files.reserve(rows.size());
  for (const auto& row : rows) {
    if (!row.rootUrl || !row.relativeUrl) continue;
    std::string key = row.rootUrl->rawValue();
    key.append(row.relativeUrl->rawValue());
    auto slash = key.size() > 1 ? key.rfind('/', key.size() - 2) : std::string::npos;
    if (slash != std::string::npos) key.resize(slash + 1);
    auto cached = folderCache.find(key);
    if (cached == folderCache.end())
      cached = folderCache.emplace(std::move(key), folderOf(*row.rootUrl, *row.relativeUrl)).first;
    if (!cached->second) continue;

    auto anchor = anchors.find(row.rootUrl->rawValue());
    if (anchor == anchors.end())
      anchor = anchors.emplace(row.rootUrl->rawValue(), anchorOf(*row.rootUrl, folders)).first;

    std::optional<FolderTree::Unavailability> unavailability;
    if (auto it = unavailable.find(row.itemId); it != unavailable.end()) unavailability = it->second;
    files.push_back({*cached->second, anchor->second, unavailability});
  }
  return FolderFiles(std::move(files), std::move(folders));
}

}  // namespace pelora
