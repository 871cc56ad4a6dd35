/*
 * Lists the files below a folder with their sizes and dates, and deletes from the oldest until the
 * total fits a budget. Trimming and measuring both start from the same listing, so they agree on
 * which files count and how large each is. Folders are cleared only after the files, since
 * deleting files is what empties them. Apart from the logger, nothing is kept between calls, so
 * each call reads the disk afresh.
 */
#include "NativeDomainRenderingProxyClient/ProxyCacheCleanup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "FileEnumeration/FileEnumeration.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& cleanupLogger() {
  static const Logger log("ProxyCacheCleanup");
  return log;
}

// The error_code overload does not throw on a file-system error: a path that cannot be checked
// reads as missing.
bool urlExists(const URL& url) {
  std::error_code error;
  return std::filesystem::exists(url.fileSystemPath(), error);
}

// The distant past, as the platform names it: year 1 of the common era.
constexpr Date kDistantPast(-63114076800.0);

}  // namespace

std::vector<ProxyCacheCleanup::CachedFile> ProxyCacheCleanup::listFiles(const URL& directory) {
  std::vector<CachedFile> files;
  if (!urlExists(directory)) return files;
  const std::vector<URLResourceKey> keys = {URLResourceKey::totalFileAllocatedSize,
                                            URLResourceKey::contentModificationDate, URLResourceKey::isRegularFile};
  auto enumerator = DirectoryEnumerator::make(directory, keys, DirectoryEnumerationOptions::skipsHiddenFiles,
                                              [](const URL&, const FileError&) { return true; });
  if (!enumerator) return files;
  while (auto item = enumerator->nextObject()) {
    URLResourceValues values;
    try {
      values = item->resourceValues(keys);
    } catch (const FileError&) {
      continue;
    }
    // Folders drop out here, as does an entry whose kind is unknown.
    if (!values.isRegularFile.value_or(false)) continue;
    // A file without a date sorts as the oldest and goes first; one without a size adds nothing to
    // the total, so removing it brings the budget no nearer.
    files.push_back({item->url, values.totalFileAllocatedSize.value_or(0),
                     values.contentModificationDate.value_or(kDistantPast)});
  }
  return files;
}

ProxyCacheCleanupResult ProxyCacheCleanup::cleanup(const URL& directory, std::int64_t sizeBudget) {
  auto files = listFiles(directory);
  std::stable_sort(files.begin(), files.end(),
                   [](const CachedFile& a, const CachedFile& b) { return a.accessDate < b.accessDate; });
  std::int64_t total = 0;
  for (const auto& file : files) total += file.bytesOnDisk;
  ProxyCacheCleanupResult result;
  for (const auto& file : files) {
    // Tested before each removal, and a total equal to the budget is enough: sizes 4, 3, 5 from
    // the oldest with a budget of 8 start at 12, lose the 4 and stop at 8.
    if (total <= sizeBudget) break;
    // Gone already (another cleanup, another process) counts as removed; a
    // file that stays does not, so the walk goes on to the next one.
    if (std::remove(file.url.fileSystemPath().c_str()) != 0 && errno != ENOENT) continue;
    ++result.filesRemoved;
    result.bytesReclaimed += file.bytesOnDisk;
    // Files found already gone are subtracted too, because the sum above included them.
    total -= file.bytesOnDisk;
  }
  // Runs even when no file was removed, so folders emptied earlier go as well.
  removeEmptyDirectories(directory);
  if (result.filesRemoved > 0) {
    cleanupLogger().info("Proxy cache cleanup: removed %ld files, reclaimed %s", static_cast<long>(result.filesRemoved),
                  formatByteCount(result.bytesReclaimed, ByteCountStyle::file).c_str());
  }
  return result;
}

void ProxyCacheCleanup::removeEmptyDirectories(const URL& directory) {
  const std::vector<URLResourceKey> keys = {URLResourceKey::isDirectory};
  auto enumerator = DirectoryEnumerator::make(directory, keys, DirectoryEnumerationOptions::skipsHiddenFiles,
                                              [](const URL&, const FileError&) { return true; });
  if (!enumerator) return;
  std::vector<URL> folders;
  while (auto item = enumerator->nextObject()) {
    try {
      if (item->resourceValues(keys).isDirectory.value_or(false)) folders.push_back(item->url);
    } catch (const FileError&) {
    }
  }
  // With a listed before a/b, going backwards removes b first, so a is already empty when its turn
  // comes.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    std::error_code error;
    const auto path = folder->fileSystemPath();
    // Read anew for each folder, so subfolders removed earlier in this loop no longer count.
    std::filesystem::directory_iterator listing(path, error);
    if (error || listing != std::filesystem::directory_iterator()) continue;
    // Refuses a folder that has gained an entry since the check; the error is dropped and the
    // folder stays.
    std::filesystem::remove(path, error);
  }
}

ProxyCacheUsage ProxyCacheCleanup::usage(const URL& directory) {
  ProxyCacheUsage usage;
  for (const auto& file : listFiles(directory)) {
    usage.bytesUsed += file.bytesOnDisk;
    ++usage.fileCount;
  }
  // Looked up apart from the listing, so a missing folder can report a capacity beside zero files.
  usage.volumeCapacityBytes = volumeCapacity(directory);
  return usage;
}

std::optional<std::int64_t> ProxyCacheCleanup::volumeCapacity(const URL& url) {
  URL current = url.standardized();
  while (!urlExists(current)) {
    URL parent = current.deletingLastPathComponent();
    // The root is its own parent; without this stop the climb would never end.
    if (parent == current || parent.path() == current.path()) return std::nullopt;
    current = parent;
  }
  try {
    return resourceValues(current, {URLResourceKey::volumeTotalCapacity}).volumeTotalCapacity;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

}  // namespace pelora
