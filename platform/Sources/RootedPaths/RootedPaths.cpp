/*
 * Builds the canonical strings behind the three path types and answers questions about them by
 * plain text work. The factories take in URLs, stored text or file-system paths, and normalise or
 * refuse them before a private constructor stores the result. Later operations rely on that:
 * containment compares prefixes, `rebased` and `decodedPathOf` cut substrings, and `resolved`
 * concatenates. A new way of constructing a value must therefore go through the same
 * normalisation.
 */
#include "RootedPaths/RootedPaths.h"

#include <stdexcept>

#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The canonical string of a file URL: its decoded, lexically normalised path
// written again by the one file-URL encoder.
std::string canonicalDirectory(const URL& url) { return url.lexicallyNormalized(true).absoluteString(); }

std::string canonicalFile(const URL& url) {
  // Rebuilding the URL from its path with the directory flag off is what drops a trailing "/", so
  // both spellings of a file end as one string.
  return URL::fileURL(url.lexicallyNormalized(false).path(), false).absoluteString();
}

// A relative segment that is not literally "." or ".." but decodes to one, or
// decodes to text holding "/", would climb or split once the joined URL is
// decoded: refuse it so a stored path can never escape its root. A decoded
// NUL byte is refused too: no file name holds one, and the system cuts a path
// there, so "..%00" would climb once the path reaches it.
bool isUnsafeEncodedSegment(std::string_view segment) {
  // Without a "%" nothing changes on decoding, and the caller has already dealt with literal "."
  // and "..".
  if (segment.find('%') == std::string_view::npos) return false;
  std::string decoded = percentDecodeLenient(segment);
  // "%2e%2e" decodes to ".." and "a%2Fb" to "a/b"; both are refused. The explicit length 2 keeps
  // the NUL in the search set, since a plain literal would end before it.
  return decoded == "." || decoded == ".." || decoded.find_first_of(std::string_view("/\0", 2)) != std::string::npos;
}

}  // namespace

// MARK: RootURL

std::optional<RootURL> RootURL::fromRawValue(std::string_view rawValue) {
  auto url = URL::fromString(rawValue);
  if (!url || !url->isFileURL()) return std::nullopt;
  return RootURL(canonicalDirectory(*url));
}

// Goes through the string so that URLs and stored text meet the same checks.
std::optional<RootURL> RootURL::fromURL(const URL& url) { return fromRawValue(url.absoluteString()); }

RootURL RootURL::fromUnsafeURL(const URL& url) {
  auto root = fromURL(url);
  if (!root) {
    reportIssue("RootURL made from a URL that is not a file URL: " + url.absoluteString());
    throw std::invalid_argument("not a file URL: " + url.absoluteString());
  }
  return *root;
}

RootURL RootURL::fromFileSystemPath(std::string_view path) {
  return RootURL(canonicalDirectory(URL::fileURL(path, true)));
}

// Dereferenced without a check: the stored string is canonical and so parses.
URL RootURL::url() const { return *URL::fromString(rawValue_); }

