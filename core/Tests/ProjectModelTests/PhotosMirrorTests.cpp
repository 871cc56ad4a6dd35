/*
 * Tests the copy of the Photos album tree that is kept in the project database, first the function
 * that writes it and then the observer that decides when to write. The observer combines two
 * inputs, the asset ids used by the project and the library's list of collections, and stores the
 * list restricted to those assets. Some tests pass the inputs in by hand through `assetsChanged`
 * and `libraryChanged`, while others call `run()`, which observes the database itself. The library
 * client is replaced by closures that count status reads and hand the list's stream to the test.
 * Failures inside the observer are seen through captured log messages, as they are not thrown to
 * the caller.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>

#include "Database/Observation.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectModel/Browsing/PhotosCollectionTables.h"
#include "ProjectModel/Browsing/PhotosLibraryObserver.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora {
namespace {

using MirroredKind = PhotosLibraryCollection::Kind;
using Assets = std::set<PhotosAssetLocalIdentifier>;

PhotosLibraryCollection album(std::string id, Assets assets) {
  return {{id}, "Album " + id, MirroredKind::album, std::move(assets), {}};
}
// A folder is given no assets of its own; those it is stored with come from the albums below it.
PhotosLibraryCollection folder(std::string id, std::vector<PhotosLibraryCollection> children) {
  return {{id}, "Folder " + id, MirroredKind::folder, {}, std::move(children)};
}

class PhotosMirror : public ::testing::Test {
 protected:
  PhotosMirror() : database(testing::openProjectFixtureDatabase()) {
    // `addAsset` files its items under import 1, so that import and its project are created first.
    database.write([](Connection& connection) {
      connection.execute("INSERT INTO projects (id, name) VALUES (1, 'Test')");
      connection.execute("INSERT INTO imports (id, projectId, status, request) VALUES (1, 1, 'completed', '{}')");
    });
  }

  void addAsset(const std::string& asset) {
    database.write([&](Connection& connection) {
      connection.execute("INSERT INTO importItems (importBatchId, assetLocalIdentifier) VALUES (1, ?)", asset);
    });
  }
  std::vector<PhotosCollection> collections() {
    return database.read([](Connection& c) { return Select<PhotosCollection>::all().orderBy("position").fetchAll(c); });
  }
  // Sorted by both columns, so comparisons do not depend on the order in which rows were inserted.
  std::vector<std::tuple<std::string, std::string>> memberships() {
    return database.read([](Connection& c) {
      return c.fetchAll<std::tuple<std::string, std::string>>(
          "SELECT collectionLocalIdentifier, assetLocalIdentifier FROM photosCollectionAssets ORDER BY 1, 2");
    });
  }
  // Goes around the observer, so assets are stored without being restricted to the project's: the
  // tests using it add no import items.
  void write(const std::vector<PhotosLibraryCollection>& library) {
    database.write([&](Connection& c) { writePhotosCollections(c, library); });
  }

  Database database;
};

TEST_F(PhotosMirror, ATreeOfTheAlbumsThatHoldProjectPhotosParentsFirst) {
  // "empty" has no photos and H holds nothing but an empty album, so neither gets a row. The five
  // left are numbered depth first: F 0, A 1, G 2, B 3, C 4.
  write({folder("F", {album("A", {{"1"}}), album("empty", {}), folder("G", {album("B", {{"1"}, {"2"}})})}),
         album("C", {{"3"}}), folder("H", {album("none", {})})});
  auto rows = collections();
  ASSERT_EQ(rows.size(), 5u);
  std::vector<std::string> order;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Positions run without gaps, so collections that were left out must not use up a number.
    EXPECT_EQ(rows[i].position, static_cast<std::int64_t>(i));
    order.push_back(rows[i].localIdentifier.rawValue);
    if (rows[i].parentLocalIdentifier) {
      auto parent = std::find_if(rows.begin(), rows.end(),
                                 [&](const auto& r) { return r.localIdentifier == *rows[i].parentLocalIdentifier; });
      ASSERT_NE(parent, rows.end());
      EXPECT_LT(parent->position, rows[i].position);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"F", "A", "G", "B", "C"}));
  EXPECT_EQ(rows[0].kind, MirroredKind::folder);
  using M = std::vector<std::tuple<std::string, std::string>>;
  // A folder has one row for each distinct asset found anywhere below it: F reaches asset 1
  // through both A and B but lists it once.
  EXPECT_EQ(memberships(), (M{{"A", "1"}, {"B", "1"}, {"B", "2"}, {"C", "3"}, {"F", "1"}, {"F", "2"}, {"G", "1"},
                              {"G", "2"}}));
}

TEST_F(PhotosMirror, AnUnchangedTreeOnlyInsertsAndDeletesMemberships) {
  write({album("A", {{"1"}, {"2"}})});
  database.write([](Connection& c) { c.execute("UPDATE photosCollections SET title = 'marker'"); });
  // Same tree rows as stored? No: the title differs, so the tree is rewritten.
  write({album("A", {{"1"}, {"2"}})});
  EXPECT_EQ(collections().front().title, "Album A");

  // From here on, deleting a tree row aborts the write. The next list has the same tree but other
  // photos, so it passes only if the tree rows are left alone while asset 1 is removed and asset 3
  // added.
  database.write([](Connection& c) {
    c.execute("CREATE TEMP TRIGGER keep AFTER DELETE ON photosCollections BEGIN SELECT RAISE(ABORT, 'rewritten'); END");
  });
  write({album("A", {{"2"}, {"3"}})});
  using M = std::vector<std::tuple<std::string, std::string>>;
  EXPECT_EQ(memberships(), (M{{"A", "2"}, {"A", "3"}}));
}

TEST_F(PhotosMirror, LargeLibrariesStayWithinTheLimitOnBoundParameters) {
  // SQLite's own default limit (Debian builds allow more).
  database.write([](Connection& c) { sqlite3_limit(c.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 32766); });
  // One album with 20000 assets and 7000 albums with one each make 27000 memberships. At two
  // values a row, a single statement would bind 54000 parameters, well over the limit of 32766.
  Assets many;
  for (int i = 0; i < 20000; ++i) many.insert({std::to_string(i)});
  std::vector<PhotosLibraryCollection> library;
  for (int i = 0; i < 7000; ++i) library.push_back(album("A" + std::to_string(i), {{std::to_string(i)}}));
  library.push_back(album("all", many));
  write(library);
  EXPECT_EQ(collections().size(), 7001u);
  EXPECT_EQ(memberships().size(), 27000u);
}

// Puts the Photos library under the test's control: the status is fixed per test, and lists arrive
// only when the test yields them.
class PhotosMirrorObserver : public PhotosMirror {
 protected:
  // The returned function and the closures it installs capture `this`, so they must not be called
  // after the fixture is gone.
  auto withLibrary(PhotosAuthorizationStatus status) {
    return [this, status](DependencyValues& values) {
      values.set<PhotosLibraryClient>({
          .authorizationStatus =
              [this, status] {
                ++statusReads;
                return status;
              },
          .collections =
              [this] {
                // Holds just the newest list, since an older one that was not read yet is out of
                // date.
                auto [stream, continuation] = AsyncStream<std::vector<PhotosLibraryCollection>>::makeStream(
                    AsyncStreamBuffering::bufferingNewest(1));
                // Has to be set before the signal on the next line, because the waiting test uses
                // it as soon as that signal arrives.
                libraryContinuation.emplace(continuation);
                libraryRequested.continuation.yield(1);
                return stream;
              },
      });
    };
  }
  // Atomic because the client may be called from the observer's task while the test thread reads
  // the count.
  std::atomic<int> statusReads = 0;
  // Empty until the observer asks for the library, which is also how a test can tell that no
  // library task was started.
  std::optional<AsyncStream<std::vector<PhotosLibraryCollection>>::Continuation> libraryContinuation;
  AsyncStream<int>::Pair libraryRequested = AsyncStream<int>::makeStream();
};

TEST_F(PhotosMirrorObserver, WithoutPhotosAssetsTheLibraryIsNeverRead) {
  // Access is granted here, so the empty set of assets is the only reason not to ask for the
  // library.
  withDependencies(withLibrary(PhotosAuthorizationStatus::authorized), [&] {
    auto observer = PhotosLibraryObserver::make(database);
    database.write([](Connection& c) {
      c.execute("INSERT INTO photosCollections VALUES ('old', NULL, 'Old', 'album', 0)");
    });
    // No project assets means that no album can hold any, so the mirror is emptied without a look
    // at the library.
    observer->assetsChanged({});
    EXPECT_EQ(statusReads, 0);
    EXPECT_TRUE(collections().empty()) << "rows of an earlier pass are removed";
  });
}

TEST_F(PhotosMirrorObserver, WithoutAuthorizationNoLibraryTaskStarts) {
  withDependencies(withLibrary(PhotosAuthorizationStatus::denied), [&] {
    auto observer = PhotosLibraryObserver::make(database);
    observer->assetsChanged({{"1"}});
    observer->assetsChanged({{"1"}, {"2"}});
    // The status is read again for each change, not remembered from the first.
    EXPECT_EQ(statusReads, 2);
    EXPECT_FALSE(libraryContinuation.has_value());
  });
}

TEST_F(PhotosMirrorObserver, AFailedWriteIsLoggedAndTheNextChangeWritesAgain) {
  // Lists are handed over by hand here: no library task.
  withDependencies(withLibrary(PhotosAuthorizationStatus::notDetermined), [&] {
    LogCapture logs;
    auto observer = PhotosLibraryObserver::make(database);
    database.write([](Connection& c) {
      c.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON photosCollections BEGIN SELECT RAISE(ABORT, 'full'); END");
    });
    observer->assetsChanged({{"1"}});
    // The call returns normally although the trigger aborts the insert; the failure shows up just
    // as one log message carrying the trigger's text.
    observer->libraryChanged({album("A", {{"1"}, {"9"}})});
    EXPECT_TRUE(collections().empty());
    auto messages = logs.messages("PhotoEditor", "PhotosLibraryObserver");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("writing collections failed: ")) << messages[0];
    EXPECT_NE(messages[0].find("full"), std::string::npos) << messages[0];

    database.write([](Connection& c) { c.execute("DROP TRIGGER refuse"); });
    // Passes the same list again. A failed write must not be remembered as done, or this call
    // would look unchanged and be skipped.
    observer->libraryChanged({album("A", {{"1"}, {"9"}})});
    ASSERT_EQ(collections().size(), 1u);
    using M = std::vector<std::tuple<std::string, std::string>>;
    // Asset 9 is in the library but not in the project, so it is left out.
    EXPECT_EQ(memberships(), (M{{"A", "1"}}));
  });
}

TEST_F(PhotosMirrorObserver, RunMirrorsTheLibraryUntilCancelled) {
  // Limited access is enough for the library to be read.
  withDependencies(withLibrary(PhotosAuthorizationStatus::limited), [&] {
    addAsset("1");
    auto observer = PhotosLibraryObserver::make(database);
    Task<void> running([observer] { observer->run(); });

    // The table sizes as they change, to wait on without a timer.
    auto [changes, continuation] = AsyncStream<int>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
    // The scheduler runs each notification at once on the thread that delivers it; the stream
    // carries the count over to the test thread.
    auto token = ValueObservation<std::size_t>([](Connection& c) {
                   return static_cast<std::size_t>(*c.fetchOne<std::int64_t>("SELECT count(*) FROM photosCollections"));
                 }).start(database, [](std::function<void()> f) { f(); },
                          [continuation](const std::size_t& n) { continuation.yield(static_cast<int>(n)); });
    // Waits until the observer has asked for the library. Before that, `libraryContinuation` is
    // empty and must not be dereferenced.
    ASSERT_TRUE(libraryRequested.stream.next());
    libraryContinuation->yield({folder("F", {album("A", {{"1"}, {"2"}})})});
    // The stream keeps only the newest count and may start with 0, so the loop passes over other
    // values until F and A are both stored.
    while (auto count = changes.next()) {
      if (*count == 2) break;
    }
    running.cancel();
    // Waiting for `run()` to return comes first, so the check on the stream below does not race
    // with the shutdown.
    running.wait();
    EXPECT_EQ(collections().size(), 2u);
    EXPECT_TRUE(libraryContinuation->isTerminated()) << "the library stream ends with the observer";
  });
}

TEST_F(PhotosMirrorObserver, AListWhoseRestrictionWasWrittenAlreadyWritesNothing) {
  withDependencies(withLibrary(PhotosAuthorizationStatus::notDetermined), [&] {
    LogCapture logs;
    auto observer = PhotosLibraryObserver::make(database);
    observer->assetsChanged({{"1"}});
    observer->libraryChanged({album("A", {{"1"}})});
    // Any write from here on fails, and would be logged.
    database.write([](Connection& c) { c.execute("ALTER TABLE photosCollectionAssets RENAME TO hidden"); });
    // Restricted to asset 1 this equals the list already written, although the library's own list
    // has grown.
    observer->libraryChanged({album("A", {{"1"}, {"not in the project"}})});
    observer->assetsChanged({{"1"}});
    EXPECT_TRUE(logs.messages("PhotoEditor", "PhotosLibraryObserver").empty());
    // An album without photos drops out of the tree, so there is something to write, and the write
    // fails on the renamed table.
    observer->libraryChanged({album("A", {})});
    EXPECT_EQ(logs.messages("PhotoEditor", "PhotosLibraryObserver").size(), 1u) << "a real change writes";
  });
}

TEST_F(PhotosMirrorObserver, AFailedObservationIsLoggedAndEndsTheRun) {
  withDependencies(withLibrary(PhotosAuthorizationStatus::authorized), [&] {
    LogCapture logs;
    auto observer = PhotosLibraryObserver::make(Database::inMemory());  // no importItems to read
    // Called directly on the test thread, as `run()` has to return by itself here without being
    // cancelled.
    observer->run();
    auto messages = logs.messages("PhotoEditor", "PhotosLibraryObserver");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("observation failed: ")) << messages[0];
    // Access is granted, but the failure comes before any asset set is known, so the status is not
    // even read.
    EXPECT_EQ(statusReads, 0);
  });
}

}  // namespace
}  // namespace pelora
