#include "FileEnumeration/FileOperations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "UserFiles/UserFiles.h"

namespace pelora {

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
