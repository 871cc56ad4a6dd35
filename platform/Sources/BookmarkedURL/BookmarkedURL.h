// `BookmarkedURL`: a bookmark of a file or folder together with the URL it
// last resolved to. Resolving returns where the item is now (it follows moves
// and renames), refreshes stale bookmark data, and reports an item that was
// moved into a Trash as missing. `ScopedURL` holds access to a URL for as
// long as it lives. On this platform there are no security scopes: starting
// access always reports that no scope was needed, and nothing is stopped.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "Bookmarks/Bookmarks.h"
#include "Coding/Coding.h"
#include "Coding/Data.h"
#include "URL/FileError.h"
#include "URL/URL.h"

namespace pelora {

// Whether the URL lies in a Trash: a path component ".Trash", ".Trashes" or
// ".Trash-<uid>", or a place at or below the home Trash.
bool isInTrash(const URL& url);

// Security-scoped access. Linux has no security scopes, so starting reports
// false (no scope needed) and stopping does nothing.
bool startAccessingSecurityScopedResource(const URL& url);
void stopAccessingSecurityScopedResource(const URL& url);

// Holds access to a URL from its creation until its release. A reference
// object: made by `ScopedURL::make`, shared, never copied.
class ScopedURL {
 public:
  static std::shared_ptr<ScopedURL> make(const URL& url);
  ~ScopedURL();
  ScopedURL(const ScopedURL&) = delete;
  ScopedURL& operator=(const ScopedURL&) = delete;

  const URL& url() const { return url_; }
  bool didStart() const { return didStart_; }

  friend bool operator==(const ScopedURL& a, const ScopedURL& b) {
    return a.url_ == b.url_ && a.didStart_ == b.didStart_;
  }

 private:
  explicit ScopedURL(const URL& url);
  URL url_;
  bool didStart_ = false;
};

class BookmarkedURL {
 public:
  // Makes a bookmark of an existing item. A `relativeTo` equal to `url` is
  // dropped. Throws FileError when the item cannot be bookmarked.
  explicit BookmarkedURL(const URL& url, const std::optional<URL>& relativeTo = std::nullopt);
  // A stored bookmark, as decoded.
  BookmarkedURL(Data bookmarkData, URL currentUrl, std::optional<URL> relativeToUrl);
  // Held by settings and project records alike: copies, moves and
  // destruction compile once, in the source.
  BookmarkedURL(const BookmarkedURL&);
  BookmarkedURL(BookmarkedURL&&) noexcept;
  BookmarkedURL& operator=(const BookmarkedURL&);
  BookmarkedURL& operator=(BookmarkedURL&&) noexcept;
  ~BookmarkedURL();

  const Data& bookmarkData() const { return bookmarkData_; }
  const URL& currentUrl() const { return currentUrl_; }
  const std::optional<URL>& relativeToUrl() const { return relativeToUrl_; }

  // Resolves the bookmark, stores the refreshed data and the new current URL,
  // and returns that URL. Throws the resolution's FileError (value unchanged),
  // the error of re-making stale data (value unchanged), or fileNoSuchFile
  // for an item in a Trash (the value then holds the Trash location).
  URL resolveUrl();
  // The same; volumes are never mounted on this platform either way.
  URL resolveUrlWithoutMounting();
  // Resolves a copy; this value stays as it was.
  URL resolveUrlWithoutUpdatingBookmark() const;
  // `resolveUrl`, then access to the result for the returned object's life.
  std::shared_ptr<ScopedURL> resolveScopedUrl();

  // `resolveUrl`, then runs `body` with the URL while access is held.
  template <class Body>
  decltype(auto) withResolvedUrl(Body&& body) {
    URL url = resolveUrl();
    AccessScope scope(url);
    return std::forward<Body>(body)(url);
  }

  // Equal when the current URLs, with symbolic links resolved, are equal.
  // The resolved URL is computed once, when the current URL is set, so
  // comparing and hashing never touch the disk.
  friend bool operator==(const BookmarkedURL& a, const BookmarkedURL& b) {
    return a.resolvedCurrentUrl_ == b.resolvedCurrentUrl_;
  }
  std::size_t hashValue() const { return std::hash<URL>()(resolvedCurrentUrl_); }

  // Starts access on creation and stops it on destruction when it started.
  class AccessScope {
   public:
    explicit AccessScope(const URL& url) : url_(url), didStart_(startAccessingSecurityScopedResource(url)) {}
    ~AccessScope() {
      if (didStart_) stopAccessingSecurityScopedResource(url_);
    }
    AccessScope(const AccessScope&) = delete;
    AccessScope& operator=(const AccessScope&) = delete;
    bool didStart() const { return didStart_; }

   private:
    URL url_;
    bool didStart_;
  };

 private:
  URL resolve(BookmarkResolutionOptions options);
  void setCurrentUrl(URL url);

