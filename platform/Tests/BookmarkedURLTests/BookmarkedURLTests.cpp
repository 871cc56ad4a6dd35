/*
 * Checks bookmarks to folders against a real temporary directory: folders are made, renamed,
 * trashed or removed, and the tests look at what the bookmark then resolves to. Much of it turns
 * on the difference between resolutions that update the stored value and those that leave it
 * alone. Captured log messages are compared as exact text, so their wording is part of what is
 * tested. The later tests cover the coded form, the variant with a default folder and the keyed
 * collection.
 */
#include "BookmarkedURL/BookmarkedURL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Coding/JSON.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

std::string inQuotes(const fs::path& path) { return "\"" + path.string() + "\""; }

class BookmarkedURLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Expected paths are compared as text, so a temporary directory reached through a symbolic
    // link has to be spelled out in its real form first.
    root_ = fs::canonical(temporary_.path());
    // Puts the user's data directory below root_, so the Trash test can use data/Trash without
    // touching the real one.
    dataHome_.emplace("XDG_DATA_HOME", (root_ / "data").string());
  }
  void TearDown() override { dataHome_.reset(); }
  fs::path folder(const fs::path& relative) {
    fs::create_directories(root_ / relative);
    return root_ / relative;
  }
  static URL directoryURL(const fs::path& path) { return URL::fileURL(path.string(), true); }
  std::vector<std::string> bookmarkMessages() const { return log_.messages("BookmarkedURL", "BookmarkedURL"); }

  pelora::testing::TemporaryDirectory temporary_;
  fs::path root_;
  // Optional because its value depends on root_, which is known only in SetUp().
  std::optional<pelora::testing::ScopedEnvironmentVariable> dataHome_;
  LogCapture log_;
};

// A base equal to the folder itself is dropped from the value, yet the first message still names
// it. The whole list is compared, so one message more or less fails the test. A different base,
// here the parent, is kept.
TEST_F(BookmarkedURLTest, CreationLogsAndDropsARelativeToEqualToItself) {
  auto shoot = folder("Shoot");
  BookmarkedURL bookmark(directoryURL(shoot), directoryURL(shoot));
  EXPECT_FALSE(bookmark.relativeToUrl());
  EXPECT_EQ(bookmark.currentUrl(), directoryURL(shoot));
  EXPECT_EQ(bookmarkMessages(), (std::vector<std::string>{
                                    "Creating bookmark for " + inQuotes(shoot) + " relativeTo: " + inQuotes(shoot),
                                    "Creating bookmark for " + inQuotes(shoot) + " startAccessingSecurityScopedResource: false",
                                    "Creating bookmark for " + inQuotes(shoot) + " success",
                                }));
  BookmarkedURL relative(directoryURL(shoot), directoryURL(root_));
  EXPECT_EQ(relative.relativeToUrl(), directoryURL(root_));
  // The folder must exist when the bookmark is made; the constructor throws otherwise.
  EXPECT_THROW(BookmarkedURL(directoryURL(root_ / "missing")), FileError);
}

// The folder leaves the base its bookmark was made relative to, and changes its name as well.
// Resolving must find it, move currentUrl along and replace the stored data.
TEST_F(BookmarkedURLTest, AMovedFolderResolvesToItsNewPlace) {
  auto shoot = folder("Photos/Shoot");
  BookmarkedURL bookmark(directoryURL(shoot), directoryURL(root_ / "Photos"));
  Data original = bookmark.bookmarkData();
  folder("Archive");
  fs::rename(shoot, root_ / "Archive/Shoot 2024");
  auto moved = root_ / "Archive/Shoot 2024";

  auto before = log_.records().size();
  EXPECT_EQ(bookmark.resolveUrl(), directoryURL(moved));
  EXPECT_EQ(bookmark.currentUrl(), directoryURL(moved));
  EXPECT_NE(bookmark.bookmarkData(), original) << "stale data is made again";
  auto messages = bookmarkMessages();
  // Creating the bookmark has logged messages already, so only the last three belong to this
  // resolution.
  std::vector<std::string> resolving(messages.end() - 3, messages.end());
  EXPECT_EQ(resolving, (std::vector<std::string>{
                           "resolving " + inQuotes(shoot) + " relativeTo: " + inQuotes(root_ / "Photos"),
                           "resolving isStale " + inQuotes(shoot),
                           "resolving success " + inQuotes(shoot) + " -> " + inQuotes(moved),
                       }));
  EXPECT_GT(log_.records().size(), before);

  // The next resolution finds it in place; the refreshed data is not relative.
  EXPECT_EQ(bookmark.resolveUrl(), directoryURL(moved));
  EXPECT_EQ(bookmarkMessages().back(), "resolving success " + inQuotes(moved));
  // Photos was the base of the first bookmark data. With that folder renamed, resolution works
  // only if the refreshed data no longer depends on it.
  fs::rename(root_ / "Photos", root_ / "Photos2");
  EXPECT_EQ(bookmark.resolveUrlWithoutMounting(), directoryURL(moved));
}

