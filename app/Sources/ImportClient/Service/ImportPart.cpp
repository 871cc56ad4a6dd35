/*
 * Turns an import request into the ordered parts its batch is run in. Requests with URLs are first
 * grouped by root, and the groups then become parts in one of two ways: picks by the user may scan
 * a folder whole and absorb groups inside it, while catalog and transfer files stay exactly the
 * listed files. The other supported requests give a single part directly, without grouping.
 */
#include "ImportClient/Service/ImportPart.h"

#include <sys/stat.h>

#include <map>
#include <type_traits>

#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

// Whether the URL names a directory: the file system's answer, or, when it
// has none, the URL's own trailing "/".
bool isDirectoryURL(const URL& url) {
  struct stat info;
  // stat follows symbolic links, so a link to a folder counts as a folder.
  if (url.isFileURL() && ::stat(url.path().c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  return url.hasDirectoryPath();
}

std::set<ContentType> images() { return {ContentType(UTType::image())}; }

// The request's types that the type table knows. A set left empty accepts
// every file that has a type, as an empty request set does.
std::set<ContentType> knownTypes(const std::set<ContentType>& types) {
  std::set<ContentType> known;
  for (const auto& type : types)
    if (UTType(type.identifier).isDeclared()) known.insert(type);
  return known;
}

// The group's kind is not read here: even a folder group becomes a scan of just its listed URLs,
// and no group is dropped for lying inside another.
std::vector<ImportPart> pickedPerRoot(const std::vector<URL>& urls) {
  std::vector<ImportPart> parts;
  for (auto& group : ImportPart::rootGroups(urls))
    parts.push_back(ImportPart{ImportPart::Files{group.root, FileScan::picked(std::move(group.urls)), images()}});
  return parts;
}

}  // namespace

UnsupportedImportRequestError::UnsupportedImportRequestError(std::int64_t importBatchId)
    : std::runtime_error("UnsupportedImportRequestError(importBatchId: " + std::to_string(importBatchId) + ")"),
      importBatchId(importBatchId) {}

std::string ImportPart::description() const {
  if (const auto* files = std::get_if<Files>(&value)) return "root " + files->root.path();
  return std::to_string(std::get<PhotosAssets>(value).identifiers.size()) + " Photos assets";
}

std::vector<ImportPart::RootGroup> ImportPart::rootGroups(const std::vector<URL>& urls) {
  std::vector<RootGroup> groups;
  std::map<std::string, std::size_t> indexOfRoot;
  for (const auto& url : urls) {
    const bool directory = isDirectoryURL(url);
    const URL rootURL = directory ? url : url.deletingLastPathComponent();
    auto root = RootURL::fromRawValue(rootURL.absoluteString());
    if (!root) continue;
    // The map holds positions in `groups`, not pointers, since push_back may move the elements. A
    // new root gets the current size, the position its group is about to take; a known root keeps
    // its first position, which preserves the order of appearance.
    auto [entry, inserted] = indexOfRoot.try_emplace(root->rawValue(), groups.size());
    if (inserted) groups.push_back(RootGroup{*root, directory ? ImportBatchKind::folder : ImportBatchKind::files, {}});
    auto& group = groups[entry->second];
    group.urls.push_back(url);
    // One directory pick is enough to turn the group: if a file came first and its folder later
    // under the same root, a `files` group becomes `folder`, and nothing turns it back.
    if (directory) group.kind = ImportBatchKind::folder;
  }
  return groups;
}

std::vector<ImportPart> ImportPart::pickedParts(const std::vector<URL>& urls, const std::set<ContentType>& contentTypes) {
  auto groups = rootGroups(urls);
  // Collected before any part is built, because a folder may be picked after the files inside it.
  std::vector<std::string> folderRoots;
  for (const auto& group : groups)
    if (group.kind == ImportBatchKind::folder) folderRoots.push_back(group.root.rawValue());
  std::vector<ImportPart> parts;
  for (auto& group : groups) {
    const std::string& text = group.root.rawValue();
    bool inside = false;
    // A root is inside when its text begins with a folder's root; the inequality keeps a folder
    // from dropping itself. Picking /T/, /T/a/x.jpg and /U/y.jpg gives a folder part for T and a
    // picked part for U.
    for (const auto& folder : folderRoots)
      if (text != folder && text.starts_with(folder)) inside = true;
    if (inside) continue;
    if (group.kind == ImportBatchKind::folder)
      parts.push_back(ImportPart{Files{group.root, FileScan::folder(), contentTypes}});
    else
      parts.push_back(ImportPart{Files{group.root, FileScan::picked(std::move(group.urls)), contentTypes}});
  }
  return parts;
}

std::vector<ImportPart> ImportPart::parts(const ImportRequest& request, std::int64_t importBatchId) {
  return std::visit(
      [&](const auto& payload) -> std::vector<ImportPart> {
        using P = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<P, FilesImportRequest>) {
          return pickedParts(payload.urls, knownTypes(payload.contentTypes));
        } else if constexpr (std::is_same_v<P, FilesDragAndDropImportRequest>) {
          return pickedParts(payload.urls, images());
        } else if constexpr (std::is_same_v<P, LightroomCatalogPhotosImportRequest>) {
          std::vector<URL> urls;
          for (const auto& file : payload.files) urls.push_back(file.url);
          return pickedPerRoot(urls);
        } else if constexpr (std::is_same_v<P, TransferImportRequest>) {
          return pickedPerRoot(payload.urls);
        } else if constexpr (std::is_same_v<P, ApplePhotosImportRequest>) {
          return {ImportPart{PhotosAssets{payload.assetLocalIdentifiers}}};
        } else if constexpr (std::is_same_v<P, WatchedFolderRequest>) {
          return {ImportPart{Files{payload.folder, FileScan::watchedFolder(), images()}}};
        } else if constexpr (std::is_same_v<P, TransferCopyRequest>) {
          return {ImportPart{Files{payload.destination, FileScan::transferRun(payload.runId), images()}}};
        } else {
          // A payload type without a branch above still compiles and ends here at run time, so a
          // new kind of request needs its own branch to be run.
          throw UnsupportedImportRequestError(importBatchId);
        }
      },
      request.payload);
}

}  // namespace pelora
