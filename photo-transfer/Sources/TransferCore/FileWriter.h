// The plain-file writer of the copy engine: creates a file that must not
// exist yet, writes it, forces it to stable storage and closes it.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "URL/URL.h"

namespace pelora {

class FileWriterError : public std::exception {
 public:
  struct CloseFailed {
    URL url;
    std::string message;
    bool operator==(const CloseFailed&) const = default;
  };
  // Creating the file or writing to it failed.
  struct WriteFailed {
    URL url;
    std::string message;
    bool operator==(const WriteFailed&) const = default;
  };
  // Forcing the file to stable storage failed with this error number.
  struct FlushFailed {
    std::int32_t code = 0;
    bool operator==(const FlushFailed&) const = default;
  };
  using Case = std::variant<CloseFailed, WriteFailed, FlushFailed>;

  explicit FileWriterError(Case value);
  static FileWriterError closeFailed(URL url, std::string message) {
    return FileWriterError(CloseFailed{std::move(url), std::move(message)});
  }
  static FileWriterError writeFailed(URL url, std::string message) {
    return FileWriterError(WriteFailed{std::move(url), std::move(message)});
  }
  static FileWriterError flushFailed(std::int32_t code) { return FileWriterError(FlushFailed{code}); }

  const Case& value() const { return value_; }
  const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const FileWriterError& a, const FileWriterError& b) { return a.value_ == b.value_; }

 private:
  Case value_;
  std::string description_;
};

// While one lives, the writers of the process draw their new files from
// unnamed files made ahead for each folder, a batch at a time: on a file
// system without a journal, finding room for a new file right after the
// files before it were forced to the device passes over every recently
// freed entry of the folder's group, and copies that each make their file
// and then force it pay that search again and again; a batch made at once
// pays it about once. Files made ahead take the permission bits and the
// umask of their batch's making. At most a few batches are kept (those of
// the folders written last), so that a run into many folders holds few
// descriptors; each one to end closes the unnamed files left, which the
// file system frees (after a crash, the next mounting does where the file
// system keeps a journal; they hold no bytes), so that no volume stays busy
// after the run that wrote to it. A copy run holds one.
class FileCreationBatches {
 public:
  FileCreationBatches();
  ~FileCreationBatches();
  FileCreationBatches(const FileCreationBatches&) = delete;
  FileCreationBatches& operator=(const FileCreationBatches&) = delete;

  // Files made at once for a folder at the most (its first batches are
  // smaller), and how many may wait in all.
  static constexpr int batchSize = 32;
  static constexpr int heldAtMost = 64;
  // The files made ahead and closed without being used, since the process
  // began.
  static std::int64_t closedUnused();
};

// Used by one thread at a time. Messages are the C library's texts for the
// failed call's error number ("File exists", "No space left on device").
class FileWriter {
 public:
  // Creates the file exclusively (write-only, close-on-exec), with the
  // permission bits 0644 as reduced by the process's umask: unnamed first
  // and then linked to its path where the file system can, by name
  // elsewhere. Fails with `writeFailed` when anything exists at the path;
  // nothing is created then.
  explicit FileWriter(URL url);
  // Closes the file if it is still open; a close failure is dropped.
  ~FileWriter();
  FileWriter(FileWriter&& other) noexcept;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  FileWriter& operator=(FileWriter&&) = delete;

  // Writes all of `bytes` at the current position, continuing after
  // interrupted and short writes. Throws `writeFailed`.
  void write(std::span<const std::uint8_t> bytes);
  // Forces the written data to the storage device (fsync), then drops the
  // file's pages from the cache. Throws `flushFailed` with the error number.
  void flush();
  // Closes the file once; later calls do nothing. A failed close throws
  // `closeFailed` and is not retried.
  void close();

  const URL& url() const { return url_; }
  int fileDescriptor() const { return descriptor_; }
  bool closed() const { return closed_; }

 private:
  int descriptor_ = -1;
  bool closed_ = false;
  URL url_;
};

}  // namespace pelora
