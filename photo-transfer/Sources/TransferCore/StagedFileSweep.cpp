#include "TransferCore/StagedFileSweep.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <list>
#include <mutex>

#include "FileEnumeration/FileEnumeration.h"
#include "Logging/Logger.h"
#include "TransferWatching/StagingNames.h"

namespace pelora {

namespace {

const Logger& sweepLog() {
  static const Logger logger("StagedFileSweep", "TransferCore");
  return logger;
}

// The clock the kernel dates files by: a file made after a reading of it is
// never dated before that reading.
std::int64_t coarseNow() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Writers {
  std::mutex mutex;
  std::list<std::int64_t> starts;
};

Writers& writers() {
  static Writers* shared = new Writers;
  return *shared;
}

}  // namespace

std::shared_ptr<const void> StagingWriters::begin() {
  Writers& all = writers();
  std::list<std::int64_t>::iterator entry;
  {
    std::lock_guard lock(all.mutex);
    entry = all.starts.insert(all.starts.end(), coarseNow());
  }
  return std::shared_ptr<const void>(nullptr, [entry](const void*) {
    Writers& all = writers();
    std::lock_guard lock(all.mutex);
    all.starts.erase(entry);
  });
}

std::int64_t StagingWriters::sweepThresholdNanoseconds() {
  Writers& all = writers();
  std::int64_t threshold = coarseNow();
  std::lock_guard lock(all.mutex);
  for (auto start : all.starts) threshold = std::min(threshold, start);
  return threshold;
}

bool isLeftoverOfEndedWriter(const std::string& path, std::int64_t thresholdNanoseconds) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  const std::int64_t changed =
      static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
  return changed < thresholdNanoseconds;
}

std::size_t removeStagedLeftovers(const std::vector<RootURL>& roots) {
  const std::int64_t threshold = StagingWriters::sweepThresholdNanoseconds();
  std::size_t removed = 0;
  for (const RootURL& root : roots) {
    const StagedFileSweep sweep{root};
    std::vector<StagedFileSweep::Found> found;
    try {
      found = sweep.find();
    } catch (const std::exception& error) {
      sweepLog().error("Looking for staging leftovers under %s failed: %s", root.path().c_str(), error.what());
      continue;
    }
    std::erase_if(found, [&](const StagedFileSweep::Found& entry) {
      return !isLeftoverOfEndedWriter(entry.url.fileSystemPath(), threshold);
    });
    if (found.empty()) continue;
    const auto failed = sweep.remove(found);
    for (const auto& entry : failed)
      sweepLog().error("A staging leftover could not be removed: %s", entry.url.fileSystemPath().c_str());
    removed += found.size() - failed.size();
    sweepLog().notice("Removed %zu staging leftovers under %s", found.size() - failed.size(), root.path().c_str());
  }
  return removed;
}

std::vector<StagedFileSweep::Found> StagedFileSweep::find() const {
  const std::vector<URLResourceKey> keys{URLResourceKey::isRegularFile, URLResourceKey::fileSize};
  std::vector<Found> found;
  // Folders that cannot be listed are passed over.
  auto enumerator = DirectoryEnumerator::make(root.url(), keys, DirectoryEnumerationOptions::skipsHiddenFiles, nullptr);
  if (!enumerator) return found;
  while (auto item = enumerator->nextObject()) {
    if (!isStagingFile(item->url)) continue;
    URLResourceValues values = item->resourceValues(keys);
    if (values.isRegularFile != true) continue;
    found.push_back({item->url, values.fileSize.value_or(0)});
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.url.fileSystemPath() < b.url.fileSystemPath();
  });
  return found;
}

std::vector<StagedFileSweep::Found> StagedFileSweep::remove(const std::vector<Found>& found) const {
  std::vector<Found> failed;
  for (const auto& entry : found)
    if (::unlink(entry.url.fileSystemPath().c_str()) != 0) failed.push_back(entry);
  return failed;
}

}  // namespace pelora
