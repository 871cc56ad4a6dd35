#include "URL/FileError.h"

#include <cerrno>

namespace pelora {

FileError::FileError(Code code, std::string path, int posixError)
    : code(code), path(std::move(path)), posixError(posixError) {
  message_ = text(code);
  if (!this->path.empty()) message_ += " (" + this->path + ")";
}

FileError FileError::fromErrno(int posixError, std::string path, bool writing) {
  switch (posixError) {
    case ENOENT:
    case ENOTDIR:
      return FileError(Code::fileNoSuchFile, std::move(path), posixError);
    case EACCES:
    case EPERM:
      if (!writing) return FileError(Code::fileReadNoPermission, std::move(path), posixError);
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
  }
  return "The file couldn’t be opened.";
}

}  // namespace pelora
