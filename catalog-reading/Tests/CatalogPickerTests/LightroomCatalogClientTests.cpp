/*
 * Tests the catalog client's counted opens, the resolving of roots and photo files, and its test
 * value, then compares the live backend with the catalog's own tables. The fake backend supplies a
 * snapshot and answers whether a folder exists, so most tests touch no disk. A client must open a
 * catalog before it reads from it, and each open is paired with a close; the reads in between
 * share one snapshot. Where the roots lie now is passed in with each call as a mapping and is not
 * kept by the open.
 */
#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "IssueReporting/IssueReporting.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Catalog = LightroomCatalog;

const AbsoluteURL kCatalog = AbsoluteURL::fromFileSystemPath("/Volumes/Photos/Main.lrcat");

Catalog::Photo catalogPhoto(std::int64_t id, std::int64_t rootId, std::string path) {
  Catalog::Photo photo;
  photo.id = id;
  photo.rootId = rootId;
  photo.pathFromRoot = std::move(path);
  return photo;
}

// Hands back fixed lists whatever the scope, filter or sort, so the tests see what the client adds
// to the photos and not how they are selected.
struct FakeSnapshot final : LightroomCatalogSnapshot {
  std::vector<Catalog::Root> rootList;
  std::vector<Catalog::Photo> photoList;
  std::vector<Catalog::Root> roots() const override { return rootList; }
  std::vector<Catalog::Collection> collections() const override { return {}; }
  std::vector<Catalog::CaptureDayCount> captureDays() const override { return {}; }
  Catalog::PhotoCounts photoCounts() const override { return {}; }
  std::int64_t undatedPhotoCount() const override { return 0; }
  std::vector<Catalog::Photo> photos(const Catalog::Scope&, const Catalog::Filter&, const Catalog::Sort&) const override {
    return photoList;
  }
};

// A backend over one fake catalog whose present folders are `present`;
// notes the snapshots made and every presence check.
struct FakeBackend {
  // The members are shared pointers because client() copies the backend into its closures. A test
  // can so change folders or failures after the client is made and still reach the same objects.
  std::shared_ptr<FakeSnapshot> snapshot = std::make_shared<FakeSnapshot>();
  std::shared_ptr<std::set<std::string>> present = std::make_shared<std::set<std::string>>();
  std::shared_ptr<std::atomic<int>> snapshots = std::make_shared<std::atomic<int>>(0);
  // How many of the next attempts to make a snapshot will throw; each failure uses one up and is
  // not counted in snapshots.
  std::shared_ptr<std::atomic<int>> failuresLeft = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::vector<std::string>> checks = std::make_shared<std::vector<std::string>>();

  LightroomCatalogClient client() const {
    return LightroomCatalogClient::over({
        .snapshot = [*this](const AbsoluteURL&) -> std::shared_ptr<const LightroomCatalogSnapshot> {
          if (*failuresLeft > 0) {
            --*failuresLeft;
            throw std::runtime_error("The catalog is open in Lightroom Classic and can't be read.");
          }
          ++*snapshots;
          return snapshot;
        },
        .exists =
            [*this](const std::string& path) {
              // Paths are noted and looked up exactly as the client passes them, so entries in
              // `present` must be written without a trailing slash.
              checks->push_back(path);
              return present->contains(path);
            },
    });
  }
};

TEST(LightroomCatalogClient, OpensAreCountedAndReadsNeedOne) {
  FakeBackend backend;
  backend.snapshot->rootList = {{1, "2024", "/Users/ann/Pictures/2024/"}};
  const auto client = backend.client();
  const Catalog::Mapping mapping{kCatalog, {}};
  // Written with try and catch because the exception's contents are checked too: it carries the
  // catalog's URL and names its path in the text.
  try {
    client.contents(mapping);
    FAIL() << "read before an open";
  } catch (const CatalogNotOpen& error) {
    EXPECT_EQ(error.catalog, kCatalog);
    EXPECT_STREQ(error.what(), "The catalog /Volumes/Photos/Main.lrcat is not open.");
  }
  *backend.failuresLeft = 1;
  // The one failure is now used up, so the opens further down succeed.
  EXPECT_ANY_THROW(client.open(kCatalog));
  EXPECT_THROW(client.roots(mapping), CatalogNotOpen) << "a failed open opens nothing";

  client.open(kCatalog);
  client.open(kCatalog);
  EXPECT_EQ(*backend.snapshots, 1) << "one snapshot for both opens";
  // Two opens and one close leave a count of 1, so the roots can still be read; the next close
  // brings it to 0 and drops the catalog.
  client.close(kCatalog);
  EXPECT_EQ(client.roots(mapping).size(), 1u);
  client.close(kCatalog);
  EXPECT_THROW(client.roots(mapping), CatalogNotOpen);
  client.close(kCatalog);  // nothing left to close
  // The surplus close must not have left a negative count, or this open would not bring the
  // catalog back.
  client.open(kCatalog);
  EXPECT_EQ(*backend.snapshots, 2) << "a later open takes a new snapshot";
  client.close(kCatalog);
}

