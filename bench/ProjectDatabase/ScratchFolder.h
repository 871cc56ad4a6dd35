// A folder of a benchmark's own under the temporary folder, made empty and
// removed with what it holds when the benchmark ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace pelora::bench {

struct ScratchFolder {
  // "<temporary folder>/<prefix><pid>".
  explicit ScratchFolder(const std::string& prefix)
      : root(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path root;
};

}  // namespace pelora::bench
