// Stored file references: a folder that serves as a root (`RootURL`), a path
// below a root (`RelativeURL`) and one file named outright (`AbsoluteURL`).
// Each wraps one canonical string, built so that plain text operations are
// right: a root's string followed by a relative string is the absolute string
// of the item below the root, and lying below a root is a prefix test. SQL
// joins root and relative columns with || and relocates moved folders by
// replacing the root prefix; both rely on these strings.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "URL/URL.h"

namespace pelora {

class RelativeURL;

// In SQL each type is TEXT holding `rawValue()`, read back through
// `fromRawValue` (a rejected text fails the row as corrupted data); in JSON
// each is one string decoded the same way (RootedPaths/RootedPathsCoding.h).

// The string of a directory file URL: "file:///", an absolute, lexically
// normalised, percent-encoded path, always ending with "/".
class RootURL {
 public:
  static constexpr const char* typeName = "RootURL";

  // The file-system root, "file:///": the value a record holds before its
  // fields are decoded into it.
  RootURL() : rawValue_("file:///") {}

  // No value when the text does not parse or is not a file URL; otherwise the
  // URL normalised as a directory. This is also how stored text is read.
  static std::optional<RootURL> fromRawValue(std::string_view rawValue);
  static std::optional<RootURL> fromURL(const URL& url);
  // The same for a URL that the caller guarantees to be a file URL; any other
  // URL is a programming error (reported, then thrown as std::invalid_argument).
  static RootURL fromUnsafeURL(const URL& url);
  // A directory URL of a file-system path (relative paths are made absolute
  // against the current directory).
  static RootURL fromFileSystemPath(std::string_view path);

  const std::string& rawValue() const { return rawValue_; }
  URL url() const;
  // The decoded path without its trailing "/" ("/" for the file-system root).
  std::string path() const;

  // The path appended as a directory (percent-encoded; ".." climbs).
  RootURL appendingDirectory(std::string_view path) const;
  // The path appended, directory-ness from a trailing "/"; not normalised.
  URL appendingPath(std::string_view path) const;
  // The folder holding this root; no value for the file-system root.
  std::optional<RootURL> parent() const;

  // Whether the URL (as a root) lies at or below this root. The root folder
  // itself counts, with or without trailing slash; other schemes never do.
  bool contains(const URL& url) const;
  bool contains(const RootURL& other) const;
  // `contains`, but false for an equal root.
  bool isAncestor(const RootURL& other) const;
  // This root moved from `from` to `to`: no value unless this root lies at or
  // below `from`.
  std::optional<RootURL> rebased(const RootURL& from, const RootURL& to) const;

  const std::string& debugDescription() const { return rawValue_; }

  bool operator==(const RootURL&) const = default;
  friend auto operator<=>(const RootURL&, const RootURL&) = default;

 private:
  explicit RootURL(std::string rawValue) : rawValue_(std::move(rawValue)) {}
  std::string rawValue_;
};

// The string of a non-directory file URL: like a root but without trailing
// "/" (only the file-system root itself stays "file:///").
class AbsoluteURL {
 public:
  static constexpr const char* typeName = "AbsoluteURL";

  // The file-system root, "file:///": the value a record holds before its
  // fields are decoded into it.
  AbsoluteURL() : rawValue_("file:///") {}

  static std::optional<AbsoluteURL> fromRawValue(std::string_view rawValue);
  static std::optional<AbsoluteURL> fromURL(const URL& url);
  static AbsoluteURL fromUnsafeURL(const URL& url);
  static AbsoluteURL fromFileSystemPath(std::string_view path);
  // The root's URL with a plain (not encoded) path appended.
  static AbsoluteURL fromPath(std::string_view path, const RootURL& root);
  // The item below `root` that `relative` names.
  static AbsoluteURL fromRelative(const RelativeURL& relative, const RootURL& root);

  const std::string& rawValue() const { return rawValue_; }
  URL fileURL() const;
  // The decoded file-system path.
  std::string path() const;
  // The decoded file name.
  std::string lastPathComponent() const;
  // The folder holding the file; no value for the file-system root.
  std::optional<RootURL> parent() const;

  const std::string& debugDescription() const { return rawValue_; }

  bool operator==(const AbsoluteURL&) const = default;
  friend auto operator<=>(const AbsoluteURL&, const AbsoluteURL&) = default;

 private:
  explicit AbsoluteURL(std::string rawValue) : rawValue_(std::move(rawValue)) {}
  std::string rawValue_;
};

// A percent-encoded path below a root: no scheme, no leading "/", no empty,
// "." or ".." segments; a directory ends with "/"; empty for the root itself.
class RelativeURL {
 public:
  static constexpr const char* typeName = "RelativeURL";

  // Relative normalisation of stored text. No value for text that contains
  // "://", starts with "/", climbs above its root, or has a segment whose
  // percent-decoding is "." or ".." or contains "/" or a NUL byte (such a
  // segment would climb or split once the joined URL is decoded).
  static std::optional<RelativeURL> fromRawValue(std::string_view rawValue);
  // The URL's path below `root`; no value when it does not lie below it.
  static std::optional<RelativeURL> fromURL(const URL& url, const RootURL& root);
  // Percent-encodes a plain relative path; no value when it starts with "/"
  // or climbs above the root.
  static std::optional<RelativeURL> fromPath(std::string_view path);

  RelativeURL() = default;  // the root itself

  const std::string& rawValue() const { return rawValue_; }
  bool isRoot() const { return rawValue_.empty(); }
  // The decoded path (the raw value when it cannot be decoded) without one
  // trailing "/".
  std::string path() const;
  // The segments, still percent-encoded.
  std::vector<std::string> pathComponents() const;
  // The root contains everything; a directory contains what starts with its
  // string, itself included; anything else contains only itself.
  bool contains(const RelativeURL& other) const;
  URL resolved(const RootURL& root) const;
  // The raw value, or "(root)" when empty.
  std::string debugDescription() const;

  bool operator==(const RelativeURL&) const = default;
  friend auto operator<=>(const RelativeURL&, const RelativeURL&) = default;

 private:
  explicit RelativeURL(std::string rawValue) : rawValue_(std::move(rawValue)) {}
  std::string rawValue_;
};

}  // namespace pelora

template <>
struct std::hash<pelora::RootURL> {
  std::size_t operator()(const pelora::RootURL& v) const noexcept { return std::hash<std::string>()(v.rawValue()); }
};
template <>
struct std::hash<pelora::AbsoluteURL> {
  std::size_t operator()(const pelora::AbsoluteURL& v) const noexcept {
    return std::hash<std::string>()(v.rawValue());
  }
};
template <>
struct std::hash<pelora::RelativeURL> {
  std::size_t operator()(const pelora::RelativeURL& v) const noexcept {
    return std::hash<std::string>()(v.rawValue());
  }
};
