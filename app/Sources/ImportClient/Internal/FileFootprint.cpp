/*
 * Takes one stat of a path and packs it into a value whose equality compares every field.
 */
#include "ImportClient/Internal/FileFootprint.h"

#include <sys/stat.h>

namespace pelora {

std::optional<FileFootprint> fileFootprint(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const auto nanoseconds = [](const timespec& time) {
    // The cast makes the product 64-bit: 2 s and 5 ns give 2,000,000,005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  };
  return FileFootprint{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                       static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim),
                       nanoseconds(status.st_ctim)};
}

}  // namespace pelora
