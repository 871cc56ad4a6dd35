#include "TransferCore/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace pelora {

namespace {

std::string writerErrorText(int code) { return std::generic_category().message(code); }

std::string writerPathText(const URL& url) { return url.isFileURL() ? url.fileSystemPath() : url.absoluteString(); }

std::string describeWriterError(const FileWriterError::Case& value) {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, FileWriterError::CloseFailed>)
          return "Could not close " + writerPathText(c.url) + ": " + c.message;
        else if constexpr (std::is_same_v<C, FileWriterError::WriteFailed>)
          return "Could not write " + writerPathText(c.url) + ": " + c.message;
        else
          return "Could not flush a file to its storage device: " + writerErrorText(c.code);
      },
      value);
}

}  // namespace

FileWriterError::FileWriterError(Case value) : value_(std::move(value)), description_(describeWriterError(value_)) {}

namespace {

#ifdef O_TMPFILE
int openUnnamed(const std::string& folder) {
  int descriptor;
  do {
    descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// The unnamed files made ahead while a `FileCreationBatches` lives, by
// folder, the folder written last at the back.
struct Batches {
  struct Folder {
    std::string path;
    std::vector<int> ready;
    // The next batch's size: a folder's batches grow as it is written, so
    // that one of a few files (a day's folder) makes few of them ahead.
    int next = 2;
    // The number of the take that last drew from it.
    std::int64_t lastTake = 0;
  };
  std::mutex mutex;
  int holders = 0;
  int held = 0;
  std::int64_t closedUnused = 0;
  std::int64_t takes = 0;
  std::list<Folder> folders;

  static Batches& shared() {
    static Batches* batches = new Batches;
    return *batches;
  }

  // An unnamed file in `folder`, -1 when none can be made there.
  int take(const std::string& folder) {
    std::lock_guard lock(mutex);
    if (holders == 0) return openUnnamed(folder);
    auto found = std::find_if(folders.begin(), folders.end(), [&](const Folder& entry) { return entry.path == folder; });
    if (found == folders.end()) {
      found = folders.insert(folders.end(), Folder{folder, {}});
    } else {
      folders.splice(folders.end(), folders, found);
    }
    found->lastTake = ++takes;
    auto& ready = found->ready;
    if (ready.empty()) {
      // Folders written in turn (RAW and JPEG apart, two destinations)
      // share the room, so that none throws away another's batch: the
      // folders drawn from within the last takes as many as may wait.
      int writing = 1;
      for (const auto& entry : folders)
        if (&entry != &*found && entry.lastTake > takes - FileCreationBatches::heldAtMost) ++writing;
      const int size = std::max(1, std::min(found->next, FileCreationBatches::heldAtMost / writing));
      found->next = std::min(FileCreationBatches::batchSize, found->next * 2);
      // What room is still short is taken from the folders written longest
      // ago.
      for (auto entry = folders.begin(); held + size > FileCreationBatches::heldAtMost && entry != found; ++entry)
        closeReady(*entry);
      for (int i = 0; i < size; ++i) {
        const int descriptor = openUnnamed(folder);
        if (descriptor < 0) break;
        ready.push_back(descriptor);
        ++held;
      }
      // Handed out from the back, in the order they were made.
      std::reverse(ready.begin(), ready.end());
      if (ready.empty()) {
        folders.erase(found);
        return -1;
      }
    }
    const int descriptor = ready.back();
    ready.pop_back();
    --held;
    // The folders remembered for their batches' sizes stay few.
    while (folders.size() > static_cast<std::size_t>(FileCreationBatches::heldAtMost) && folders.front().ready.empty())
      folders.pop_front();
    return descriptor;
  }

  void closeReady(Folder& entry) {
    for (int descriptor : entry.ready) ::close(descriptor);
    held -= static_cast<int>(entry.ready.size());
    closedUnused += static_cast<std::int64_t>(entry.ready.size());
    entry.ready.clear();
  }
};
#endif

// Creates the file at `path` without a name in its folder, then names it:
// a creation by name holds the folder's lock while the file system finds
// room for the new file, which some make slow (ext4 without a journal
// passes over every recently freed entry), and copies into one folder then
// wait on each other; unnamed files find their room side by side, and only
// the naming takes the lock. The name is a link, which fails when anything
// stands at the path, as an exclusive creation does. Answers the
// descriptor; -1 with `errno` EEXIST when the path is taken; -2 when the
// folder or the file system (FAT, many network shares) or the system (no
// /proc) does not make such files, having created nothing.
int createUnnamedThenName(const std::string& path) {
#ifdef O_TMPFILE
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return -2;
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  const int descriptor = Batches::shared().take(folder);
  if (descriptor < 0) return -2;
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", descriptor);
  if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return descriptor;
  const int code = errno;
  // The unnamed file goes with its descriptor.
  ::close(descriptor);
  errno = code;
  return code == EEXIST ? -1 : -2;
#else
  (void)path;
  return -2;
#endif
}

}  // namespace

FileCreationBatches::FileCreationBatches() {
#ifdef O_TMPFILE
  auto& batches = Batches::shared();
  std::lock_guard lock(batches.mutex);
  ++batches.holders;
#endif
}

FileCreationBatches::~FileCreationBatches() {
#ifdef O_TMPFILE
  auto& batches = Batches::shared();
  std::lock_guard lock(batches.mutex);
  --batches.holders;
  // Every batch goes, not only at the last holder's end: the ones of the
  // folders written by this holder would otherwise keep their volume busy
  // (not to be ejected) while another holder writes elsewhere; the other
  // holders' folders make theirs again.
  for (auto& folder : batches.folders) batches.closeReady(folder);
  batches.folders.clear();
#endif
}

std::int64_t FileCreationBatches::closedUnused() {
#ifdef O_TMPFILE
  auto& batches = Batches::shared();
  std::lock_guard lock(batches.mutex);
  return batches.closedUnused;
#else
  return 0;
#endif
}

FileWriter::FileWriter(URL url) : url_(std::move(url)) {
  std::string path = url_.fileSystemPath();
  descriptor_ = createUnnamedThenName(path);
  if (descriptor_ >= 0) return;
  if (descriptor_ == -1) throw FileWriterError::writeFailed(url_, writerErrorText(errno));
  // Where no unnamed file can be made, the creation by name tells any
  // failure of its own.
  do {
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) throw FileWriterError::writeFailed(url_, writerErrorText(errno));
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : descriptor_(other.descriptor_), closed_(other.closed_), url_(other.url_) {
  other.descriptor_ = -1;
  other.closed_ = true;
}

FileWriter::~FileWriter() {
  try {
    close();
  } catch (const FileWriterError&) {
  }
}

void FileWriter::write(std::span<const std::uint8_t> bytes) {
  if (closed_) throw FileWriterError::writeFailed(url_, writerErrorText(EBADF));
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(descriptor_, next, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileWriterError::writeFailed(url_, writerErrorText(errno));
    }
    // A write of zero bytes to a regular file means the device takes no more.
    if (n == 0) throw FileWriterError::writeFailed(url_, writerErrorText(ENOSPC));
    next += n;
    left -= static_cast<std::size_t>(n);
  }
}

void FileWriter::flush() {
  if (closed_) throw FileWriterError::flushFailed(EBADF);
  int result;
  do {
    result = ::fsync(descriptor_);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw FileWriterError::flushFailed(errno);
  // The data is on the device now; keeping its pages would only evict others.
  ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_DONTNEED);
}

void FileWriter::close() {
  if (closed_) return;
  closed_ = true;
  int descriptor = descriptor_;
  descriptor_ = -1;
  // Linux releases the descriptor even when close reports EINTR; retrying
  // could close a descriptor another thread has opened since.
  if (::close(descriptor) != 0 && errno != EINTR) throw FileWriterError::closeFailed(url_, writerErrorText(errno));
}

}  // namespace pelora
