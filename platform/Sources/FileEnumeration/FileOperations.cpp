#include "FileEnumeration/FileOperations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "UserFiles/UserFiles.h"

namespace pelora {

void moveItemWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  if (error != EINVAL && error != ENOSYS) throw FileError::fromErrno(error, error == EEXIST ? to : from, true);
  // A file system without RENAME_NOREPLACE: check, then rename. The window
  // between the two is the best such a file system allows.
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) throw FileError::fromErrno(EEXIST, to, true);
  if (::rename(from.c_str(), to.c_str()) != 0) throw FileError::fromErrno(errno, from, true);
}

Data readFileContents(const std::string& path, std::uint64_t maximumBytes) {
  // A regular file only: a FIFO would hold the open and a device never end.
  const std::string bytes = readUserFile(path, maximumBytes);
  return Data(bytes.begin(), bytes.end());
}

bool fileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace pelora
