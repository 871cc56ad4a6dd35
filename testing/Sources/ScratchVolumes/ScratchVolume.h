// A small tmpfs mounted on a fresh folder, for tests that need a file system
// that fills up or refuses writes. Mounting needs root (CAP_SYS_ADMIN);
// `unavailable()` says why it cannot be done here so that tests can skip.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport/TestSupport.h"

namespace pelora::testing {

class ScratchVolume {
 public:
  // Why no scratch volume can be mounted here, or no value when one can
  // (tried once).
  static std::optional<std::string> unavailable();

  // Mounts a tmpfs of `byteCount` bytes (rounded up to whole pages). Throws
  // std::runtime_error with the system's reason when it cannot.
  explicit ScratchVolume(std::size_t byteCount = 1 << 20);
  // Unmounts (lazily, should a test leave a file open) and removes the folder.
  ~ScratchVolume();
  ScratchVolume(const ScratchVolume&) = delete;
  ScratchVolume& operator=(const ScratchVolume&) = delete;

  // The mount point.
  const std::filesystem::path& path() const { return mountPoint_; }
  // Makes the volume refuse every write from now on (EROFS).
  void remountReadOnly();

 private:
  TemporaryDirectory folder_;
  std::filesystem::path mountPoint_;
  bool mounted_ = false;
};

}  // namespace pelora::testing
