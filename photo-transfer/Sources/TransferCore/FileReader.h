// The plain-file reader of the copy engine: one open file read in
// caller-sized chunks, with the page cache dropped behind each chunk, that
// notices at the end when the file's size changed since it was opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/Date.h"
#include "URL/URL.h"

namespace pelora {

class FileReaderError : public std::exception {
 public:
  struct CloseFailed {
    URL url;
    std::string message;
    bool operator==(const CloseFailed&) const = default;
  };
  // Opening the file, reading its status, or reading from it failed.
  struct ReadFailed {
    URL url;
    std::string message;
    bool operator==(const ReadFailed&) const = default;
  };
  // The end of the file came after `read` bytes; it held `expected` when it
  // was opened.
  struct SizeChanged {
    URL url;
    std::int64_t expected = 0;
    std::int64_t read = 0;
    bool operator==(const SizeChanged&) const = default;
  };
  using Case = std::variant<CloseFailed, ReadFailed, SizeChanged>;

  explicit FileReaderError(Case value);
  static FileReaderError closeFailed(URL url, std::string message) {
    return FileReaderError(CloseFailed{std::move(url), std::move(message)});
  }
  static FileReaderError readFailed(URL url, std::string message) {
    return FileReaderError(ReadFailed{std::move(url), std::move(message)});
  }
  static FileReaderError sizeChanged(URL url, std::int64_t expected, std::int64_t read) {
    return FileReaderError(SizeChanged{std::move(url), expected, read});
  }

  const Case& value() const { return value_; }
  const URL& url() const;
  const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const FileReaderError& a, const FileReaderError& b) { return a.value_ == b.value_; }

 private:
  Case value_;
  std::string description_;
};

// Used by one thread at a time. Messages are the C library's texts for the
// failed call's error number ("No such file or directory").
class FileReader {
 public:
  // Opens the file read-only and reads its size and modification time from
  // the open descriptor. Throws `readFailed`; nothing stays open then.
  explicit FileReader(URL url);
  // Closes the file if it is still open; a close failure is dropped.
  ~FileReader();
  FileReader(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  FileReader& operator=(FileReader&&) = delete;

  // The next bytes of the file, at most `count` (fewer only at the end), or
  // no value at the end of the file. At the end, a file that did not hold
  // `byteCount` bytes throws `sizeChanged`; a failed read throws
  // `readFailed`. The pages just read are dropped from the cache: a copy
  // reads each byte once, and caching it would only evict other data.
  // A `count` of 0 returns an empty array.
  std::optional<std::vector<std::uint8_t>> read(std::size_t count);

  // Closes the file once; later calls do nothing. A failed close throws
  // `closeFailed` and is not retried.
  void close();

  const URL& url() const { return url_; }
  int fileDescriptor() const { return descriptor_; }
  bool closed() const { return closed_; }
  // The size and modification time when the file was opened.
  std::int64_t byteCount() const { return byteCount_; }
  Date modified() const { return modified_; }
  std::int64_t bytesRead() const { return bytesRead_; }

 private:
  URL url_;
  int descriptor_ = -1;
  bool closed_ = false;
  std::int64_t byteCount_ = 0;
  Date modified_;
  std::int64_t bytesRead_ = 0;
};

}  // namespace pelora
