/*
 * Stages one file's bytes under a temporary name and then moves them to their final name. The
 * constructor creates and claims the temporary file, write() fills, flushes and closes it, and
 * promote() renames it. That is the order the calls need, since write() gives up the descriptor
 * and promote() only works on names. The destructor unlinks whatever promote() has not marked as
 * promoted. removeLeftovers() works apart from any instance, picking files by the same name
 * pattern the constructor builds.
 */
#include "ExportClient/Internal/StagedFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "Logging/Logger.h"
#include "TransferCore/StagedFileSweep.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

// Shared by the constructor, which builds names, and isTemporaryName(), which takes them apart.
// After a change here, leftovers named with the former length are no longer recognised.
constexpr std::size_t suffixLength = 10;
constexpr std::string_view temporaryExtension = ".partial";

// One generator per thread, so no lock is needed. The names need not be unique: the exclusive
// create in the constructor catches a collision.
std::string randomSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  for (std::size_t i = 0; i < suffixLength; ++i) text += digits[generator() % 36];
  return text;
}

const Logger& stagedFileLog() {
  static const Logger log("StagedFile", "ExportClient");
  return log;
}

// Returns 0, or -1 with errno set, like the system call. ENOSYS where the call is not known at
// build time sends promote() to its fallbacks.
int renameWithoutReplacing(const char* from, const char* to) {
#ifdef SYS_renameat2
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// Durability of the rename itself: the folder's entry is flushed too.
void syncFolder(const std::filesystem::path& folder) {
  // A failure here is not reported: the rename has already taken effect by then.
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

StagedFile::StagedFile(std::filesystem::path destination, WriteFunction write)
    : destination_(std::move(destination)), write_(std::move(write)) {
  if (!write_) write_ = [](int descriptor, const void* data, std::size_t size) { return ::write(descriptor, data, size); };
  const auto folder = destination_.parent_path();
  const std::string name = destination_.filename().string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = folder / ("." + name + "." + randomSuffix() + std::string(temporaryExtension));
    const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      // Only a taken name is worth another draw; any other error would recur with every suffix.
      if (errno != EEXIST) throw FileError::fromErrno(errno, destination_.string(), true);
      continue;
    }
    std::optional<StagingClaim> claim;
    try {
      claim = StagingClaim::take(descriptor, candidate.string());
    } catch (const std::system_error& error) {
      ::close(descriptor);
      ::unlink(candidate.c_str());
      // The destructor does not run for a constructor that throws, so the descriptor and file are
      // released by hand first.
      throw FileError::fromErrno(error.code().value(), destination_.string(), true);
    }
    // Without a claim a sweep found the file first and takes it: another
    // name is drawn.
    if (!claim) {
      ::close(descriptor);
      continue;
    }
    // The members are set only once the claim is held, so an abandoned attempt leaves nothing in
    // them.
    temporary_ = std::move(candidate);
    descriptor_ = descriptor;
    claim_ = std::make_unique<StagingClaim>(std::move(*claim));
    return;
  }
  throw FileError::fromErrno(EEXIST, destination_.string(), true);
}

// The shortest match has 21 characters, as in ".a.0123456789.partial": cutting the extension
// leaves 13, the suffix starts at index 3 and the dot before it is at index 2. The length check
// keeps these subtractions from wrapping.
bool StagedFile::isTemporaryName(std::string_view name) {
  // "." + at least one character of the name + "." + the suffix + ".partial"
  if (name.size() < 1 + 1 + 1 + suffixLength + temporaryExtension.size()) return false;
  if (name.front() != '.' || !name.ends_with(temporaryExtension)) return false;
  name.remove_suffix(temporaryExtension.size());
  const std::string_view suffix = name.substr(name.size() - suffixLength);
  for (char c : suffix)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return name[name.size() - suffixLength - 1] == '.';
}

std::size_t StagedFile::removeLeftovers(const std::filesystem::path& folder) {
  std::size_t removed = 0;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) {
    // A folder that does not exist yet simply has no leftovers, so it is not logged.
    if (error != std::errc::no_such_file_or_directory)
      stagedFileLog().error("Looking for unfinished exports in %s failed: %s", folder.c_str(), error.message().c_str());
    return 0;
  }
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // The name is tested first, so a file named otherwise never reaches the removal.
    if (isTemporaryName(name) && removeUnclaimedStagingFile(entry.path().string())) ++removed;
  }
  if (removed > 0) stagedFileLog().notice("Removed %zu unfinished exports from %s", removed, folder.c_str());
  return removed;
}

StagedFile::~StagedFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
  // The claim is still held here, since members are destroyed after this body.
  if (!promoted_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void StagedFile::write(const std::vector<std::uint8_t>& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    // A call may take fewer bytes than offered: of 10 bytes, 4 may go first and the next call
    // offers the other 6.
    const ssize_t count = write_(descriptor_, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw FileError::fromErrno(errno, destination_.string(), true);
    }
    // Without this, a writer that keeps accepting nothing would loop forever.
    if (count == 0) throw FileError::fromErrno(ENOSPC, destination_.string(), true);
    written += static_cast<std::size_t>(count);
  }
  if (::fsync(descriptor_) != 0) throw FileError::fromErrno(errno, destination_.string(), true);
  // Cleared before closing, so the destructor does not close the same number again when close()
  // fails.
  const int descriptor = std::exchange(descriptor_, -1);
  if (::close(descriptor) != 0) throw FileError::fromErrno(errno, destination_.string(), true);
}

bool StagedFile::promote(const std::filesystem::path& path, bool replacing) {
  if (replacing) {
    if (::rename(temporary_.c_str(), path.c_str()) != 0) throw FileError::fromErrno(errno, path.string(), true);
  } else if (renameWithoutReplacing(temporary_.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) return false;
    // These errors mean the no-replace rename is unsupported; others are real failures.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throw FileError::fromErrno(errno, path.string(), true);
    // A file system without the no-replace rename: a hard link fails on a
    // taken name. Without hard links either, the name is reserved with an
    // exclusive create and the file renamed over that reservation.
    if (::link(temporary_.c_str(), path.c_str()) == 0) {
      ::unlink(temporary_.c_str());
    } else if (errno == EEXIST) {
      return false;
    } else {
      const int reservation = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (reservation < 0) {
        if (errno == EEXIST) return false;
        throw FileError::fromErrno(errno, path.string(), true);
      }
      ::close(reservation);
      if (::rename(temporary_.c_str(), path.c_str()) != 0) {
        // Saved because the unlink that removes the reservation may overwrite errno.
        const int error = errno;
        ::unlink(path.c_str());
        throw FileError::fromErrno(error, path.string(), true);
      }
    }
  }
  promoted_ = true;
  // Released only after the rename: a sweep could otherwise remove the file while it still has its
  // temporary name.
  claim_.reset();
  syncFolder(path.parent_path());
  return true;
}

}  // namespace pelora
