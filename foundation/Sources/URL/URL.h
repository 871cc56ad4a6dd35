// `URL`: an immutable URL value, made for file URLs. It keeps one string
// (`absoluteString`) in which every character that may not stand in its part
// is percent-encoded, so equal locations written by this type compare equal as
// text. Paths are byte strings: Linux file names need not be UTF-8, and every
// byte outside the allowed set is written as a percent escape. Its JSON form
// (one string) is in URL/URLCoding.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelora {

// How `URL::appending` and `URL::fileURL` decide whether a path names a
// directory (a directory URL's path ends with "/").
enum class DirectoryHint { isDirectory, notDirectory, inferFromPath };

class URL {
 public:
  // Parses an absolute URL ("scheme:...") or a relative reference. Like the
  // lenient parsers of current platforms, characters that may not appear in a
  // part are percent-encoded rather than refused (a space becomes %20, a "%"
  // that starts no escape becomes %25). Only an empty text gives no value.
  static std::optional<URL> fromString(std::string_view text);

  // A file URL of a file-system path. A relative path is made absolute against
  // the current directory. With `isDirectory` the path ends with "/"; without,
  // trailing slashes are dropped (the root stays "file:///"). No disk access.
  static URL fileURL(std::string_view path, bool isDirectory);
  static URL fileURL(std::string_view path, DirectoryHint hint = DirectoryHint::inferFromPath);

  const std::string& absoluteString() const { return string_; }

  // The scheme as written (empty for a relative reference).
  std::string_view scheme() const;
  // True when the scheme is "file", ignoring ASCII case.
  bool isFileURL() const;
  // The host, when the URL has an authority ("" for file:///...).
  std::optional<std::string_view> host() const;
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;

  // The path as written, percent escapes kept.
  std::string_view encodedPath() const;
  // The path with percent escapes decoded (bytes), trailing "/" kept.
  std::string path() const;
  // The decoded path as the file system names it: one trailing "/" removed
  // unless the path is the root "/".
  std::string fileSystemPath() const;

  // True when the path ends with "/".
  bool hasDirectoryPath() const;
  // The decoded path components; an absolute path starts with "/".
  // "file:///a/b/" gives ["/", "a", "b"].
  std::vector<std::string> pathComponents() const;
  // The decoded last component ("/" for the root, "" for an empty path).
  std::string lastPathComponent() const;
  // The extension of the last component ("" when it has none).
  std::string pathExtension() const;

  // The URL of the folder holding this item (a directory URL). The root's
  // parent is the root itself.
  URL deletingLastPathComponent() const;
  // The last component without its extension; directory-ness is kept.
  URL deletingPathExtension() const;
  // Appends a plain (not encoded) path of one or more segments, percent-
  // encoding it. Directory-ness follows the hint; `inferFromPath` reads a
  // trailing "/" of `path`. Segments are not normalised.
  URL appending(std::string_view path, DirectoryHint hint = DirectoryHint::inferFromPath) const;

  // The file URL of this URL's decoded path with empty, "." and ".." segments
  // removed lexically (never above "/"). Scheme, host, query and fragment are
  // dropped. Decoding comes first, so %2F separates segments and %2E%2E
  // climbs. The result is a directory URL when `isDirectory` is set or when
  // the last segment was "." or "..". No disk access.
  URL lexicallyNormalized(bool isDirectory) const;
  // Lexical normalisation keeping this URL's own directory-ness.
  URL standardized() const;
  // The file URL with symbolic links of its existing part resolved (through
  // the file system); the missing rest of the path is appended lexically.
  // Not a file URL: returned unchanged.
  URL resolvingSymlinksInPath() const;

  friend bool operator==(const URL& a, const URL& b) { return a.string_ == b.string_; }
  friend bool operator<(const URL& a, const URL& b) { return a.string_ < b.string_; }

 private:
  URL() = default;
  std::string string_;
  // Offsets into string_; npos-free: absent parts have has* flags.
  std::size_t schemeEnd_ = 0;      // length of scheme (0 = none)
  std::size_t pathBegin_ = 0;
  std::size_t pathEnd_ = 0;
  std::size_t authorityBegin_ = 0; // valid when hasAuthority_
  bool hasAuthority_ = false;
  bool hasQuery_ = false;
  bool hasFragment_ = false;

  static URL parseNormalized(std::string text);
};

// Percent-encodes a plain path for a file URL: "/" and the characters
// A-Z a-z 0-9 - . _ ~ ! $ & ' ( ) * + , = : @ stay, every other byte becomes
// %XX with upper-case hex digits.
std::string percentEncodePath(std::string_view path);
// Decodes %XX escapes to bytes. Strict: a "%" not followed by two hex digits
// gives no value.
std::optional<std::string> percentDecode(std::string_view text);
// Decodes the valid %XX escapes and keeps any other "%" as it stands.
std::string percentDecodeLenient(std::string_view text);

// A path or name without the extension of its last component, by the usual
// path rules: the last "." of the last component starts the extension unless
// it is that component's first character. "IMG_1.CR2" gives "IMG_1",
// "/a/X.CR2.xmp" gives "/a/X.CR2", "/a.b/c" and ".hidden" stay as they are.
std::string deletingPathExtension(std::string_view path);
// The extension of the last component by the same rules ("" when none).
std::string pathExtension(std::string_view path);
// The name of the `number`th of several files that would take `path`: " "
// and the number put before the extension of its last component, by the
// same rules, or at its end. "IMG_0001.CR3" gives "IMG_0001 2.CR3",
// "/a/a.tar.gz" "/a/a.tar 12.gz" for 12, "README" "README 3", ".hidden"
// ".hidden 2", and one numbered already, "IMG 2.JPG", "IMG 2 3.JPG"; a
// number below 2 leaves `path` as it is.
std::string numberedPath(std::string_view path, std::int64_t number);

// The current directory, ending without "/" (the root is "/").
std::string currentDirectoryPath();

}  // namespace pelora

template <>
struct std::hash<pelora::URL> {
  std::size_t operator()(const pelora::URL& url) const noexcept {
    return std::hash<std::string>()(url.absoluteString());
  }
};
