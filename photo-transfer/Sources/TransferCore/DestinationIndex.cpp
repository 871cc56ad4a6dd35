/*
 * Walks a destination tree once, groups the files it finds by byte count, and answers later
 * lookups from that map alone. Files that appear on disk after the walk stay unknown, and `remove`
 * is what keeps a matched file from being offered again. Path order is fixed during the scan, so
 * lookups only have to preserve it.
 */
#include "TransferCore/DestinationIndex.h"

#include <algorithm>
#include <string>

#include "FileEnumeration/FileEnumeration.h"
#include "TransferCore/VolumeCaseFolding.h"
#include "TransferWatching/StagingNames.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

DestinationIndex::DestinationIndex(RootURL root) : root(std::move(root)) {
  // The parameter hides the member and has already been moved from, so the member is read through
  // `this`.
  URL url = this->root.url();
  files = scan(url);
  foldsCase = volumeFoldsCase(url);
}

Task<DestinationIndex> DestinationIndex::build(RootURL root) {
  return Task<DestinationIndex>([root = std::move(root)] { return DestinationIndex(root); });
}

std::map<std::int64_t, std::vector<URL>> DestinationIndex::scan(const URL& folder) {
  std::map<std::int64_t, std::vector<URL>> found;
  // Folders that cannot be listed and items that cannot be examined are
  // passed over; the walk goes on.
  auto enumerator =
      DirectoryEnumerator::make(folder, {URLResourceKey::isRegularFile, URLResourceKey::fileSize},
                                DirectoryEnumerationOptions::skipsHiddenFiles, [](const URL&, const FileError&) {
                                  return true;
                                });
  if (!enumerator) return found;
  while (auto item = enumerator->nextObject()) {
    if (isStagingFile(item->url)) continue;
    const URLResourceValues& values = item->prefetched;
    // An unknown file type is an empty optional, which also differs from true, so such an item is
    // skipped.
    if (values.isRegularFile != true || !values.fileSize) continue;
    found[*values.fileSize].push_back(std::move(item->url));
  }
  for (auto& [size, urls] : found) {
    std::vector<std::pair<std::string, URL>> keyed;
    keyed.reserve(urls.size());
    // `std::move` is only a cast here: the URL is moved inside `emplace_back`, after its path has
    // been read for the key.
    for (auto& url : urls) keyed.emplace_back(nfcNormalized(url.fileSystemPath()), std::move(url));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    urls.clear();
    for (auto& [key, url] : keyed) urls.push_back(std::move(url));
  }
  return found;
}

std::vector<URL> DestinationIndex::candidates(const SourceFile& file) const {
  auto list = files.find(file.byteCount);
  if (list == files.end()) return {};
  auto key = [this](const std::string& name) { return foldsCase ? caseFolded(name) : nfcNormalized(name); };
  const std::string name = key(file.url().lastPathComponent());
  std::vector<URL> sorted = list->second;
  // Partitioning a copy leaves the index untouched, and its stability keeps path order within both
  // groups: for b.jpg, [a/x.jpg, b/b.jpg, c/b.jpg] becomes [b/b.jpg, c/b.jpg, a/x.jpg].
  std::stable_partition(sorted.begin(), sorted.end(),
                        [&](const URL& url) { return key(url.lastPathComponent()) == name; });
  return sorted;
}

void DestinationIndex::remove(const URL& url, std::int64_t byteCount) {
  auto list = files.find(byteCount);
  if (list == files.end()) return;
  std::erase(list->second, url);
  if (list->second.empty()) files.erase(list);
}

std::size_t DestinationIndex::count() const {
  std::size_t total = 0;
  for (const auto& [size, urls] : files) total += urls.size();
  return total;
}

}  // namespace pelora
