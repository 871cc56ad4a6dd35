#include "TransferCore/SourceScan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "FileEnumeration/FileEnumeration.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

std::string scannedPathKey(const SourceFile& file) {
  if (file.root.cameraSource()) return file.path.path();
  return file.url().fileSystemPath();
}

std::string slotKey(const SourceFile& file) {
  const CameraSource* camera = file.root.cameraSource();
  return camera && camera->slotName ? *camera->slotName : std::string();
}

}  // namespace

std::string SourceRoot::relativePath(const SourceFile& file) const {
  if (const RootURL* folder = folderRoot()) return mirroredRelativePath(file.url(), *folder);
  return file.path.path();
}

std::string mirroredRelativePath(const URL& file, const RootURL& root) {
  std::string filePath = file.resolvingSymlinksInPath().fileSystemPath();
  std::string rootPath = root.url().resolvingSymlinksInPath().fileSystemPath();
  if (rootPath.empty() || rootPath.back() != '/') rootPath += '/';
  if (filePath.size() > rootPath.size() && filePath.compare(0, rootPath.size(), rootPath) == 0)
    return filePath.substr(rootPath.size());
  return file.lastPathComponent();
}

namespace {

// Sorts stably by path key, then slot key.
template <class T>
void sortInEntryOrder(std::vector<T>& values) {
  struct Keyed {
    std::string path;
    std::string slot;
    T value;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(values.size());
  for (auto& value : values) {
    std::string path = scannedPathKey(value.file);
    std::string slot = slotKey(value.file);
    keyed.push_back({std::move(path), std::move(slot), std::move(value)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (!canonicallyEqual(a.path, b.path)) return canonicallyLess(a.path, b.path);
    return canonicallyLess(a.slot, b.slot);
  });
  values.clear();
  for (auto& k : keyed) values.push_back(std::move(k.value));
}

}  // namespace

SourceScan::SourceScan(SourceRoot root, std::vector<Entry> entries, std::vector<UnreadableFile> unreadable)
    : root(std::move(root)), entries(std::move(entries)), unreadable(std::move(unreadable)) {
  sortInEntryOrder(this->entries);
  sortInEntryOrder(this->unreadable);
}

SourceScan SourceScan::folder(const RootURL& root) {
  const std::vector<URLResourceKey> keys{URLResourceKey::isRegularFile, URLResourceKey::fileSize,
                                         URLResourceKey::contentModificationDate, URLResourceKey::contentType};
  SourceRoot scanRoot = SourceRoot::folder(root);
  std::vector<UnreadableFile> unreadable;
  // Folders that cannot be listed (the root among them) contribute nothing;
  // an item that cannot be examined is listed as unreadable.
  auto enumerator = DirectoryEnumerator::make(
      root.url(), keys, DirectoryEnumerationOptions::skipsHiddenFiles, [&](const URL& url, const FileError& error) {
        if (url.hasDirectoryPath()) return true;
        auto path = RelativeURL::fromPath(mirroredRelativePath(url, root));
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
    if (values.isRegularFile != true || !values.fileSize) continue;
    auto path = RelativeURL::fromPath(mirroredRelativePath(item->url, root));
    if (!path || path->isRoot()) continue;
    entries.push_back(
        {SourceFile{scanRoot, *path, *values.fileSize, values.contentModificationDate}, values.contentType});
  }
  return SourceScan(scanRoot, std::move(entries), std::move(unreadable));
}

}  // namespace pelora