TEST(LightroomCatalogClient, RootsResolveThroughTheMappingAndOverridesWin) {
  FakeBackend backend;
  backend.snapshot->rootList = {{1, "2024", "/Users/ann/Pictures/2024/"}, {2, "", "/Volumes/Old/Trips/"}};
  *backend.present = {"/Users/ann/Pictures/2024", "/Volumes/New/Trips"};
  const auto client = backend.client();
  client.open(kCatalog);
  // With an empty mapping each root is looked for at the path the catalog recorded: the first is
  // present, the second is not.
  Catalog::Mapping mapping{kCatalog, {}};
  auto roots = client.roots(mapping);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].location, RootURL::fromFileSystemPath("/Users/ann/Pictures/2024"));
  EXPECT_TRUE(roots[0].isAvailable);
  EXPECT_FALSE(roots[1].isAvailable);
  // The keys are the recorded paths exactly as the catalog has them, with the trailing slash. The
  // catalog stays open while the mapping changes.
  mapping.rootLocations["/Users/ann/Pictures/2024/"] = RootURL::fromFileSystemPath("/Volumes/New/2024");
  mapping.rootLocations["/Volumes/Old/Trips/"] = RootURL::fromFileSystemPath("/Volumes/New/Trips");
  roots = client.roots(mapping);
  EXPECT_EQ(roots[0].location, RootURL::fromFileSystemPath("/Volumes/New/2024")) << "even though the recorded one exists";
  // /Volumes/New/2024 is not among the present folders. An override that is missing makes the root
  // unavailable; there is no return to the recorded path.
  EXPECT_FALSE(roots[0].isAvailable);
  EXPECT_TRUE(roots[1].isAvailable);
  client.close(kCatalog);
}

TEST(LightroomCatalogClient, PhotosGetTheirFilesAvailabilityAndToolTips) {
  FakeBackend backend;
  backend.snapshot->rootList = {{1, "2024", "/Pictures/2024/"}};
  auto picked = catalogPhoto(10, 1, "June/A.NEF");
  picked.flag = Catalog::Flag::picked;
  picked.rating = 3;
  auto rejected = catalogPhoto(11, 1, "June/B.NEF");
  rejected.flag = Catalog::Flag::rejected;
  rejected.rating = 3;
  rejected.colorLabel = "Red";
  // Two of these can have no file: 13 refers to root 99, which the catalog does not list, and 14
  // has a path that would leave its root.
  backend.snapshot->photoList = {picked, rejected, catalogPhoto(12, 1, "July/C.NEF"), catalogPhoto(13, 99, "D.NEF"),
                                 catalogPhoto(14, 1, "../../etc/passwd")};
  *backend.present = {"/Pictures/2024/June", "/Elsewhere/June"};
  const auto client = backend.client();
  client.open(kCatalog);
  Catalog::Mapping mapping{kCatalog, {}};
  auto photos = client.photos(mapping, Catalog::Scope::all(), {}, {});
  ASSERT_EQ(photos.size(), 5u);
  EXPECT_EQ(photos[0].file, AbsoluteURL::fromFileSystemPath("/Pictures/2024/June/A.NEF"));
  EXPECT_TRUE(photos[0].isAvailable);
  // The lines are the file name, the flag, one star for each rating point and, for the next photo,
  // its colour label. Parts that are not set take no line, as photo 12 shows.
  EXPECT_EQ(photos[0].toolTip(), "A.NEF\nPicked\n★★★");
  EXPECT_TRUE(photos[1].isAvailable);
  EXPECT_EQ(photos[1].toolTip(), "B.NEF\nRejected\n★★★\nRed");
  EXPECT_FALSE(photos[2].isAvailable) << "July is not there";
  EXPECT_EQ(photos[2].toolTip(), "C.NEF\nUnavailable");
  EXPECT_FALSE(photos[3].file) << "an unknown root";
  EXPECT_FALSE(photos[3].isAvailable);
  EXPECT_FALSE(photos[3].thumbnail());
  EXPECT_EQ(photos[3].toolTip(), "D.NEF\nUnavailable");
  EXPECT_FALSE(photos[4].file) << "a path that climbs out of its root is not followed";
  // Five photos lead to two checks: A and B share June, C needs July, and the two photos without a
  // file ask for nothing. Availability is thus that of the folder, not of the single file.
  EXPECT_EQ(*backend.checks, (std::vector<std::string>{"/Pictures/2024/June", "/Pictures/2024/July"}))
      << "one check per folder";

  // Moves the whole root: /Elsewhere/June is present and /Elsewhere/July is not, so A becomes
  // available at its new place and C stays unavailable.
  mapping.rootLocations["/Pictures/2024/"] = RootURL::fromFileSystemPath("/Elsewhere");
  photos = client.photos(mapping, Catalog::Scope::all(), {}, {});
  EXPECT_EQ(photos[0].file, AbsoluteURL::fromFileSystemPath("/Elsewhere/June/A.NEF"));
  EXPECT_TRUE(photos[0].isAvailable);
  EXPECT_FALSE(photos[2].isAvailable);
  client.close(kCatalog);
}

