/*
 * Tells finished files from ones still being written by comparing lstat footprints between checks.
 * A file moves from `waiting` to `settled` once a check finds the footprint of the previous look,
 * and add() takes it back only if that footprint has changed since. Nothing here sleeps or locks,
 * so the caller's spacing of the settle() calls decides how long a file must hold still.
 */
#include "TransferWatching/SettlingFiles.h"

#include <sys/stat.h>

#include <algorithm>

#include "UnicodeText/UnicodeText.h"

namespace pelora {

std::optional<SettlingFiles::Footprint> SettlingFiles::Footprint::of(const URL& file) {
  struct stat status {};
  if (::lstat(file.fileSystemPath().c_str(), &status) != 0) return std::nullopt;
  return Footprint{static_cast<std::int64_t>(status.st_size),
                   Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                              static_cast<double>(status.st_mtim.tv_nsec) / 1e9)};
}

void SettlingFiles::add(const std::vector<FolderScanner::LandedFile>& files, bool isFromFolderScan,
                        bool skipsNextSettle) {
  for (const auto& file : files) {
    if (waiting.contains(file.url)) continue;
    auto footprint = Footprint::of(file.url);
    if (!footprint) continue;
    auto done = settled.find(file.url);
    if (done != settled.end()) {
      if (done->second == *footprint) continue;
      // The old record goes, so the changed file has to settle and be handed out again.
      settled.erase(done);
    }
    waiting.emplace(file.url, Waiting{file, isFromFolderScan, *footprint, skipsNextSettle});
  }
}

std::vector<FolderScanner::SettledFile> SettlingFiles::settle() {
  std::vector<FolderScanner::SettledFile> result;
  for (auto it = waiting.begin(); it != waiting.end();) {
    Waiting& entry = it->second;
    auto now = Footprint::of(it->first);
    if (!now) {
      it = waiting.erase(it);
      continue;
    }
    if (*now != entry.footprint) {
      entry.footprint = *now;
      // A change uses up the skip, so the next unchanged check settles the file.
      entry.skipsNextSettle = false;
      ++it;
      continue;
    }
    if (entry.skipsNextSettle) {
      entry.skipsNextSettle = false;
      ++it;
      continue;
    }
    if (now->size >= 1) result.push_back({entry.file, entry.isFromFolderScan});
    // Empty files are recorded too; once bytes arrive the footprint differs and add() admits them
    // again.
    settled[it->first] = *now;
    it = waiting.erase(it);
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const auto& a, const auto& b) { return canonicallyLess(a.file.url.path(), b.file.url.path()); });
  return result;
}

}  // namespace pelora
