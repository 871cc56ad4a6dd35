#include "TransferCore/StagedFileSweep.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

#include "FileEnumeration/FileEnumeration.h"
#include "Logging/Logger.h"
#include "TransferWatching/StagingNames.h"

namespace pelora {

namespace {

const Logger& sweepLog() {
  static const Logger logger("StagedFileSweep", "TransferCore");
  return logger;
}

// Whether `descriptor` and `path` name one file: the path still leads to
// what was opened.
bool samePlace(int descriptor, const std::string& path) {
  struct stat opened {}, named {};
  return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

int lockAtOnce(int descriptor) {
  int result = 0;
  do {
    result = ::flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

}  // namespace

StagingClaim::StagingClaim(StagingClaim&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), locked_(std::exchange(other.locked_, false)) {}

StagingClaim& StagingClaim::operator=(StagingClaim&& other) noexcept {
  if (this != &other) {
    release();
    descriptor_ = std::exchange(other.descriptor_, -1);
    locked_ = std::exchange(other.locked_, false);
  }
  return *this;
}

StagingClaim::~StagingClaim() { release(); }

void StagingClaim::release() {
  // Closing the last descriptor of the description drops its lock.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  locked_ = false;
}

std::optional<StagingClaim> StagingClaim::take(int descriptor, const std::string& path) {
  StagingClaim claim;
  // A duplicate shares the writer's open description, and with it the lock,
  // which outlives the writer's own descriptor.
  claim.descriptor_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (claim.descriptor_ < 0) throw std::system_error(errno, std::generic_category(), path);
  const int refused = lockAtOnce(claim.descriptor_);
  // A sweep holds the lock: it found the file before this writer locked it,
  // and removes it.
  if (refused == EWOULDBLOCK) return std::nullopt;
  if (refused != 0) {
    sweepLog().info("Staging files are not locked on the file system of %s: %s", path.c_str(),
                    std::generic_category().message(refused).c_str());
    claim.release();
    return claim;
  }
  claim.locked_ = true;
  // A sweep that took and gave up the lock before this writer's removed
  // the file: the lock holds a file without a name.
  if (!samePlace(claim.descriptor_, path)) return std::nullopt;
  return claim;
}

bool removeUnclaimedStagingFile(const std::string& path) {
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  struct stat status {};
  bool removed = false;
  // The file is removed while the lock is held, so a writer that locks it
  // later finds its name gone and makes another.
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && lockAtOnce(descriptor) == 0 &&
      samePlace(descriptor, path))
    removed = ::unlink(path.c_str()) == 0;
  ::close(descriptor);
  return removed;
}

std::size_t removeStagedLeftovers(const std::vector<RootURL>& roots) {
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
    std::size_t removedHere = 0;
    for (const auto& entry : found)
      if (removeUnclaimedStagingFile(entry.url.fileSystemPath())) ++removedHere;
    if (removedHere == 0) continue;
    removed += removedHere;
    sweepLog().notice("Removed %zu staging leftovers under %s", removedHere, root.path().c_str());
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
