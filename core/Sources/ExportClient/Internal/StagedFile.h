// A file written under a hidden temporary name in the folder of its
// destination, flushed to disk, then given its final name in one rename, so
// the final name only ever holds a complete file: a failed or cancelled
// write leaves the old file (or none) and no temporary file. The writer
// claims its temporary file from its creation until it is renamed or removed
// (`StagingClaim`), so that the file one a killed process left is removed by
// the next export into its folder, and never one of an export still going.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace pelora {

class StagingClaim;

class StagedFile {
 public:
  // write(2) as the file takes its bytes; tests put a failing one in.
  using WriteFunction = std::function<ssize_t(int descriptor, const void* data, std::size_t size)>;

  // Creates ".<name>.<random>.partial" beside `destination`, exclusively,
  // with the usual permissions, and claims it. Throws FileError naming
  // `destination`.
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
  // files that writers cut off left behind, a killed export's: those whose
  // claim no writer holds any more, so never one of a writer still going,
  // in this process or another. A folder that cannot be listed is logged
  // and passed over. Answers how many were removed.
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
  std::unique_ptr<StagingClaim> claim_;
  bool promoted_ = false;
};

}  // namespace pelora
