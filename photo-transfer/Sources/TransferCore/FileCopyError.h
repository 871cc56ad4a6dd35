// Why a source file was not delivered: reported per file by a transfer run,
// carried by its delivery record and stored by the ledger as JSON.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "URL/URL.h"

namespace pelora {

class SourceFileReaderError;

// JSON: an object whose "kind" names the case, then its payload keys in this
// order: {"kind": "sourceTruncated", "url": "file:///...", "expected": 10,
// "read": 7}; {"kind": "sourceUnreadable", "url", "message"};
// {"kind": "sourceUnstable", "url"}; {"kind": "templateInputsFailed", "url",
// "message"}; {"kind": "templateRefused", "url", "message"};
// {"kind": "cancelled"}. An unknown kind fails to decode with
// "No FileCopyError is named <kind>".
class FileCopyError : public std::exception {
 public:
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };
  // The source ended after `read` bytes although `expected` were announced
  // when it was opened (or delivered more than announced).
  struct SourceTruncated {
    URL url;
    std::int64_t expected = 0;
    std::int64_t read = 0;
    bool operator==(const SourceTruncated&) const = default;
  };
  // Opening or reading the source failed.
  struct SourceUnreadable {
    URL url;
    std::string message;
    bool operator==(const SourceUnreadable&) const = default;
  };
  // A second reading of the source gave a different content hash.
  struct SourceUnstable {
    URL url;
    bool operator==(const SourceUnstable&) const = default;
  };
  // The values the destination path template needs could not be read.
  struct TemplateInputsFailed {
    URL url;
    std::string message;
    bool operator==(const TemplateInputsFailed&) const = default;
  };
  // The path template cannot place the file: it is not valid, or gives a
  // path that would write outside the roots. `message` says which.
  struct TemplateRefused {
    URL url;
    std::string message;
    bool operator==(const TemplateRefused&) const = default;
  };
  using Case =
      std::variant<Cancelled, SourceTruncated, SourceUnreadable, SourceUnstable, TemplateInputsFailed, TemplateRefused>;

  explicit FileCopyError(Case value);
  // The file's error for a failure to read it.
  FileCopyError(const SourceFileReaderError& error, const URL& url);

  static FileCopyError cancelled() { return FileCopyError(Cancelled{}); }
  static FileCopyError sourceTruncated(URL url, std::int64_t expected, std::int64_t read) {
    return FileCopyError(SourceTruncated{std::move(url), expected, read});
  }
  static FileCopyError sourceUnreadable(URL url, std::string message) {
    return FileCopyError(SourceUnreadable{std::move(url), std::move(message)});
  }
  static FileCopyError sourceUnstable(URL url) { return FileCopyError(SourceUnstable{std::move(url)}); }
  static FileCopyError templateInputsFailed(URL url, std::string message) {
    return FileCopyError(TemplateInputsFailed{std::move(url), std::move(message)});
  }
  static FileCopyError templateRefused(URL url, std::string message) {
    return FileCopyError(TemplateRefused{std::move(url), std::move(message)});
  }

  const Case& value() const { return value_; }
  const char* what() const noexcept override { return description_.c_str(); }
  friend bool operator==(const FileCopyError& a, const FileCopyError& b) { return a.value_ == b.value_; }
  // The case's position, then its payload in order.
  void hashInto(Hasher& hasher) const;

 private:
  Case value_;
  std::string description_;
};

template <>
struct Codable<FileCopyError> {
  static void encode(Encoder& encoder, const FileCopyError& error);
  static FileCopyError decode(const Decoder& decoder);
};

}  // namespace pelora
