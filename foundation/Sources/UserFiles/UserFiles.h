// Reading a file whose path comes from a user (named by them, or lying in a
// folder they chose): it may be a FIFO that nobody writes to, a socket, a
// device, a link to /dev/zero, or far larger than anything of its kind.
//
//   const std::string text = readUserFile(path, userDocumentByteLimit);
//
// Every such file is opened without waiting (O_NONBLOCK, so a FIFO cannot
// hold the open), and kept only when the descriptor is a regular file; what
// is read never goes beyond a bound that fits the kind of file.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "URL/FileError.h"

struct stat;

namespace pelora {

// A look, a settings or a configuration file: a few MB at most.
inline constexpr std::uint64_t userDocumentByteLimit = std::uint64_t(16) << 20;
// A colour profile: display and printer profiles with their tables stay far
// below this.
inline constexpr std::uint64_t colorProfileByteLimit = std::uint64_t(64) << 20;
// A project's cover image.
inline constexpr std::uint64_t coverImageByteLimit = std::uint64_t(256) << 20;
// A colour lookup table as text (.cube): one of 129 points a side is some
// 60 MB.
inline constexpr std::uint64_t lookupTableByteLimit = std::uint64_t(512) << 20;

// A photo's file that is there but is no file Pelora may read: a folder, a
// FIFO, a socket or a device, a loop of symbolic links, or a file this
// process is not allowed to read. `what()` is the sentence a display shows
// in the photo's place (photoFileProblem); `cause` the failure of the open.
struct PhotoFileError : std::runtime_error {
  PhotoFileError(const std::string& sentence, FileError cause);
  FileError cause;
};

// An open regular file, for reading, closed with this value.
class UserFile {
 public:
  // Opens `path` (following links) with O_RDONLY | O_NONBLOCK | O_CLOEXEC,
  // checks the descriptor with fstat and restores blocking reads. Throws
  // FileError: a missing file or folder (fileNoSuchFile), no permission
  // (fileReadNoPermission), and fileReadUnknown for anything else: a
  // directory (EISDIR), a FIFO, socket or device (EINVAL), a file larger
  // than `maximumBytes` (EFBIG).
  static UserFile open(const std::string& path, std::uint64_t maximumBytes);
  // A photo's file, or any file a decoder reads whole or in part, however
  // large: opened as `open` opens a file. What stands at `path` and cannot
  // be read as a file there throws PhotoFileError; nothing at `path`
  // (fileNoSuchFile) and every other failure throw FileError.
  static UserFile openPhoto(const std::string& path);

  UserFile(UserFile&& other) noexcept;
  UserFile& operator=(UserFile&& other) noexcept;
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;
  ~UserFile();

  int descriptor() const { return descriptor_; }
  // Hands the descriptor over (to fdopen, say): the caller closes it; this
  // value holds none from then on.
  int release();
  // The size the file had when it was opened.
  std::uint64_t size() const { return size_; }
  // A path that opens this very file again, for a library that opens a
  // file only by its path: /proc/self/fd/<descriptor>. It opens the regular
  // file checked when this one was opened, whatever has been put at the
  // file's own path since, and so never blocks. Valid while this value
  // lives: the number may name another file once it is closed. Where /proc
  // is not mounted, the path the file was opened by.
  std::string reopenablePath() const;

  // The content from the current offset to the end, reading no more than
  // the bound given to `open`: a file grown past it since throws FileError
  // (EFBIG) rather than being read on.
  std::string readAll();
  // Exactly `count` bytes at `offset` into `into` (pread, the file offset
  // left as it is); false when the file ends first or a read fails.
  bool readAt(std::uint64_t offset, void* into, std::size_t count) const;
  // Writes the file's first size() bytes (fewer when it shrank) to a new
  // file at `destination` (created, never replacing what is there), so a
  // file that grows while it is copied is copied as it was when opened.
  // Throws FileError; a failed copy leaves no file at `destination`.
  void copyTo(const std::string& destination);

 private:
  UserFile(int descriptor, std::uint64_t size, std::uint64_t maximumBytes, std::string path);

  int descriptor_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t maximumBytes_ = 0;
  std::string path_;
};

// The whole content of the regular file at `path`, at most `maximumBytes`;
// throws FileError as `UserFile::open` and `readAll` do.
std::string readUserFile(const std::string& path, std::uint64_t maximumBytes);

// The same, or nothing when there is no file at `path` (nor the folder it
// would lie in): for the files a program keeps for itself, which are
// missing until it first writes them. Every other failure throws FileError.
std::optional<std::string> readUserFileIfPresent(const std::string& path, std::uint64_t maximumBytes);

// What is wrong with the file of `error`, a failure of `UserFile::open` or
// `readAll` with the bound `maximumBytes`, as one sentence an alert can show
// under the file's name:
//   "It is a folder, not a file."            a directory
//   "It is a named pipe (FIFO), not a file." a FIFO
//   "It is a device, not a file."            /dev/zero, a disk
//   "It is a socket, not a file."
//   "It is 8 GB, more than the 16 MB a file of its kind may be."
//   "It doesn’t exist."
//   "You don’t have permission to read it."
// and for any other failure the error's own text. The kind of a file that
// is no regular one is looked up again (stat, which never opens it).
std::string userFileProblem(const FileError& error, std::uint64_t maximumBytes);

// What the photographer reads of a photo's file that is there but cannot be
// opened as one, from `error`, a failure of `UserFile::open`:
//   "“IMG_0001.DNG” is a folder, not a photo."
//   "“IMG_0001.DNG” is a named pipe (FIFO), not a photo."  (a socket, a device)
//   "“IMG_0001.DNG” is a loop of symbolic links, not a photo."
//   "Pelora may not read “IMG_0001.DNG”."
// None when nothing is there (the photo is missing) and for any other
// failure. The kind of what is there is looked up again with stat.
std::optional<std::string> photoFileProblem(const FileError& error);

// What stands at `path` (links followed) when it is no regular file: "a
// folder", "a named pipe (FIFO)", "a socket" or "a device". None for a
// regular file, or when nothing is found there. Looks with stat: opens
// nothing.
std::optional<std::string> nonRegularFileKind(const std::string& path);

// What a file looks like from outside, to tell whether two looks at it saw
// one version of its contents: the file itself (device and inode, so that a
// file put in its place under its name is another one), its size, and its
// modification and status-change times (the kernel sets the latter on every
// write, and no copy can date it back).
struct FileFootprint {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedNanoseconds = 0;
  bool operator==(const FileFootprint&) const = default;
};

// The footprint of the regular file at `path` (links followed); none for
// anything else, and when the file is not there. Looks with stat: opens
// nothing.
std::optional<FileFootprint> fileFootprint(const std::string& path);
// The same from what stat gave of a file (none for anything but a regular
// file).
std::optional<FileFootprint> fileFootprintOfStatus(const struct ::stat& status);

}  // namespace pelora
