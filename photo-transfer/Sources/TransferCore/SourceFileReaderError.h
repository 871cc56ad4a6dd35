// Why reading a source file failed: the error of every source stream, of the
// source file reader and of the copier's reading side.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <variant>

namespace pelora {

class SourceFileReaderError : public std::exception {
 public:
  // The content was not found, or opening or reading it failed.
  struct Unreadable {
    std::string message;
    bool operator==(const Unreadable&) const = default;
  };
  // The stream ended after `read` bytes although it announced `expected`
  // (or went on past them).
  struct Truncated {
    std::int64_t expected = 0;
    std::int64_t read = 0;
    bool operator==(const Truncated&) const = default;
  };
  // The reading task was cancelled between chunks.
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };
  // Reading the source again gave another content hash.
  struct Unstable {
    bool operator==(const Unstable&) const = default;
  };
  using Case = std::variant<Unreadable, Truncated, Cancelled, Unstable>;

  explicit SourceFileReaderError(Case value);
  static SourceFileReaderError unreadable(std::string message) {
    return SourceFileReaderError(Unreadable{std::move(message)});
  }
  static SourceFileReaderError truncated(std::int64_t expected, std::int64_t read) {
    return SourceFileReaderError(Truncated{expected, read});
  }
  static SourceFileReaderError cancelled() { return SourceFileReaderError(Cancelled{}); }
  static SourceFileReaderError unstable() { return SourceFileReaderError(Unstable{}); }

  const Case& value() const { return value_; }
  const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const SourceFileReaderError& a, const SourceFileReaderError& b) {
    return a.value_ == b.value_;
  }

 private:
  Case value_;
  std::string description_;
};

}  // namespace pelora
