/*
 * Gives the copy engine one blocking way to read source bytes, from plain files or from a device
 * that answers asynchronously. The folder provider hands out contents and notes, at a root's first
 * content, which file system the folder is on; the availability check later compares the present
 * state with that note. The note is shared between threads under a mutex. Reader and device errors
 * are turned into the one source error type before they leave.
 */
#include "TransferCore/SourceContent.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <utility>

#include "Concurrency/Continuation.h"
#include "IssueReporting/ErrorDescription.h"
#include "MountedVolumes/MountedVolumes.h"

namespace pelora {

namespace {

SourceFileReaderError translateReaderError(const FileReaderError& error) {
  return std::visit(
      [](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        // A size change is the one case with its own meaning; the other alternatives are reduced
        // to their message.
        if constexpr (std::is_same_v<C, FileReaderError::SizeChanged>)
          return SourceFileReaderError::truncated(c.expected, c.read);
        else
          return SourceFileReaderError::unreadable(c.message);
      },
      error.value());
}

// Used both for an answer with neither bytes nor error and for a completion that is dropped
// unanswered.
constexpr const char* kNoAnswer = "No data and no error were returned.";

}  // namespace

std::shared_ptr<const SourceFileContent> SourceContentProviding::requireContent(const SourceFile& file) const {
  auto found = content(file);
  if (!found) throw SourceFileReaderError::unreadable("The source does not hold this file.");
  return found;
}

// ---------------------------------------------------------------------------
// Folder files

std::unique_ptr<SourceFileStream> FileContent::open() const {
  try {
    return std::make_unique<FileStream>(FileReader(url_));
  } catch (const FileReaderError& error) {
    throw translateReaderError(error);
  }
}

std::optional<std::vector<std::uint8_t>> FileStream::read(std::int64_t count) {
  try {
    // A negative count is raised to 0 before the cast, which would otherwise turn -1 into the
    // largest size.
    return reader_.read(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  } catch (const FileReaderError& error) {
    throw translateReaderError(error);
  }
}

void FileStream::close() {
  try {
    reader_.close();
  } catch (const FileReaderError&) {
  }
}

namespace {

// Follows symbolic links, so a linked folder reports the device of its target.
std::optional<std::uint64_t> deviceOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_dev);
}

}  // namespace

std::shared_ptr<const SourceFileContent> FolderContentProvider::content(const SourceFile& file) const {
  auto url = file.fileURL();
  if (!url) return nullptr;
  if (const RootURL* folder = file.root.folderRoot()) {
    // Held across the lookup and the insert, so one note is made per path and the first stays.
    // When the folder cannot be examined nothing is noted, and the next content call tries again.
    std::lock_guard lock(mutex_);
    if (!devices_.contains(folder->path()))
      if (auto device = deviceOf(folder->path())) {
        Noted noted{*device, std::nullopt};
        // The mount is noted only if the mount table agrees with the device just found; otherwise
        // the later check has the device number alone to go by.
        if (auto volume = volumeContaining(folder->path(), mountedVolumes()); volume && volume->deviceId == *device)
          noted.mount = std::make_pair(volume->mountPoint, volume->source);
        devices_.emplace(folder->path(), std::move(noted));
      }
  }
  return std::make_shared<FileContent>(std::move(*url));
}

bool FolderContentProvider::isAvailable(const SourceRoot& root) const {
  const RootURL* folder = root.folderRoot();
  if (!folder) return false;
  const std::string path = folder->path();
  const auto device = deviceOf(path);
  if (!device) return false;
  std::optional<Noted> noted;
  {
    // The note is copied out so that the file system calls below, which may be slow on a failing
    // device, run without the lock.
    std::lock_guard lock(mutex_);
    if (auto found = devices_.find(path); found != devices_.end()) noted = found->second;
  }
  // With no note there is nothing to compare, and a path that exists is enough.
  if (!noted) return true;
  if (noted->device != *device) return false;
  if (noted->mount) {
    const auto& [mountPoint, source] = *noted->mount;
    auto volume = volumeContaining(path, mountedVolumes());
    // A device number can be reused for another file system, so the mount point and source must
    // match as well.
    if (!volume || volume->deviceId != *device || volume->mountPoint != mountPoint || volume->source != source)
      return false;
    // A card's device node goes when the card is pulled, whatever still
    // serves its mount.
    struct stat status {};
    if (source.starts_with("/") && ::stat(source.c_str(), &status) != 0) return false;
  }
  // A file system whose device went away fails to list even its top.
  DIR* listing = ::opendir(path.c_str());
  if (!listing) return false;
  // A null from readdir means either the end or an error, and only errno tells them apart, so it
  // is cleared first. An empty folder thus counts as listed.
  errno = 0;
  while (struct dirent* entry = ::readdir(listing)) {
    (void)entry;
    break;
  }
  // Taken before closedir, which may itself change errno.
  const bool listed = errno == 0;
  ::closedir(listing);
  return listed;
}

// ---------------------------------------------------------------------------
// Ranged reads

RangeStream::RangeStream(std::int64_t byteCount, std::optional<Date> modified, RangeRequest request,
                         std::int64_t rangeSize)
    : byteCount_(byteCount), modified_(modified), request_(std::move(request)), rangeSize_(rangeSize) {}

std::optional<std::vector<std::uint8_t>> RangeStream::read(std::int64_t count) {
  // For 5,000,000 bytes read 1,000,000 at a time with a range size of 2,097,152, the first fetch
  // is served as 1,000,000, 1,000,000 and 97,152 bytes. The next fetch starts at 2,097,152, and
  // the last asks for the remaining 805,696. A chunk never spans two fetches.
  if (rangeStart_ >= range_.size()) {
    if (offset_ >= byteCount_) return std::nullopt;
    std::int64_t length = std::min(byteCount_ - offset_, std::max(count, rangeSize_));
    range_ = fetch(length);
    rangeStart_ = 0;
    // Advances by what arrived, not by what was asked, so after a short answer the next fetch
    // continues right behind it.
    offset_ += static_cast<std::int64_t>(range_.size());
    if (range_.empty()) return std::nullopt;
  }
  std::size_t available = range_.size() - rangeStart_;
  std::size_t taken = std::min(available, static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  std::vector<std::uint8_t> chunk(range_.begin() + static_cast<std::ptrdiff_t>(rangeStart_),
                                  range_.begin() + static_cast<std::ptrdiff_t>(rangeStart_ + taken));
  rangeStart_ += taken;
  return chunk;
}

std::vector<std::uint8_t> RangeStream::fetch(std::int64_t length) {
  try {
    // The continuation is the result box: the device's completion stores
    // its answer once, from whatever thread, and wakes this one.
    return withContinuation<std::vector<std::uint8_t>>([&](Continuation<std::vector<std::uint8_t>> continuation) {
      // The completion holds its own copy of the continuation, as it may run or be released on
      // another thread.
      request_(offset_, length, [continuation](std::optional<std::vector<std::uint8_t>> bytes,
                                               std::exception_ptr error) {
        if (error)
          continuation.resumeThrowing(SourceFileReaderError::unreadable(describeError(error)));
        else if (bytes)
          continuation.resume(std::move(*bytes));
        else
          continuation.resumeThrowing(SourceFileReaderError::unreadable(kNoAnswer));
      });
    });
  } catch (const ContinuationDroppedError&) {
    // The device let go of the completion without ever answering.
    throw SourceFileReaderError::unreadable(kNoAnswer);
  }
}

}  // namespace pelora
