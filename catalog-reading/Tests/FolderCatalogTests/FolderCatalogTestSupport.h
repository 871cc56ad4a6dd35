// What the folder catalog's tests share: files and metadata made in memory,
// and a metadata backend that answers from a table instead of the files.
#pragma once

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "CameraMetadata/MetadataFields.h"
#include "Concurrency/SystemRefusal.h"
#include "CameraMetadata/MetadataReader.h"
#include "FolderCatalog/FolderCatalog.h"
#include "FolderCatalog/FolderScanner.h"
#include "URL/FileError.h"

namespace pelora::testing {

inline RootURL testRoot() { return RootURL::fromFileSystemPath("/media/u/Card/"); }

inline FolderCatalog::File file(const std::string& path, std::int64_t size = 100, double modified = 1000,
                                const RootURL& root = testRoot()) {
  auto type = UTType::fromFilenameExtension(std::filesystem::path(path).extension().string().substr(1))
                  .value_or(UTType::data());
  return {root, *RelativeURL::fromPath(path), type, size, Date(modified)};
}

inline ImageMetadata metadata(std::optional<CaptureDateTime> taken, std::optional<std::int64_t> rating) {
  ImageMetadata value;
  value.captureDateTime = taken;
  value.rating = rating;
  return value;
}

// Answers every field it is asked for; DateTimeOriginal and Rating come from
// the table of file names, and a name listed as failing throws. Counts the
// files it reads.
class TableBackend final : public MetadataBackend {
 public:
  struct Values {
    std::optional<DateTimeOriginalValue> taken;
    std::optional<std::int64_t> rating;
  };
  std::map<std::string, Values> values;
  std::set<std::string> failing;
  // Names whose read fails as a system call fails, with this error number.
  std::map<std::string, int> systemFailures;
  // Names whose read the system refuses a thread, as a decoder's may be.
  std::set<std::string> refusedThreads;

  std::string name() const override { return "Table"; }
  bool supports(AnyMetadataField, const UTType&) const override { return true; }
  MetadataValues read(const std::vector<AnyMetadataField>&, const URL& url) const override {
    const std::string name = url.lastPathComponent();
    {
      std::lock_guard lock(mutex_);
      reads_.push_back(name);
    }
    if (failing.contains(name)) throw std::runtime_error("cannot read " + name);
    if (auto code = systemFailures.find(name); code != systemFailures.end())
      throw FileError::fromErrno(code->second, url.fileSystemPath());
    if (refusedThreads.contains(name)) throw SystemRefusalError(EAGAIN, "The system refused to start a thread");
    std::vector<MetadataEntry> entries;
    if (auto found = values.find(name); found != values.end()) {
      if (found->second.taken) entries.emplace_back(MetadataFields::DateTimeOriginal, *found->second.taken);
      if (found->second.rating) entries.emplace_back(MetadataFields::Rating, *found->second.rating);
    }
    return MetadataValues(std::move(entries), {});
  }

  std::vector<std::string> reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  void forgetReads() {
    std::lock_guard lock(mutex_);
    reads_.clear();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::string> reads_;
};

inline FolderCatalog::FolderScanner tableScanner(const RootURL& root, const std::shared_ptr<TableBackend>& backend) {
  return FolderCatalog::FolderScanner(root, ImageMetadataReader(MetadataReader(backend)),
                                      XMPSidecarReader{MetadataReader(backend)});
}

}  // namespace pelora::testing