// A trashed folder still exists on disk, but resolving reports it as missing. Unlike in
// FailedResolutionLeavesTheValueUnchanged, the value changes although the call throws: currentUrl
// ends up at the place in the Trash.
TEST_F(BookmarkedURLTest, AFolderMovedIntoATrashResolvesAsMissing) {
  struct Case {
    const char* trash;
  };
  const Case cases[] = {{"data/Trash/files"}, {".Trash"}, {"Volume/.Trash-1000/files"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trash);
    // The first letter of the trash path keeps the folders of the cases apart: Shoot-d, "Shoot-."
    // and Shoot-V.
    auto shoot = folder(std::string("Photos/Shoot-") + c.trash[0]);
    BookmarkedURL bookmark(directoryURL(shoot));
    auto trashed = folder(c.trash) / shoot.filename();
    fs::rename(shoot, trashed);
    try {
      bookmark.resolveUrl();
      // FAIL() returns from the test, so the cases after a failing one are not run.
      FAIL() << "resolved";
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, FileError::Code::fileNoSuchFile);
      EXPECT_TRUE(error.path.empty());
    }
    EXPECT_EQ(bookmark.currentUrl(), directoryURL(trashed)) << "the value holds the place in the Trash";
  }
}

TEST_F(BookmarkedURLTest, FailedResolutionLeavesTheValueUnchanged) {
  auto shoot = folder("Shoot");
  BookmarkedURL bookmark(directoryURL(shoot));
  // A copy serves as the snapshot; both the data and the URL are held against it after the
  // failure.
  BookmarkedURL before = bookmark;
  fs::remove(shoot);
  EXPECT_THROW(bookmark.resolveUrl(), FileError);
  EXPECT_EQ(bookmark.bookmarkData(), before.bookmarkData());
  EXPECT_EQ(bookmark.currentUrl(), before.currentUrl());
}

// The new place is returned, but currentUrl keeps the old one. This is the counterpart of
// AMovedFolderResolvesToItsNewPlace, where the value follows the folder.
TEST_F(BookmarkedURLTest, ResolvingWithoutUpdatingKeepsTheValue) {
  auto shoot = folder("Shoot");
  BookmarkedURL bookmark(directoryURL(shoot));
  fs::rename(shoot, root_ / "Moved");
  EXPECT_EQ(bookmark.resolveUrlWithoutUpdatingBookmark(), directoryURL(root_ / "Moved"));
  EXPECT_EQ(bookmark.currentUrl(), directoryURL(shoot));
}

// Two links to one folder, one bookmarked with a base, give different bookmark data but equal
// bookmarks. Equality therefore goes by the folder the links lead to, not by the stored bytes.
TEST_F(BookmarkedURLTest, EqualityFollowsSymbolicLinksOnly) {
  auto shoot = folder("Shoot");
  fs::create_directory_symlink(shoot, root_ / "link1");
  fs::create_directory_symlink(shoot, root_ / "link2");
  BookmarkedURL a(directoryURL(root_ / "link1"));
  BookmarkedURL b(directoryURL(root_ / "link2"), directoryURL(root_));
  EXPECT_NE(a.bookmarkData(), b.bookmarkData());
  EXPECT_EQ(a, b);
  // Equal values must have equal hashes, or unordered containers would keep both as separate keys.
  EXPECT_EQ(std::hash<BookmarkedURL>()(a), std::hash<BookmarkedURL>()(b));
  EXPECT_NE(a, BookmarkedURL(directoryURL(folder("Other"))));
  // Resolved once: removing the links later changes nothing.
  fs::remove(root_ / "link1");
  EXPECT_EQ(a, b);
}

