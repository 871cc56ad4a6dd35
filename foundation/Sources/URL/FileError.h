// `FileError`: the error of a file operation, with a fixed English text per
// code, the path concerned and the operating system's error number when there
// was one. Thrown at module boundaries like every error value of the system.
#pragma once

#include <exception>
#include <string>

namespace pelora {

struct FileError : std::exception {
  enum class Code {
    fileNoSuchFile,        // the item does not exist (or lies in a Trash)
    fileVolumeNotMounted,  // the volume that holds the item is not mounted
    fileReadNoPermission,  // the item exists but may not be read
    fileReadCorruptFile,   // stored data (a bookmark) cannot be read
    fileReadUnknown,       // any other failure to read
    fileWriteUnknown,      // any other failure to write
    fileWriteOutOfSpace,   // the disk (or the user's quota on it) is full
    fileWriteNoPermission,  // the folder or file may not be written
    fileWriteVolumeReadOnly,  // the volume is mounted read-only
  };

  FileError(Code code, std::string path = {}, int posixError = 0);

  // The error of a failed system call for `path`, from its errno value.
  static FileError fromErrno(int posixError, std::string path, bool writing = false);

  Code code;
  std::string path;
  int posixError = 0;

  // The fixed text of the code, with the path appended when there is one.
  // A write that failed for a cause the user can act on (a full disk or
  // quota, no permission, a read-only volume) says that cause and the file's
  // name instead: "There isn’t enough space on the disk to save “a.jpg”."
  const char* what() const noexcept override { return message_.c_str(); }
  // The fixed text of a code.
  static const char* text(Code code);

  friend bool operator==(const FileError& a, const FileError& b) {
    return a.code == b.code && a.path == b.path && a.posixError == b.posixError;
  }

 private:
  std::string message_;
};

// Whether `error` says that a disk, or the user's quota on it, had no room
// for a write: a FileError `fileWriteOutOfSpace`, or a std::system_error
// (std::filesystem::filesystem_error included) of ENOSPC or EDQUOT. Such a
// failure says nothing of what was being written.
bool isOutOfSpaceError(const std::exception_ptr& error);

}  // namespace pelora
