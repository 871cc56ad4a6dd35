/*
 * Opens files by path, accepts only regular ones within a size bound, and reads or copies them
 * through a descriptor that UserFile owns. UserFile::open does the checking, and openPhoto,
 * readUserFile and readUserFileIfPresent all go through it. Failures travel as FileError with the
 * errno and path, from which userFileProblem and photoFileProblem later make sentences. Those two
 * look at the path again with stat, so they describe what stands there at that moment. The
 * footprint functions also work from stat results and open nothing.
 */
#include "UserFiles/UserFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <utility>

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

void closeDescriptor(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

}  // namespace

PhotoFileError::PhotoFileError(const std::string& sentence, FileError cause)
    : std::runtime_error(sentence), cause(std::move(cause)) {}

UserFile::UserFile(int descriptor, std::uint64_t size, std::uint64_t maximumBytes, std::string path)
    : descriptor_(descriptor), size_(size), maximumBytes_(maximumBytes), path_(std::move(path)) {}

// The source is left with -1, which closeDescriptor ignores, so exactly one of the two values
// closes the descriptor.
UserFile::UserFile(UserFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      size_(other.size_),
      maximumBytes_(other.maximumBytes_),
      path_(std::move(other.path_)) {}

UserFile& UserFile::operator=(UserFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number, which the
  // system may give to another file.
  if (this != &other) {
    closeDescriptor(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    size_ = other.size_;
    maximumBytes_ = other.maximumBytes_;
    path_ = std::move(other.path_);
  }
  return *this;
}

UserFile::~UserFile() { closeDescriptor(descriptor_); }

UserFile UserFile::open(const std::string& path, std::uint64_t maximumBytes) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A socket cannot be opened at all (ENXIO); it fails here like any other.
  if (descriptor < 0) throw FileError::fromErrno(errno, path);
  // The descriptor has an owner from here on, so every throw below closes it. The error takes its
  // errno as an argument, before unwinding runs that close.
  UserFile file(descriptor, 0, maximumBytes, path);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) throw FileError::fromErrno(errno, path);
  if (S_ISDIR(status.st_mode)) throw FileError::fromErrno(EISDIR, path);
  if (!S_ISREG(status.st_mode)) throw FileError::fromErrno(EINVAL, path);
  // The negative test matters for openPhoto, whose bound is the largest 64-bit value: a negative
  // size cast to unsigned would pass the second comparison.
  if (status.st_size < 0 || std::uint64_t(status.st_size) > maximumBytes) throw FileError::fromErrno(EFBIG, path);
  file.size_ = std::uint64_t(status.st_size);
  // Only the open needed O_NONBLOCK. The other status flags are read first and written back
  // unchanged.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) throw FileError::fromErrno(errno, path);
  return file;
}

UserFile UserFile::openPhoto(const std::string& path) {
  try {
    return open(path, std::numeric_limits<std::uint64_t>::max());
  } catch (const FileError& error) {
    // Kinds of failure that have a sentence become PhotoFileError, with the original as its cause;
    // the bare throw below passes on the rest, such as a missing file, as the same FileError.
    if (auto sentence = photoFileProblem(error)) throw PhotoFileError(*sentence, error);
    throw;
  }
}

int UserFile::release() { return std::exchange(descriptor_, -1); }

// Whether /proc is there is asked once per process and remembered. Building the path neither
// duplicates the descriptor nor extends its life.
std::string UserFile::reopenablePath() const {
  // Without /proc (a bare chroot) the file's own path: it held a regular
  // file when it was opened.
  static const bool descriptorsHaveLinks = ::access("/proc/self/fd", X_OK) == 0;
  return descriptorsHaveLinks ? "/proc/self/fd/" + std::to_string(descriptor_) : path_;
}

std::string UserFile::readAll() {
  std::string out;
  // The size at the open is only a hint (files of /proc say 0): the bound holds.
  out.reserve(std::size_t(size_));
  char buffer[kChunk];
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw FileError::fromErrno(errno, path_);
    }
    if (count == 0) break;
    // Checked before the append, so the text never outgrows the bound: with a bound of 10 and 8
    // bytes held, 2 more are accepted and 3 more throw.
    if (out.size() + std::size_t(count) > maximumBytes_) throw FileError::fromErrno(EFBIG, path_);
    out.append(buffer, std::size_t(count));
  }
  return out;
}