TEST_F(BookmarkedURLTest, ScopedAccessIsNotNeededHere) {
  auto shoot = folder("Shoot");
  BookmarkedURL bookmark(directoryURL(shoot));
  {
    auto scoped = bookmark.resolveScopedUrl();
    EXPECT_EQ(scoped->url(), directoryURL(shoot));
    EXPECT_FALSE(scoped->didStart());
    EXPECT_EQ(*scoped, *ScopedURL::make(directoryURL(shoot)));
  }
  auto scopeMessages = log_.messages("BookmarkedURL", "ScopedURL");
  // Two handles were made in the block above, one by the bookmark and one by ScopedURL::make, and
  // exactly two messages are expected.
  ASSERT_EQ(scopeMessages.size(), 2u);
  EXPECT_EQ(scopeMessages[0], "no scope needed for " + shoot.string());
  int calls = 0;
  // The result of the body is passed through to the caller, and the counter shows that the body
  // ran once.
  EXPECT_EQ(bookmark.withResolvedUrl([&](const URL& url) {
    ++calls;
    return url.lastPathComponent();
  }),
            "Shoot");
  EXPECT_EQ(calls, 1);
}

TEST_F(BookmarkedURLTest, CodedForm) {
  auto shoot = folder("Shoot");
  BookmarkedURL plain(directoryURL(shoot));
  Json json = toJson(plain);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  // The exact key list also shows that a bookmark without a base leaves out relativeToUrl instead
  // of writing null.
  EXPECT_EQ(keys, (std::vector<std::string>{"bookmarkData", "currentUrl"}));
  EXPECT_EQ(json["currentUrl"], directoryURL(shoot).absoluteString());
  EXPECT_EQ(base64Decode(json["bookmarkData"].get<std::string>()), plain.bookmarkData());
  auto decoded = fromJson<BookmarkedURL>(json);
  EXPECT_FALSE(decoded.relativeToUrl());
  EXPECT_EQ(decoded.bookmarkData(), plain.bookmarkData());
  EXPECT_EQ(decoded.currentUrl(), plain.currentUrl());

  BookmarkedURL relative(directoryURL(shoot), directoryURL(root_));
  auto relativeJson = toJson(relative);
  EXPECT_EQ(relativeJson["relativeToUrl"], directoryURL(root_).absoluteString());
  EXPECT_EQ(fromJson<BookmarkedURL>(relativeJson).relativeToUrl(), directoryURL(root_));

  // Unknown keys are ignored; the first two keys are required.
  json["extra"] = 1;
  EXPECT_NO_THROW(fromJson<BookmarkedURL>(json));
  // The copy still has the extra key, just shown to be harmless, so the error can only come from
  // the erased one.
  Json missing = json;
  missing.erase("currentUrl");
  EXPECT_THROW(fromJson<BookmarkedURL>(missing), DecodingError);
  Json notBase64 = json;
  // An asterisk is not in the base64 alphabet, so the text cannot be decoded.
  notBase64["bookmarkData"] = "***";
  EXPECT_THROW(fromJson<BookmarkedURL>(notBase64), DecodingError);
}

// Supplies the fallback as a type, since the template takes its default from a static function.
// The test never creates this folder.
struct PicturesFolder {
  static URL defaultURL() { return URL::fileURL("/default/Pictures", true); }
};

