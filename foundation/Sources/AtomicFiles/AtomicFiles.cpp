#include "AtomicFiles/AtomicFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <utility>

#include "URL/FileError.h"

namespace pelora {

namespace {

void writeAll(int fd, std::string_view bytes, const std::string& path) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw FileError::fromErrno(errno, path, true);
    }
    written += static_cast<std::size_t>(count);
  }
}

// Hidden, and unlikely to meet another writer's name.
std::string temporaryName(const std::string& name) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 10; ++i) suffix += digits[random() % 36];
  return "." + name + ".tmp-" + suffix;
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view contents) {
  const std::string path = target.string();
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  const std::string name = target.filename().string();

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = folder + "/" + temporaryName(name);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw FileError::fromErrno(errno, path, true);
  }
  if (fd < 0) throw FileError::fromErrno(EEXIST, path, true);
  try {
    writeAll(fd, contents, path);
    if (::fsync(fd) != 0) throw FileError::fromErrno(errno, path, true);
    if (::close(std::exchange(fd, -1)) != 0) throw FileError::fromErrno(errno, path, true);
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw FileError::fromErrno(errno, path, true);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename is durable once the folder is synced; a folder that cannot be
  // synced (some network file systems) still holds the new file.
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

}  // namespace pelora