// pread may return fewer bytes than asked, so the loop advances all three values until nothing is
// left. On false, the front of the buffer may already have been overwritten.
bool UserFile::readAt(std::uint64_t offset, void* into, std::size_t count) const {
  auto* bytes = static_cast<unsigned char*>(into);
  while (count > 0) {
    const ssize_t n = ::pread(descriptor_, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n, offset += static_cast<std::uint64_t>(n), count -= static_cast<std::size_t>(n);
  }
  return true;
}

void UserFile::copyTo(const std::string& destination) {
  // O_EXCL makes the open fail on an existing file, and that failure throws before the cleanup
  // below exists. What the cleanup unlinks is therefore a file this call created. Mode 0600 lets
  // only the owner read the copy.
  const int target = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (target < 0) throw FileError::fromErrno(errno, destination, true);
  // The error number comes in as an argument because close and unlink may change errno before the
  // throw.
  auto fail = [&](int error, const std::string& path, bool writing) {
    ::close(target);
    ::unlink(destination.c_str());
    throw FileError::fromErrno(error, path, writing);
  };
  char buffer[kChunk];
  // Copying starts at the descriptor's current offset, so it counts on nothing having moved it
  // from the start; readAll does move it, readAt does not.
  std::uint64_t left = size_;
  while (left > 0) {
    // The request is cut to what is left, so growth is not copied: a size of 100000 asks for 65536
    // bytes, then at most 34464.
    const ssize_t count = ::read(descriptor_, buffer, std::size_t(std::min<std::uint64_t>(left, sizeof buffer)));
    if (count < 0) {
      if (errno == EINTR) continue;
      fail(errno, path_, false);
    }
    if (count == 0) break;  // shrunk since the open: what there is
    // write may take only part of the buffer, so the rest is offered again from where it stopped.
    for (ssize_t written = 0; written < count;) {
      const ssize_t n = ::write(target, buffer + written, std::size_t(count - written));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(errno, destination, true);
      }
      written += n;
    }
    left -= std::uint64_t(count);
  }
  // Closing can report a write error that was held back, so the copy counts as done only after it.
  // The descriptor must not be closed a second time, which is why this branch does not use fail.
  if (::close(target) != 0) {
    const int error = errno;
    ::unlink(destination.c_str());
    throw FileError::fromErrno(error, destination, true);
  }
}

std::string readUserFile(const std::string& path, std::uint64_t maximumBytes) {
  return UserFile::open(path, maximumBytes).readAll();
}

std::optional<std::string> readUserFileIfPresent(const std::string& path, std::uint64_t maximumBytes) {
  try {
    return readUserFile(path, maximumBytes);
  } catch (const FileError& error) {
    if (error.code == FileError::Code::fileNoSuchFile) return std::nullopt;
    throw;
  }
}

namespace {

// The words for an item of `mode` that is no regular file.
std::optional<std::string> kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return std::nullopt;
}

std::string sizeText(std::uint64_t bytes) {
  // The bounds are powers of two: 16 MiB reads "16 MB".
  return formatByteCount(std::int64_t(std::min<std::uint64_t>(bytes, INT64_MAX)), ByteCountStyle::memory);
}

}  // namespace

std::string userFileProblem(const FileError& error, std::uint64_t maximumBytes) {
  struct stat status {};
  // The path may hold something else by now, or nothing, so each use of this status has a wording
  // to fall back on.
  const bool known = !error.path.empty() && ::stat(error.path.c_str(), &status) == 0;
  switch (error.posixError) {
    case ENOENT:
    case ENOTDIR: return "It doesn\u2019t exist.";
    case EACCES:
    case EPERM: return "You don\u2019t have permission to read it.";
    case EISDIR: return "It is a folder, not a file.";
    case EFBIG:
      // The actual size is named only if it still exceeds the bound; a file that shrank since the
      // failure gets the general sentence.
      if (known && std::uint64_t(status.st_size) > maximumBytes)
        return "It is " + sizeText(std::uint64_t(status.st_size)) + ", more than the " + sizeText(maximumBytes) +
               " a file of its kind may be.";
      return "It is larger than the " + sizeText(maximumBytes) + " a file of its kind may be.";
    case EINVAL:
    case ENXIO:
      if (known) {
        if (auto kind = kindOf(status.st_mode)) return "It is " + *kind + ", not a file.";
      }
      // With no kind found by stat, the errno decides: ENXIO is what opening a socket gives.
      if (error.posixError == ENXIO) return "It is a socket, not a file.";
      return "It is not a regular file.";
    default: break;
  }
  return error.what();
}

std::optional<std::string> photoFileProblem(const FileError& error) {
  const std::string name = "\u201c" + std::filesystem::path(error.path).filename().string() + "\u201d";
  switch (error.posixError) {
    case EACCES:
    case EPERM: return "Pelora may not read " + name + ".";
    case ELOOP: return name + " is a loop of symbolic links, not a photo.";
    case EISDIR: return name + " is a folder, not a photo.";
    case EINVAL:
    case ENXIO: {
      struct stat status {};
      if (::stat(error.path.c_str(), &status) == 0) {
        if (auto kind = kindOf(status.st_mode)) return name + " is " + *kind + ", not a photo.";
      }
      if (error.posixError == ENXIO) return name + " is a socket, not a photo.";
      // An EINVAL whose path no longer shows a special file gets no sentence, so openPhoto
      // rethrows the plain FileError.
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::optional<std::string> nonRegularFileKind(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return kindOf(status.st_mode);
}

std::optional<FileFootprint> fileFootprintOfStatus(const struct ::stat& status) {
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  const auto nanoseconds = [](const timespec& time) {
    // Seconds are widened before multiplying, so the product is computed in 64 bits: 2 s and 5 ns
    // give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  return FileFootprint{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                       static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim),
                       nanoseconds(status.st_ctim)};
}

std::optional<FileFootprint> fileFootprint(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return fileFootprintOfStatus(status);
}

}  // namespace pelora
