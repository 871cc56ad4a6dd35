/*
 * Turns error codes and errno values into file errors whose message is composed once, in the
 * constructor, so that what() only hands out a stored string. fromErrno picks the code and always
 * passes the number on, which lets isOutOfSpaceError recognise a full disk even when the code is a
 * general one.
 */
#include "URL/FileError.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace pelora {

FileError::FileError(Code code, std::string path, int posixError)
    : code(code), path(std::move(path)), posixError(posixError) {
  // The parameter `path` has been moved from by now, so the body must read the member through
  // `this->path`.
  if (this->path.empty()) {
    message_ = text(code);
    return;
  }
  const std::string name = "“" + std::filesystem::path(this->path).filename().string() + "”";
  switch (code) {
    case Code::fileWriteOutOfSpace:
      message_ = posixError == EDQUOT ? "There isn’t enough space left in your disk quota to save " + name + "."
                                      : "There isn’t enough space on the disk to save " + name + ".";
      return;
    case Code::fileWriteNoPermission:
      message_ = "You don’t have permission to save the file " + name + ".";
      return;
    case Code::fileWriteVolumeReadOnly:
      message_ = "The file " + name + " couldn’t be saved because the volume is read-only.";
      return;
    default:
      // The other codes show the whole path rather than the name: "The file couldn’t be saved.
      // (/a/b.jpg)".
      message_ = std::string(text(code)) + " (" + this->path + ")";
      return;
  }
}

FileError FileError::fromErrno(int posixError, std::string path, bool writing) {
  switch (posixError) {
    case ENOENT:
    case ENOTDIR:
      return FileError(Code::fileNoSuchFile, std::move(path), posixError);
    case EACCES:
    case EPERM:
      return FileError(writing ? Code::fileWriteNoPermission : Code::fileReadNoPermission, std::move(path),
                       posixError);
    case ENOSPC:
    case EDQUOT:
      // A full disk or a read-only volume explains a failed write only. When reading, these
      // numbers leave the switch and become fileReadUnknown, with posixError still set.
      if (writing) return FileError(Code::fileWriteOutOfSpace, std::move(path), posixError);
      break;
    case EROFS:
      if (writing) return FileError(Code::fileWriteVolumeReadOnly, std::move(path), posixError);
      break;
    default:
      break;
  }
  return FileError(writing ? Code::fileWriteUnknown : Code::fileReadUnknown, std::move(path), posixError);
}

const char* FileError::text(Code code) {
  switch (code) {
    case Code::fileNoSuchFile: return "The file doesn’t exist.";
    case Code::fileVolumeNotMounted: return "The file couldn’t be opened because its volume isn’t mounted.";
    case Code::fileReadNoPermission: return "You don’t have permission to view the file.";
    case Code::fileReadCorruptFile: return "The file couldn’t be opened because it isn’t in the correct format.";
    case Code::fileReadUnknown: return "The file couldn’t be opened.";
    case Code::fileWriteUnknown: return "The file couldn’t be saved.";
    case Code::fileWriteOutOfSpace: return "There isn’t enough space on the disk to save the file.";
    case Code::fileWriteNoPermission: return "You don’t have permission to save the file.";
    case Code::fileWriteVolumeReadOnly: return "The file couldn’t be saved because the volume is read-only.";
  }
  // Reached only by a value that is none of the enumerators, since each of them returns above.
  return "The file couldn’t be opened.";
}

bool isOutOfSpaceError(const std::exception_ptr& error) {
  const auto isFull = [](int number) { return number == ENOSPC || number == EDQUOT; };
  try {
    // A null pointer must not be rethrown; it skips to the final false.
    if (error) std::rethrow_exception(error);
  } catch (const FileError& file) {
    return file.code == FileError::Code::fileWriteOutOfSpace || isFull(file.posixError);
  } catch (const std::system_error& system) {
    const auto& category = system.code().category();
    // The same number means something else in another category, so it counts only in the two that
    // can carry errno values.
    return (category == std::generic_category() || category == std::system_category()) &&
           isFull(system.code().value());
  } catch (...) {
  }
  return false;
}

}  // namespace pelora