// The raw values are canonical ("file://" and an encoded absolute path), so
// their paths and names are cut from the text without parsing it again.
namespace {
constexpr std::size_t kSchemeAndHost = 7;  // "file://"

std::string decodedPathOf(const std::string& rawValue) {
  std::string path = percentDecodeLenient(std::string_view(rawValue).substr(kSchemeAndHost));
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

std::string RootURL::path() const { return decodedPathOf(rawValue_); }

RootURL RootURL::appendingDirectory(std::string_view path) const {
  return RootURL(canonicalDirectory(url().appending(path, DirectoryHint::isDirectory)));
}

URL RootURL::appendingPath(std::string_view path) const { return url().appending(path, DirectoryHint::inferFromPath); }

std::optional<RootURL> RootURL::parent() const {
  RootURL up(canonicalDirectory(url().deletingLastPathComponent()));
  // At the top, removing a component leads back to the same canonical string, and that equality is
  // how the top is recognised.
  if (up == *this) return std::nullopt;
  return up;
}

bool RootURL::contains(const URL& url) const {
  // Read as a root, the URL gains a trailing "/", so a folder written without one still matches.
  auto root = fromURL(url);
  return root && contains(*root);
}

bool RootURL::contains(const RootURL& other) const { return startsWith(other.rawValue_, rawValue_); }

bool RootURL::isAncestor(const RootURL& other) const { return other != *this && contains(other); }

std::optional<RootURL> RootURL::rebased(const RootURL& from, const RootURL& to) const {
  if (!from.contains(*this)) return std::nullopt;
  if (*this == from) return to;
  return fromRawValue(to.rawValue_ + rawValue_.substr(from.rawValue_.size()));
}

// MARK: AbsoluteURL

std::optional<AbsoluteURL> AbsoluteURL::fromRawValue(std::string_view rawValue) {
  auto url = URL::fromString(rawValue);
  if (!url || !url->isFileURL()) return std::nullopt;
  return AbsoluteURL(canonicalFile(*url));
}

std::optional<AbsoluteURL> AbsoluteURL::fromURL(const URL& url) { return fromRawValue(url.absoluteString()); }

AbsoluteURL AbsoluteURL::fromUnsafeURL(const URL& url) {
  auto absolute = fromURL(url);
  if (!absolute) {
    reportIssue("AbsoluteURL made from a URL that is not a file URL: " + url.absoluteString());
    throw std::invalid_argument("not a file URL: " + url.absoluteString());
  }
  return *absolute;
}

AbsoluteURL AbsoluteURL::fromFileSystemPath(std::string_view path) {
  return AbsoluteURL(canonicalFile(URL::fileURL(path, false)));
}

AbsoluteURL AbsoluteURL::fromPath(std::string_view path, const RootURL& root) {
  return AbsoluteURL(canonicalFile(root.url().appending(path, DirectoryHint::inferFromPath)));
}

AbsoluteURL AbsoluteURL::fromRelative(const RelativeURL& relative, const RootURL& root) {
  // A relative directory ends with "/", which is lost here, as this type has no directory form.
  return AbsoluteURL(canonicalFile(relative.resolved(root)));
}

URL AbsoluteURL::fileURL() const { return *URL::fromString(rawValue_); }

std::string AbsoluteURL::path() const { return decodedPathOf(rawValue_); }

std::string AbsoluteURL::lastPathComponent() const {
  if (rawValue_.size() <= kSchemeAndHost + 1) return "/";
  return percentDecodeLenient(std::string_view(rawValue_).substr(rawValue_.rfind('/') + 1));
}

std::optional<RootURL> AbsoluteURL::parent() const {
  auto root = RootURL::fromURL(fileURL().deletingLastPathComponent());
  // Only for the file-system root do the parent's string and this one coincide, since other values
  // here lack the trailing "/".
  if (!root || root->rawValue() == rawValue_) return std::nullopt;
  return root;
}

// MARK: RelativeURL

std::optional<RelativeURL> RelativeURL::fromRawValue(std::string_view rawValue) {
  if (rawValue.find("://") != std::string_view::npos) return std::nullopt;
  if (!rawValue.empty() && rawValue.front() == '/') return std::nullopt;
  if (rawValue.empty()) return RelativeURL();
  // Remembered now because splitting into segments loses the trailing "/".
  bool directory = rawValue.back() == '/';
  std::vector<std::string_view> kept;
  std::size_t i = 0;
  while (i < rawValue.size()) {
    std::size_t end = rawValue.find('/', i);
    if (end == std::string_view::npos) end = rawValue.size();
    std::string_view segment = rawValue.substr(i, end - i);
    i = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A ".." with nothing left to remove would leave the root, so the whole text is refused, not
      // clipped.
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    if (isUnsafeEncodedSegment(segment)) return std::nullopt;
    kept.push_back(segment);
  }
  std::string joined;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (k) joined += '/';
    joined.append(kept[k]);
  }
  // "a/./b/../c/" becomes "a/c/". Text that folds away entirely, such as "a/../", must stay empty:
  // a lone "/" would break the rule against a leading slash and double the root's own.
  if (!joined.empty() && directory) joined += '/';
  return RelativeURL(std::move(joined));
}

std::optional<RelativeURL> RelativeURL::fromURL(const URL& url, const RootURL& root) {
  auto asRoot = RootURL::fromURL(url);
  if (!asRoot || !startsWith(asRoot->rawValue(), root.rawValue())) return std::nullopt;
  std::string normal = url.lexicallyNormalized(url.hasDirectoryPath()).absoluteString();
  if (!startsWith(normal, root.rawValue())) return std::nullopt;
  return fromRawValue(std::string_view(normal).substr(root.rawValue().size()));
}

std::optional<RelativeURL> RelativeURL::fromPath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::nullopt;
  std::string absolute = "/" + std::string(path);
  bool directory = !path.empty() && path.back() == '/';
  std::string text = URL::fileURL(absolute, directory).absoluteString();
  return fromRawValue(std::string_view(text).substr(8));  // after "file:///"
}

std::string RelativeURL::path() const {
  std::string decoded = percentDecode(rawValue_).value_or(rawValue_);
  if (!decoded.empty() && decoded.back() == '/') decoded.pop_back();
  return decoded;
}

std::vector<std::string> RelativeURL::pathComponents() const {
  std::vector<std::string> components;
  std::size_t i = 0;
  while (i < rawValue_.size()) {
    std::size_t end = rawValue_.find('/', i);
    if (end == std::string::npos) end = rawValue_.size();
    // Skips the empty piece, so neither the root nor a trailing "/" yields an empty component:
    // "a/b/" gives "a" and "b".
    if (end > i) components.push_back(rawValue_.substr(i, end - i));
    i = end + 1;
  }
  return components;
}

bool RelativeURL::contains(const RelativeURL& other) const {
  if (rawValue_.empty()) return true;
  // "a/" contains "a/b" and "a/", but not "a", which is the string of a non-directory.
  if (rawValue_.back() == '/') return startsWith(other.rawValue_, rawValue_);
  return other.rawValue_ == rawValue_;
}

// Plain concatenation is enough: the root ends with "/" and the relative string never starts with
// one, so exactly one slash stands between them.
URL RelativeURL::resolved(const RootURL& root) const { return *URL::fromString(root.rawValue() + rawValue_); }

std::string RelativeURL::debugDescription() const { return rawValue_.empty() ? "(root)" : rawValue_; }

}  // namespace pelora
