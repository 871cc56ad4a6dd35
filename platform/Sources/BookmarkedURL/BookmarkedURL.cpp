/*
 * Makes, resolves and stores bookmarks, and holds access to URLs while they are used. The public
 * resolving methods all lead to the private resolve, which refreshes stale data and records the
 * new location before it rejects an item in a Trash. Methods that must leave a bookmark unchanged
 * resolve a copy. Equality and hashing rest on a symlink-resolved URL, which the constructors and
 * setCurrentUrl keep in step with the current URL.
 */
#include "BookmarkedURL/BookmarkedURL.h"
#include "Dumping/Dump.h"

#include <cstdio>

#include "FreedesktopTrash/Trash.h"
#include "Logging/Logger.h"
#include "URL/URLCoding.h"

namespace pelora {
namespace {

// A function-local static is built at first use, so logging also works when a bookmark is made
// during static initialisation.
const Logger& bookmarkLog() {
  static const Logger logger("BookmarkedURL", "BookmarkedURL");
  return logger;
}

const Logger& scopeLog() {
  static const Logger logger("ScopedURL", "BookmarkedURL");
  return logger;
}

std::string describe(const URL& url) { return quotedTextLiteral(url.fileSystemPath()); }
std::string describe(const std::optional<URL>& url) { return url ? describe(*url) : std::string("nil"); }

}  // namespace

bool isInTrash(const URL& url) {
  if (url.isFileURL()) return isInTrash(url.fileSystemPath());
  // Other kinds of URL have no local path to compare with the home Trash, so only their component
  // names count.
  for (const auto& component : url.pathComponents())
    if (isTrashFolderName(component)) return true;
  return false;
}

bool startAccessingSecurityScopedResource(const URL&) { return false; }
void stopAccessingSecurityScopedResource(const URL&) {}

// MARK: ScopedURL

std::shared_ptr<ScopedURL> ScopedURL::make(const URL& url) { return std::shared_ptr<ScopedURL>(new ScopedURL(url)); }

ScopedURL::ScopedURL(const URL& url) : url_(url), didStart_(startAccessingSecurityScopedResource(url)) {
  std::string path = url.fileSystemPath();
  if (didStart_) scopeLog().debug("scope started for %s", path.c_str());
  else scopeLog().debug("no scope needed for %s", path.c_str());
}

ScopedURL::~ScopedURL() {
  // Stops only what was started, so that starts and stops stay balanced.
  if (!didStart_) return;
  stopAccessingSecurityScopedResource(url_);
  scopeLog().debug("scope released for %s", url_.fileSystemPath().c_str());
}

// MARK: BookmarkedURL

BookmarkedURL::BookmarkedURL(const BookmarkedURL&) = default;
BookmarkedURL::BookmarkedURL(BookmarkedURL&&) noexcept = default;
BookmarkedURL& BookmarkedURL::operator=(const BookmarkedURL&) = default;
BookmarkedURL& BookmarkedURL::operator=(BookmarkedURL&&) noexcept = default;
BookmarkedURL::~BookmarkedURL() = default;

BookmarkedURL::BookmarkedURL(const URL& url, const std::optional<URL>& relativeTo)
    : currentUrl_(url), resolvedCurrentUrl_(url) {
  bookmarkLog().debug("Creating bookmark for %s relativeTo: %s", describe(url).c_str(), describe(relativeTo).c_str());
  // Held to the end of the constructor, so access covers both making the data and resolving the
  // symbolic links.
  AccessScope scope(url);
  bookmarkLog().debug("Creating bookmark for %s startAccessingSecurityScopedResource: %s", describe(url).c_str(),
                      scope.didStart() ? "true" : "false");
  if (relativeTo && *relativeTo != url) relativeToUrl_ = relativeTo;
  // Uses the filtered member, not the argument, so a base equal to the URL itself never reaches
  // the data. If this throws, no object comes into being.
  bookmarkData_ = makeBookmarkData(url, relativeToUrl_);
  bookmarkLog().debug("Creating bookmark for %s success", describe(url).c_str());
  resolvedCurrentUrl_ = url.resolvingSymlinksInPath();
}

// The current URL is copied, not moved, because the last initialiser still reads it. The data is
// taken as given and not resolved here, so a bookmark whose item is gone can still be loaded.
BookmarkedURL::BookmarkedURL(Data bookmarkData, URL currentUrl, std::optional<URL> relativeToUrl)
    : bookmarkData_(std::move(bookmarkData)),
      currentUrl_(currentUrl),
      relativeToUrl_(std::move(relativeToUrl)),
      resolvedCurrentUrl_(currentUrl.resolvingSymlinksInPath()) {}

void BookmarkedURL::setCurrentUrl(URL url) {
  // An equal URL keeps the symlink resolution made earlier, so equality and hash do not shift when
  // a link on the path changes.
  if (url == currentUrl_) return;
  // Must come before the move below, which empties the argument.
  resolvedCurrentUrl_ = url.resolvingSymlinksInPath();
  currentUrl_ = std::move(url);
}

URL BookmarkedURL::resolve(BookmarkResolutionOptions options) {
  bookmarkLog().debug("resolving %s relativeTo: %s", describe(currentUrl_).c_str(), describe(relativeToUrl_).c_str());
  // Nothing has been modified yet, so an error thrown here leaves the bookmark as it was.
  BookmarkResolution resolution = resolveBookmarkData(bookmarkData_, options, relativeToUrl_);
  if (resolution.isStale) {
    bookmarkLog().debug("resolving isStale %s", describe(currentUrl_).c_str());
    // Access is needed at the new location, since the fresh data is made from there. The
    // assignment happens only after that call succeeds, so a failure keeps the old data.
    AccessScope scope(resolution.url);
    // Fresh data is never relative, also when the old data was.
    bookmarkData_ = makeBookmarkData(resolution.url);
  }
  if (resolution.url == currentUrl_) {
    bookmarkLog().debug("resolving success %s", describe(currentUrl_).c_str());
  } else {
    bookmarkLog().debug("resolving success %s -> %s", describe(currentUrl_).c_str(), describe(resolution.url).c_str());
  }
  // Stored before the Trash check on purpose of order: if /Photos/a.jpg now lies at
  // /Photos/.Trash-1000/a.jpg, the current URL becomes the latter and the call then throws.
  setCurrentUrl(resolution.url);
  if (isInTrash(resolution.url)) throw FileError(FileError::Code::fileNoSuchFile);
  return resolution.url;
}

URL BookmarkedURL::resolveUrl() { return resolve(BookmarkResolutionOptions::withSecurityScope); }

URL BookmarkedURL::resolveUrlWithoutMounting() {
  return resolve(BookmarkResolutionOptions::withSecurityScope | BookmarkResolutionOptions::withoutMounting);
}

URL BookmarkedURL::resolveUrlWithoutUpdatingBookmark() const {
  // Refreshed data is dropped with the copy, so a stale bookmark is made anew on every such call.
  BookmarkedURL copy = *this;
  return copy.resolveUrl();
}

std::shared_ptr<ScopedURL> BookmarkedURL::resolveScopedUrl() { return ScopedURL::make(resolveUrl()); }

// MARK: BookmarkedURLs

void BookmarkedURLs::saveBookmark(const URL& url, const std::optional<URL>& relativeTo) {
  bookmarkLog().debug("Adding bookmark for url: %s relativeTo: %s", describe(url).c_str(), describe(relativeTo).c_str());
  try {
    // Built completely before the map is touched, so a failure keeps an earlier bookmark for the
    // same URL.
    BookmarkedURL bookmark(url, relativeTo);
    bookmarks.insert_or_assign(url, std::move(bookmark));
  } catch (const std::exception& error) {
    bookmarkLog().error("Adding bookmark for url: failed. %s", error.what());
    // Rethrows the same exception object, so callers can still catch it as a FileError.
    throw;
  }
}

std::optional<BookmarkedURL> BookmarkedURLs::get(const URL& url) const {
  auto entry = bookmarks.find(url);
  if (entry == bookmarks.end()) return std::nullopt;
  return entry->second;
}

void BookmarkedURLs::set(const URL& url, std::optional<BookmarkedURL> bookmark) {
  if (bookmark) bookmarks.insert_or_assign(url, std::move(*bookmark));
  else bookmarks.erase(url);
}

std::optional<URL> BookmarkedURLs::getResolvedUrl(const URL& url) const {
  auto entry = bookmarks.find(url);
  if (entry == bookmarks.end()) {
    bookmarkLog().debug("No bookmark is saved for url: %s", describe(url).c_str());
    return std::nullopt;
  }
  // No value means only that nothing is stored; an item that cannot be resolved makes this throw.
  BookmarkedURL copy = entry->second;
  return copy.resolveUrl();
}

// MARK: Coding

void Codable<BookmarkedURL>::encode(Encoder& encoder, const BookmarkedURL& value) {
  encoder.encodeEmptyObject();
  encoder.field("bookmarkData", [&](Encoder& e) { encodeValue(e, value.bookmarkData()); });
  encoder.field("currentUrl", [&](Encoder& e) { encodeValue(e, value.currentUrl()); });
  if (value.relativeToUrl())
    encoder.field("relativeToUrl", [&](Encoder& e) { encodeValue(e, *value.relativeToUrl()); });
}

BookmarkedURL Codable<BookmarkedURL>::decode(const Decoder& decoder) {
  if (decoder.kind() != Decoder::Kind::object) decoder.typeMismatch("a keyed object");
  Data data = decoder.field("bookmarkData", [](const Decoder& d) { return decodeValue<Data>(d); });
  URL current = decoder.field("currentUrl", [](const Decoder& d) { return decodeValue<URL>(d); });
  std::optional<URL> relativeTo;
  // An absent key leaves the base URL without a value, matching the encoder, which writes the key
  // only when there is one.
  decoder.fieldIfPresent("relativeToUrl", [&](const Decoder& d) { relativeTo = decodeValue<URL>(d); });
  return BookmarkedURL(std::move(data), std::move(current), std::move(relativeTo));
}

void Codable<BookmarkedURLs>::encode(Encoder& encoder, const BookmarkedURLs& value) {
  encoder.encodeEmptyObject();
  // URLs and bookmarks alternate in one flat array, in the map's key order, so two bookmarks give
  // four elements: url, bookmark, url, bookmark.
  encoder.field("bookmarks", [&](Encoder& e) {
    e.encodeEmptyArray();
    for (const auto& [url, bookmark] : value.bookmarks) {
      e.element([&](Encoder& element) { encodeValue(element, url); });
      e.element([&](Encoder& element) { encodeValue(element, bookmark); });
    }
  });
}

BookmarkedURLs Codable<BookmarkedURLs>::decode(const Decoder& decoder) {
  if (decoder.kind() != Decoder::Kind::object) decoder.typeMismatch("a keyed object");
  BookmarkedURLs result;
  decoder.field("bookmarks", [&](const Decoder& list) {
    if (list.kind() != Decoder::Kind::array) list.typeMismatch("an array");
    std::size_t count = list.count();
    // An odd count means a URL without its bookmark. With 3 elements, the pass at i = 2 would ask
    // for element 3, past the end.
    if (count % 2 != 0)
      list.fail(DecodingError::Kind::dataCorrupted, "Expected collection of key-value pairs; encountered odd-length array instead.");
    for (std::size_t i = 0; i < count; i += 2) {
      URL url = list.element(i, [](const Decoder& d) { return decodeValue<URL>(d); });
      BookmarkedURL bookmark = list.element(i + 1, [](const Decoder& d) { return decodeValue<BookmarkedURL>(d); });
      // When a URL occurs twice, the later pair wins.
      result.bookmarks.insert_or_assign(std::move(url), std::move(bookmark));
    }
  });
  return result;
}

}  // namespace pelora