  Data bookmarkData_;
  URL currentUrl_;
  std::optional<URL> relativeToUrl_;
  URL resolvedCurrentUrl_;
};

// A type that names the URL to use when no bookmark is stored or it cannot
// be resolved: `static URL defaultURL();`.
template <class T>
concept DefaultableURL = requires {
  { T::defaultURL() } -> std::convertible_to<URL>;
};

// A bookmark with a fallback URL; resolving never fails.
template <DefaultableURL Default>
struct BookmarkedURLWithDefault {
  std::optional<BookmarkedURL> bookmarkedUrl;

  BookmarkedURLWithDefault() = default;
  // Throws FileError when the URL cannot be bookmarked.
  explicit BookmarkedURLWithDefault(const URL& url) : bookmarkedUrl(BookmarkedURL(url)) {}

  // Replaces the bookmark; on failure the old one stays and the error is thrown.
  void bookmark(const URL& url) { bookmarkedUrl = BookmarkedURL(url); }

  // The resolved URL of a copy, or the default URL; the value stays as it was.
  URL resolvedUrlWithoutUpdatingBookmark() const {
    if (!bookmarkedUrl) return Default::defaultURL();
    try {
      BookmarkedURL copy = *bookmarkedUrl;
      return copy.resolveUrl();
    } catch (const std::exception&) {
      return Default::defaultURL();
    }
  }
  // As above, but keeps a refreshed bookmark and new current URL.
  URL resolveUrl() {
    if (!bookmarkedUrl) return Default::defaultURL();
    try {
      return bookmarkedUrl->resolveUrl();
    } catch (const std::exception&) {
      return Default::defaultURL();
    }
  }
  template <class Body>
  decltype(auto) withResolvedUrl(Body&& body) {
    URL url = resolveUrl();
    BookmarkedURL::AccessScope scope(url);
    return std::forward<Body>(body)(url);
  }

  bool operator==(const BookmarkedURLWithDefault&) const = default;
  static constexpr auto codingFields() {
    return std::tuple{field("bookmarkedUrl", &BookmarkedURLWithDefault::bookmarkedUrl)};
  }
};

// Bookmarks keyed by the URL they were saved for (exact URL equality).
struct BookmarkedURLs {
  struct MissingBookmarkForURLError : std::runtime_error {
    MissingBookmarkForURLError() : std::runtime_error("No bookmark is saved for the URL.") {}
  };

  std::map<URL, BookmarkedURL> bookmarks;

  // Makes a bookmark of `url` and stores it under `url`, replacing an earlier
  // one. On failure logs it, leaves the map as it was and throws.
  void saveBookmark(const URL& url, const std::optional<URL>& relativeTo = std::nullopt);
  std::optional<BookmarkedURL> get(const URL& url) const;
  // Stores a bookmark under the URL; no value removes the entry.
  void set(const URL& url, std::optional<BookmarkedURL> bookmark);
  bool hasBookmark(const URL& url) const { return bookmarks.count(url) != 0; }
  // Resolves a copy of the stored bookmark; no value (logged) when none is
  // stored. The stored entry stays as it was.
  std::optional<URL> getResolvedUrl(const URL& url) const;
  // Resolves a copy of the stored bookmark and runs `body` with access held;
  // once the body has succeeded the refreshed copy is stored back. Throws
  // MissingBookmarkForURLError, without calling the body, when none is stored.
  template <class Body>
  decltype(auto) withResolvedUrl(const URL& url, Body&& body) {
    auto entry = bookmarks.find(url);
    if (entry == bookmarks.end()) throw MissingBookmarkForURLError();
    BookmarkedURL copy = entry->second;
    if constexpr (std::is_void_v<decltype(copy.withResolvedUrl(std::forward<Body>(body)))>) {
      copy.withResolvedUrl(std::forward<Body>(body));
      bookmarks.insert_or_assign(url, std::move(copy));
    } else {
      auto result = copy.withResolvedUrl(std::forward<Body>(body));
      bookmarks.insert_or_assign(url, std::move(copy));
      return result;
    }
  }

  bool operator==(const BookmarkedURLs&) const = default;
};

// JSON forms: {"bookmarkData": Base64, "currentUrl": URL string,
// "relativeToUrl": URL string (only when present)}; a collection is
// {"bookmarks": [url, bookmark, url, bookmark, ...]}.
template <>
struct Codable<BookmarkedURL> {
  static void encode(Encoder& encoder, const BookmarkedURL& value);
  static BookmarkedURL decode(const Decoder& decoder);
};
template <>
struct Codable<BookmarkedURLs> {
  static void encode(Encoder& encoder, const BookmarkedURLs& value);
  static BookmarkedURLs decode(const Decoder& decoder);
};

}  // namespace pelora

template <>
struct std::hash<pelora::BookmarkedURL> {
  std::size_t operator()(const pelora::BookmarkedURL& value) const noexcept { return value.hashValue(); }
};
