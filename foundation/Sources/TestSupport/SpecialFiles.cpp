#include "TestSupport/SpecialFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace pelora::testing {

const std::vector<SpecialFile>& specialFiles() {
  static const std::vector<SpecialFile> all{SpecialFile::fifo, SpecialFile::linkToDevZero, SpecialFile::folder,
                                            SpecialFile::huge};
  return all;
}

std::string describe(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::fifo: return "a FIFO";
    case SpecialFile::linkToDevZero: return "a link to /dev/zero";
    case SpecialFile::folder: return "a folder";
    case SpecialFile::huge: return "a file of 8 GiB";
  }
  return "?";
}

void placeSpecialFile(const std::filesystem::path& path, SpecialFile kind) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::remove_all(path, ignored);
  fs::create_directories(path.parent_path());
  const auto fail = [&](const char* what) {
    throw std::runtime_error(std::string("cannot make ") + what + " at " + path.string() + ": " +
                             std::strerror(errno));
  };
  switch (kind) {
    case SpecialFile::fifo:
      if (::mkfifo(path.c_str(), 0600) != 0) fail("a FIFO");
      return;
    case SpecialFile::linkToDevZero:
      fs::create_symlink("/dev/zero", path);
      return;
    case SpecialFile::folder:
      fs::create_directory(path);
      return;
    case SpecialFile::huge: {
      // Sparse: it takes no room on the disk.
      const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (descriptor < 0) fail("a file");
      const bool sized = ::ftruncate(descriptor, off_t(8) << 30) == 0;
      ::close(descriptor);
      if (!sized) fail("a file of 8 GiB");
      return;
    }
  }
}

}  // namespace pelora::testing