TEST(LightroomCatalogClient, TheTestValueReportsAndOnlyCloseReturns) {
  {
    // The block ends this expectation before the one for open begins, so each counts its own
    // issue.
    ExpectedIssues unimplemented("Unimplemented: 'LightroomCatalogClient.close'");
    LightroomCatalogClient::testValue().close(kCatalog);
    EXPECT_EQ(unimplemented.matched(), 1);
  }
  ExpectedIssues unimplemented("Unimplemented: 'LightroomCatalogClient.open'");
  // open has to throw after reporting, while close above reports and returns normally.
  EXPECT_ANY_THROW(LightroomCatalogClient::testValue().open(kCatalog));
  EXPECT_EQ(unimplemented.matched(), 1);
}

// What the catalog's own tables say, read with SQLite alone.
std::map<std::int64_t, std::pair<std::string, std::int64_t>> rootsInTables(const fs::path& catalog) {
  std::map<std::int64_t, std::pair<std::string, std::int64_t>> roots;  // id -> path, photos
  sqlite3* db = nullptr;
  // immutable=1 tells SQLite that the file will not change, so it takes no locks and writes
  // nothing beside the shared fixture.
  const std::string uri = "file:" + catalog.string() + "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
    // A failed open can still hand out a connection that has to be closed; closing a null one does
    // nothing.
    sqlite3_close(db);
    return roots;
  }
  // The left joins keep roots that have no folders, files or images. COUNT(i.id_local) skips the
  // nulls they yield, so such a root gets 0 and not 1.
  const char* sql =
      "SELECT r.id_local, r.absolutePath, COUNT(i.id_local) FROM AgLibraryRootFolder r "
      "LEFT JOIN AgLibraryFolder d ON d.rootFolder = r.id_local "
      "LEFT JOIN AgLibraryFile f ON f.folder = d.id_local "
      "LEFT JOIN Adobe_images i ON i.rootFile = f.id_local GROUP BY r.id_local";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
    // The text SQLite returns is valid only until the next step, so it is copied into the map's
    // string inside the loop.
    while (sqlite3_step(statement) == SQLITE_ROW)
      roots[sqlite3_column_int64(statement, 0)] = {reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                                                   sqlite3_column_int64(statement, 2)};
  }
  // The statement goes before the connection, since sqlite3_close refuses while a statement is
  // open. If preparing failed the statement is null and this does nothing.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return roots;
}

TEST(LightroomCatalogClient, ReadsTheSharedFixtureCatalogAsItsTablesHoldIt) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const fs::path catalog = fixtures / "lrcat.rb" / "test_catalog_1.lrcat";
  if (!fs::exists(catalog)) GTEST_SKIP() << "lrcat.rb/test_catalog_1.lrcat is not among the shared fixtures";
  const auto tables = rootsInTables(catalog);
  // Also catches a failed query: rootsInTables then returns an empty map, and the comparisons
  // below would have nothing to compare.
  ASSERT_EQ(tables.size(), 2u);
  const auto client = LightroomCatalogClient::over(LightroomCatalogBackend::live());
  const Catalog::Mapping mapping{AbsoluteURL::fromFileSystemPath(catalog.string()), {}};
  client.open(mapping.url);
  const auto contents = client.contents(mapping);
  // Closed before the assertions, because a failing ASSERT leaves the test at once. The contents
  // are a value and are used after the close.
  client.close(mapping.url);
  ASSERT_EQ(contents.roots.size(), tables.size());
  std::int64_t total = 0;
  for (const auto& location : contents.roots) {
    // Stops here on an unknown id; the at() calls below would throw for it.
    ASSERT_TRUE(tables.contains(location.root.id));
    EXPECT_EQ(location.root.absolutePath, tables.at(location.root.id).first);
    EXPECT_EQ(contents.photoCounts.roots.at(location.root.id), tables.at(location.root.id).second);
    EXPECT_FALSE(location.isAvailable) << "the catalog's folders are on another machine";
    total += tables.at(location.root.id).second;
  }
  // The sum over all flags must equal the sum over the roots, so a photo missing from the flag
  // counts or counted under two flags would show.
  std::int64_t flagged = 0;
  for (const auto& [flag, count] : contents.photoCounts.flags) flagged += count;
  EXPECT_EQ(flagged, total);
  EXPECT_EQ(contents.collections.size(), 2u) << "the quick collection and the set of smart collections";
  EXPECT_THROW(client.contents(mapping), CatalogNotOpen);
}

}  // namespace
}  // namespace pelora