// Follows one value from empty through moved to removed. Without a bookmark, or with one whose
// folder is gone, it answers the default where a plain BookmarkedURL would throw.
TEST_F(BookmarkedURLTest, BookmarkWithDefault) {
  BookmarkedURLWithDefault<PicturesFolder> empty;
  EXPECT_EQ(empty.resolvedUrlWithoutUpdatingBookmark(), PicturesFolder::defaultURL());
  EXPECT_EQ(encodeJSON(empty), "{}");

  auto shoot = folder("Shoot");
  BookmarkedURLWithDefault<PicturesFolder> value(directoryURL(shoot));
  fs::rename(shoot, root_ / "Moved");
  // The order matters: the first call must leave currentUrl at Shoot, so that the change after
  // resolveUrl() can be put down to that call.
  EXPECT_EQ(value.resolvedUrlWithoutUpdatingBookmark(), directoryURL(root_ / "Moved"));
  EXPECT_EQ(value.bookmarkedUrl->currentUrl(), directoryURL(shoot));
  EXPECT_EQ(value.resolveUrl(), directoryURL(root_ / "Moved"));
  EXPECT_EQ(value.bookmarkedUrl->currentUrl(), directoryURL(root_ / "Moved"));
  auto decoded = decodeJSON<BookmarkedURLWithDefault<PicturesFolder>>(encodeJSON(value));
  EXPECT_EQ(decoded, value);

  // A failing new bookmark keeps the old one.
  EXPECT_THROW(value.bookmark(directoryURL(root_ / "missing")), FileError);
  EXPECT_TRUE(value.bookmarkedUrl);
  fs::remove(root_ / "Moved");
  EXPECT_EQ(value.resolvedUrlWithoutUpdatingBookmark(), PicturesFolder::defaultURL());
  EXPECT_EQ(value.withResolvedUrl([](const URL& url) { return url; }), PicturesFolder::defaultURL());
}

// Entries stay under the URL they were saved with, even after the folder has moved: `key` names
// folder A throughout, while the entry's currentUrl goes on to B.
TEST_F(BookmarkedURLTest, BookmarkCollections) {
  BookmarkedURLs collection;
  auto a = folder("A");
  auto key = directoryURL(a);
  int calls = 0;
  // Without an entry the body must not run at all, which the counter confirms. getResolvedUrl()
  // reports the same case by an empty result and a log message.
  EXPECT_THROW(collection.withResolvedUrl(key, [&](const URL&) { ++calls; }), BookmarkedURLs::MissingBookmarkForURLError);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(collection.getResolvedUrl(key), std::nullopt);
  EXPECT_EQ(bookmarkMessages().back(), "No bookmark is saved for url: " + inQuotes(a));

  EXPECT_THROW(collection.saveBookmark(directoryURL(root_ / "missing")), FileError);
  auto records = log_.records();
  EXPECT_EQ(records.back().level, LogLevel::error);
  // rfind with position 0 tests for a prefix, which leaves the rest of the message, the reason for
  // the failure, open.
  EXPECT_EQ(records.back().message.rfind("Adding bookmark for url: failed. ", 0), 0u);
  EXPECT_TRUE(collection.bookmarks.empty());

  collection.saveBookmark(key);
  EXPECT_TRUE(collection.hasBookmark(key));
  fs::rename(a, root_ / "B");
  EXPECT_EQ(collection.getResolvedUrl(key), directoryURL(root_ / "B"));
  EXPECT_EQ(collection.get(key)->currentUrl(), key) << "getResolvedUrl leaves the entry";

  // A failing body leaves the entry; a succeeding one stores the refreshed copy.
  EXPECT_THROW(collection.withResolvedUrl(key, [](const URL&) { throw std::runtime_error("body"); }), std::runtime_error);
  EXPECT_EQ(collection.get(key)->currentUrl(), key);
  EXPECT_EQ(collection.withResolvedUrl(key, [](const URL& url) { return url; }), directoryURL(root_ / "B"));
  EXPECT_EQ(collection.get(key)->currentUrl(), directoryURL(root_ / "B"));

  Json json = toJson(collection);
  ASSERT_TRUE(json["bookmarks"].is_array());
  // The map is coded as a flat array of keys and values in turn, so a single entry makes two
  // elements.
  ASSERT_EQ(json["bookmarks"].size(), 2u);
  EXPECT_EQ(json["bookmarks"][0], key.absoluteString());
  EXPECT_EQ(fromJson<BookmarkedURLs>(json), collection);
  // A key without its value is refused, and so is an object without "bookmarks".
  EXPECT_THROW(decodeJSON<BookmarkedURLs>(R"({"bookmarks":["file:///a/"]})"), DecodingError);
  EXPECT_THROW(decodeJSON<BookmarkedURLs>(R"({})"), DecodingError);

  // Setting an empty optional removes the entry.
  collection.set(key, std::nullopt);
  EXPECT_FALSE(collection.hasBookmark(key));
}

}  // namespace
}  // namespace pelora
