// How the copy engine reads a source file's bytes, the same way whether the
// file lies in a folder or on a camera: a content provider finds the content
// of a `SourceFile`, the content opens a stream, and the stream announces the
// file's size and date and hands out chunks until the end. Every failure is
// a `SourceFileReaderError`.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Coding/Date.h"
#include "TransferCore/FileReader.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/SourceFileReaderError.h"
#include "TransferCore/SourceRoot.h"
#include "URL/URL.h"

namespace pelora {

// One open pass over a file's bytes, read by one task at a time.
class SourceFileStream {
 public:
  virtual ~SourceFileStream() = default;
  // The size announced when the stream was opened.
  virtual std::int64_t byteCount() const = 0;
  virtual std::optional<Date> modified() const = 0;
  // At most `count` bytes (possibly fewer before the end), or none at the
  // end of the data. Throws `SourceFileReaderError`.
  virtual std::optional<std::vector<std::uint8_t>> read(std::int64_t count) = 0;
  // Never fails; a close error is dropped.
  virtual void close() = 0;
};

// One readable file; it keeps no state, so it can be opened again and again.
class SourceFileContent {
 public:
  virtual ~SourceFileContent() = default;
  // A fresh stream at the first byte. Throws `SourceFileReaderError`.
  virtual std::unique_ptr<SourceFileStream> open() const = 0;
};

// Where a transfer's source files come from. Used from any thread.
class SourceContentProviding {
 public:
  virtual ~SourceContentProviding() = default;
  // The content that reads `file`, or null when this provider cannot read it.
  virtual std::shared_ptr<const SourceFileContent> content(const SourceFile& file) const = 0;
  // Whether `root` can still be read now. Asked after a file failed, to tell
  // a source that went away from one unreadable file.
  virtual bool isAvailable(const SourceRoot& root) const = 0;

  // `content(file)`, or `unreadable` "The source does not hold this file."
  std::shared_ptr<const SourceFileContent> requireContent(const SourceFile& file) const;
};

// A plain file, read through a `FileReader`.
class FileContent final : public SourceFileContent {
 public:
  explicit FileContent(URL url) : url_(std::move(url)) {}
  const URL& url() const { return url_; }
  // A file that is missing or cannot be opened is `unreadable` with the
  // system's message.
  std::unique_ptr<SourceFileStream> open() const override;

 private:
  URL url_;
};

// A `FileReader` as a stream: its size and modification time at opening,
// reads of up to the asked count, and `truncated` at the end when the file
// changed size meanwhile.
class FileStream final : public SourceFileStream {
 public:
  explicit FileStream(FileReader reader) : reader_(std::move(reader)) {}
  std::int64_t byteCount() const override { return reader_.byteCount(); }
  std::optional<Date> modified() const override { return reader_.modified(); }
  std::optional<std::vector<std::uint8_t>> read(std::int64_t count) override;
  void close() override;

 private:
  FileReader reader_;
};

// The provider of folder sources.
class FolderContentProvider final : public SourceContentProviding {
 public:
  // For a folder file, the `FileContent` of its file URL (the root's text
  // followed by the path's); none for a camera file. The first content of a
  // root notes the file system its folder is on.
  std::shared_ptr<const SourceFileContent> content(const SourceFile& file) const override;
  // Whether a folder root's path still exists on the file system it was
  // first read on, that file system is still mounted from the same source,
  // a source that is a device or file (a card's "/dev/sdb1", an image a
  // FUSE driver reads) is still there, and the folder can still be listed;
  // false for a camera. A card pulled from a mount point that stays (fstab,
  // systemd, a hand-made folder) leaves the folder there, on the file system
  // below; one pulled from under a FUSE driver or a mount not yet undone
  // leaves its file system mounted with its files gone or unreadable: that
  // root is gone all the same.
  bool isAvailable(const SourceRoot& root) const override;

 private:
  // Where a root's folder was when its first content was given.
  struct Noted {
    std::uint64_t device = 0;
    // The mount holding it, when the mount table says: its mount point and
    // source.
    std::optional<std::pair<std::string, std::string>> mount;
  };
  mutable std::mutex mutex_;
  mutable std::map<std::string, Noted> devices_;
};

// The answer to one ranged read: the bytes, or the error that the device
// reported (an error wins over bytes given with it).
using RangeCompletion = std::function<void(std::optional<std::vector<std::uint8_t>> bytes, std::exception_ptr error)>;
// Asks a device for `length` bytes at `offset`; `completion` runs exactly
// once, on any thread but the one that asked.
using RangeRequest = std::function<void(std::int64_t offset, std::int64_t length, RangeCompletion completion)>;

// A blocking chunk reader over a device's asynchronous ranged reads (a
// camera's): each request asks for at least `rangeSize` bytes, never beyond
// the announced end, and smaller reads are served from the range fetched
// last. A read blocks its thread until the device answers, so the device
// must answer on another thread.
class RangeStream final : public SourceFileStream {
 public:
  // What a camera is asked for at once: 2 MiB.
  static constexpr std::int64_t cameraRangeSize = 2'097'152;

  RangeStream(std::int64_t byteCount, std::optional<Date> modified, RangeRequest request,
              std::int64_t rangeSize = cameraRangeSize);

  std::int64_t byteCount() const override { return byteCount_; }
  std::optional<Date> modified() const override { return modified_; }
  // The buffered bytes first (at most `count` of them, never more than are
  // buffered); with none buffered and the end not reached, fetches
  // min(byteCount − offset, max(count, rangeSize)) bytes at `offset`. A
  // device error is `unreadable` with its description; an answer with
  // neither bytes nor error is `unreadable` "No data and no error were
  // returned."; an empty answer ends the stream early.
  std::optional<std::vector<std::uint8_t>> read(std::int64_t count) override;
  void close() override {}

  std::int64_t rangeSize() const { return rangeSize_; }
  // The file position of the next fetch.
  std::int64_t offset() const { return offset_; }

 private:
  std::vector<std::uint8_t> fetch(std::int64_t length);

  std::int64_t byteCount_;
  std::optional<Date> modified_;
  RangeRequest request_;
  std::int64_t rangeSize_;
  std::int64_t offset_ = 0;
  std::vector<std::uint8_t> range_;
  std::size_t rangeStart_ = 0;  // bytes of `range_` already handed out
};

}  // namespace pelora
