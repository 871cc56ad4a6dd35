// A file written under a hidden temporary name in the folder of its
// destination, flushed to disk, then given its final name in one rename, so
// the final name only ever holds a complete file: a failed or cancelled
// write leaves the old file (or none) and no temporary file; one a killed
// process left is removed by the next export into its folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace pelora {

class StagedFile {
 public:
  // write(2) as the file takes its bytes; tests put a failing one in.
  using WriteFunction = std::function<ssize_t(int descriptor, const void* data, std::size_t size)>;

  // Creates ".<name>.<random>.partial" beside `destination`, exclusively,
  // with the usual permissions. Throws FileError naming `destination`.
  explicit StagedFile(std::filesystem::path destination, WriteFunction write = {});
  // Removes the temporary file unless it was promoted.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  const std::filesystem::path& temporaryPath() const { return temporary_; }

  // Whether a file name is one this writer gives its temporary files:
  // ".<name>.<ten of 0-9 and a-z>.partial".
  static bool isTemporaryName(std::string_view name);
  // Removes from `folder` itself (not from folders below it) the temporary
  // files that writers cut off left behind, a killed export's: those last
  // changed before every export and copy of this process still going began
  // (`StagingWriters`), so never one a writer still going may promote. A
  // folder that cannot be listed, or a file that cannot be removed, is
  // logged and passed over. Answers how many were removed.
  static std::size_t removeLeftovers(const std::filesystem::path& folder);

  // Writes all the bytes, then flushes them to disk and closes the file.
  // Throws FileError (a full disk: ENOSPC) naming the destination, since the
  // temporary name means nothing to the user.
  void write(const std::vector<std::uint8_t>& bytes);

  // Gives the written file the name `path` in the same folder. Replacing:
  // over whatever is there. Otherwise only when the name is free: answers
  // false, and keeps the temporary file, when it is taken. Throws FileError.
  bool promote(const std::filesystem::path& path, bool replacing);

 private:
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  WriteFunction write_;
  int descriptor_ = -1;
  bool promoted_ = false;
};

}  // namespace pelora
