/*
 * Walks a folder root and turns what it finds into a list of files and a list of items that could
 * not be examined. The enumerator yields the items and reports errors through a handler; both
 * routes work out an item's path below the root with symbolic links resolved, through one cache
 * that lives as long as the scan. The constructor sorts both lists whoever built them, so a folder
 * scan can collect in whatever order the file system gives. The same path rule also serves single
 * files, without the cache.
 */
#include "TransferCore/SourceScan.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "FileEnumeration/FileEnumeration.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

std::string scannedPathKey(const SourceFile& file) {
  if (file.root.cameraSource()) return file.path.path();
  return file.url().fileSystemPath();
}

// A folder file and a camera file without a slot name both give "", which sorts ahead of every
// named slot.
std::string slotKey(const SourceFile& file) {
  const CameraSource* camera = file.root.cameraSource();
  return camera && camera->slotName ? *camera->slotName : std::string();
}

}  // namespace

std::string SourceRoot::relativePath(const SourceFile& file) const {
  if (const RootURL* folder = folderRoot()) return mirroredRelativePath(file.url(), *folder);
  return file.path.path();
}

namespace {

std::string resolvedFolderPath(const RootURL& root) {
  std::string rootPath = root.url().resolvingSymlinksInPath().fileSystemPath();
  if (rootPath.empty() || rootPath.back() != '/') rootPath += '/';
  return rootPath;
}

// `rootPath` must end with "/": then "/media/CARD/" does not match "/media/CARD2/a.jpg", and
// "/media/CARD/DCIM/a.jpg" gives "DCIM/a.jpg" without a leading slash. The size test keeps the
// remainder from being empty.
std::string relativeBelow(const std::string& filePath, const std::string& rootPath, const URL& file) {
  if (filePath.size() > rootPath.size() && filePath.compare(0, rootPath.size(), rootPath) == 0)
    return filePath.substr(rootPath.size());
  return file.lastPathComponent();
}

// `mirroredRelativePath` for the many files of one scan: the root is
// resolved once and each folder once, so a file costs one look at whether
// it is a link itself instead of a resolution of every component of its
// path and of the root's.
class MirroredPaths {
 public:
  explicit MirroredPaths(const RootURL& root) : rootPath_(resolvedFolderPath(root)) {}

  std::string relativePath(const URL& file) {
    namespace fs = std::filesystem;
    const fs::path path(file.fileSystemPath());
    std::error_code failure;
    // A link has to be resolved as a whole: joining its own name to its resolved folder would give
    // the path of the link, not of its target. Paths that cannot be split, and a failed look at
    // the status, go the same slow way.
    if (!file.isFileURL() || !path.has_parent_path() || !path.has_filename() || fs::is_symlink(path, failure) ||
        failure)
      return relativeBelow(file.resolvingSymlinksInPath().fileSystemPath(), rootPath_, file);
    const std::string folder = path.parent_path().string();
    // Keyed by the folder's path as spelled, before resolution, so a hit needs no file system
    // access for the folder.
    auto found = folders_.find(folder);
    if (found == folders_.end()) {
      fs::path resolved = fs::weakly_canonical(path.parent_path(), failure);
      if (failure) return relativeBelow(file.resolvingSymlinksInPath().fileSystemPath(), rootPath_, file);
      found = folders_.emplace(folder, resolved.string()).first;
    }
    return relativeBelow((fs::path(found->second) / path.filename()).string(), rootPath_, file);
  }

 private:
  std::string rootPath_;
  std::unordered_map<std::string, std::string> folders_;
};

}  // namespace

std::string mirroredRelativePath(const URL& file, const RootURL& root) {
  return relativeBelow(file.resolvingSymlinksInPath().fileSystemPath(), resolvedFolderPath(root), file);
}

namespace {

// Sorts stably by path key, then slot key.
template <class T>
void sortInEntryOrder(std::vector<T>& values) {
  // The keys are built once per value here, not again in every comparison of the sort.
  struct Keyed {
    std::string path;
    std::string slot;
    T value;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(values.size());
  for (auto& value : values) {
    // Both keys are taken before the value is moved from in the `push_back`.
    std::string path = scannedPathKey(value.file);
    std::string slot = slotKey(value.file);
    keyed.push_back({std::move(path), std::move(slot), std::move(value)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // The slot decides only between equal paths: DCIM/IMG_1.JPG in slots "A" and "B" stays
    // adjacent, "A" first.
    if (!canonicallyEqual(a.path, b.path)) return canonicallyLess(a.path, b.path);
    return canonicallyLess(a.slot, b.slot);
  });
  values.clear();
  for (auto& k : keyed) values.push_back(std::move(k.value));
}

}  // namespace

SourceScan::SourceScan(SourceRoot root, std::vector<Entry> entries, std::vector<UnreadableFile> unreadable)
    : root(std::move(root)), entries(std::move(entries)), unreadable(std::move(unreadable)) {
  // The parameters hide the members and are already moved from, so `this->` is needed to sort the
  // lists that were kept.
  sortInEntryOrder(this->entries);
  sortInEntryOrder(this->unreadable);
}

SourceScan SourceScan::folder(const RootURL& root) {
  const std::vector<URLResourceKey> keys{URLResourceKey::isRegularFile, URLResourceKey::fileSize,
                                         URLResourceKey::contentModificationDate, URLResourceKey::contentType};
  SourceRoot scanRoot = SourceRoot::folder(root);
  // The error handler refers to this cache and to `unreadable` while the enumeration runs, so both
  // are declared ahead of the enumerator and outlive it.
  MirroredPaths mirrored(root);
  std::vector<UnreadableFile> unreadable;
  // Folders that cannot be listed (the root among them) contribute nothing;
  // an item that cannot be examined is listed as unreadable.
  auto enumerator = DirectoryEnumerator::make(
      root.url(), keys, DirectoryEnumerationOptions::skipsHiddenFiles, [&](const URL& url, const FileError& error) {
        if (url.hasDirectoryPath()) return true;
        auto path = RelativeURL::fromPath(mirrored.relativePath(url));
        // Without a usable path below the root there is nothing to list the item under; returning
        // true carries on with the next one.
        if (!path || path->isRoot()) return true;
        const std::string reason = error.posixError != 0 ? std::strerror(error.posixError) : error.what();
        unreadable.push_back({SourceFile{scanRoot, *path, 0, std::nullopt},
                              UTType::fromFilenameExtension(url.pathExtension()), reason});
        return true;
      });
  std::vector<Entry> entries;
  while (enumerator) {
    auto item = enumerator->nextObject();
    if (!item) break;
    const URLResourceValues& values = item->prefetched;
    // Both values are optional: an item whose regular-file flag is unknown is passed over just
    // like a folder or a link.
    if (values.isRegularFile != true || !values.fileSize) continue;
    auto path = RelativeURL::fromPath(mirrored.relativePath(item->url));
    if (!path || path->isRoot()) continue;
    entries.push_back(
        {SourceFile{scanRoot, *path, *values.fileSize, values.contentModificationDate}, values.contentType});
  }
  return SourceScan(scanRoot, std::move(entries), std::move(unreadable));
}

}  // namespace pelora
