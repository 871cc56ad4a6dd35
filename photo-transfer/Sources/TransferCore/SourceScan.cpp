#include "TransferCore/SourceScan.h"

#include <algorithm>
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

SourceScan::SourceScan(SourceRoot root, std::vector<Entry> entries)
    : root(std::move(root)), entries(std::move(entries)) {
  struct Keyed {
    std::string path;
    std::string slot;
    Entry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(this->entries.size());
  for (auto& entry : this->entries) {
    std::string path = scannedPathKey(entry.file);
    std::string slot = slotKey(entry.file);
    keyed.push_back({std::move(path), std::move(slot), std::move(entry)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (!canonicallyEqual(a.path, b.path)) return canonicallyLess(a.path, b.path);
    return canonicallyLess(a.slot, b.slot);
  });
  this->entries.clear();
  for (auto& k : keyed) this->entries.push_back(std::move(k.entry));
}

SourceScan SourceScan::folder(const RootURL& root) {
  const std::vector<URLResourceKey> keys{URLResourceKey::isRegularFile, URLResourceKey::fileSize,
                                         URLResourceKey::contentModificationDate, URLResourceKey::contentType};
  std::optional<FileError> failure;
  // Folders that cannot be listed (the root among them) contribute nothing;
  // an item that cannot be examined fails the scan.
  auto enumerator = DirectoryEnumerator::make(root.url(), keys, DirectoryEnumerationOptions::skipsHiddenFiles,
                                              [&](const URL& url, const FileError& error) {
                                                if (url.hasDirectoryPath()) return true;
                                                failure = error;
                                                return false;
                                              });
  std::vector<Entry> entries;
  SourceRoot scanRoot = SourceRoot::folder(root);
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
  if (failure) throw *failure;
  return SourceScan(scanRoot, std::move(entries));
}

}  // namespace pelora
