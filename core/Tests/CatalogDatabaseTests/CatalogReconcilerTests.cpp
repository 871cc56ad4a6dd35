/*
 * Checks how the catalog is brought into line with the project packages found on disk. Real
 * packages are made in a temporary folder, rows are put straight into the database, and a rescan,
 * sweep or marking is run on a folder's configuration. The resulting rows are then read back,
 * along with the log where it matters. Rows belong to a registration and a machine together, so
 * several tests plant look-alikes that differ in just one of the two.
 */
#include "CatalogDatabase/Internal/CatalogReconciler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CatalogTestSupport.h"
#include "Database/ColumnEncodings.h"
#include "Logging/Logger.h"
#include "ProjectStorage/ProjectLayout.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using testing::allRows;
using testing::insertRow;
using testing::makePackage;
using testing::projectsFolder;
using testing::rowDraft;

const UUID kRome = UUID::fromInteger(0xA1);
const UUID kOslo = UUID::fromInteger(0xA2);

// The members build on each other: `folder` and `root` need the temporary directory, and
// `configuration` needs `root`. Members are initialised in declaration order, so this order must
// stay.
struct ReconcilerFixture : ::testing::Test {
  testing::TemporaryDirectory temporary;
  std::filesystem::path folder = temporary.path() / "Projects";
  RootURL root = RootURL::fromFileSystemPath((temporary.path() / "Projects").string());
  ProjectConfiguration configuration = projectsFolder(root, 1);
  Database database = testing::migratedCatalog();
  testing::MovableDate date;

  // The folder has to exist even for tests that put nothing in it: a missing folder takes the
  // unreadable path, not the empty one.
  ReconcilerFixture() { std::filesystem::create_directories(folder); }

  // Built anew for each call over the same database and clock, so nothing carries over between
  // runs except the rows. The live filesystem client makes it read the real temporary folder.
  CatalogReconciler reconciler() const {
    return {database, testing::onMachine("machine-a"), ProjectFilesystemClient::liveValue(), date.generator()};
  }
  void rescan() {
    // The clock moves on before each rescan, so a row whose lastIndexedAt equals the current date
    // was indexed by that very run.
    date.advance(60);
    reconciler().rescan(configuration);
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& row : allRows(database)) out.push_back(row.key.packagePath.rawValue());
    return out;
  }
  std::optional<CatalogProject> row(const std::string& path) const {
    for (auto& row : allRows(database))
      if (row.key.packagePath.rawValue() == path) return row;
    return std::nullopt;
  }
};

TEST_F(ReconcilerFixture, ARescanListsEveryProjectWithItsMetadata) {
  // The three packages cover a full sidecar, no sidecar at all, and one that holds a UUID but
  // neither count nor date.
  makePackage(folder, "Rome.peloraproject", ProjectSidecar{kRome, 12, testing::kMarch14});
  makePackage(folder, "Bare.peloraproject");
  std::filesystem::create_directories(folder / "Trip" / "Exports");
  makePackage(folder, "Trip/Trip.peloraproject", ProjectSidecar{kOslo, std::nullopt, std::nullopt});
  LogCapture logs;
  rescan();

  EXPECT_EQ(paths(), (std::vector<std::string>{"Bare.peloraproject/", "Rome.peloraproject/", "Trip/Trip.peloraproject/"}));
  auto rome = *row("Rome.peloraproject/");
  EXPECT_EQ(rome.projectUUID, kRome);
  EXPECT_EQ(rome.metadata, (CatalogProjectMetadata{"Rome", 12, testing::kMarch14, std::nullopt}));
  EXPECT_EQ(rome.currentPackageUrl, root.appendingDirectory("Rome.peloraproject"));
  EXPECT_EQ(rome.lastIndexedAt, *date.current);
  EXPECT_TRUE(rome.isAvailable);

  // No sidecar: no UUID, no count, the package's birth time.
  auto bare = *row("Bare.peloraproject/");
  EXPECT_EQ(bare.projectUUID, std::nullopt);
  EXPECT_EQ(bare.metadata.imageCount, std::nullopt);
  auto location = ProjectLocation::standalone({root.appendingDirectory("Bare.peloraproject")});
  // Whether a birth time is available depends on the filesystem, so the test first requires both
  // sides to agree on having one and compares values only then.
  ASSERT_EQ(bare.metadata.createdAt.has_value(), location.packageCreationDate().has_value());
  if (bare.metadata.createdAt)  // stored to the millisecond
    EXPECT_EQ(formatDatabaseDate(*bare.metadata.createdAt), formatDatabaseDate(*location.packageCreationDate()));

  // A project folder is keyed by its package and shown by the folder's name.
  EXPECT_EQ(row("Trip/Trip.peloraproject/")->metadata.displayName, "Trip");

  auto messages = logs.messages("PhotoEditor", "CatalogSyncer");
  // The id in this line is not the registration's: 0x65 is 101, whereas the registration id of the
  // same folder ends in the byte 1, as the sweep test shows.
  EXPECT_EQ(messages.front(), "Reconcile project 00000000-0000-0000-0000-000000000065 at " + root.path());
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Config found project Rome.peloraproject/"), 1);
}

TEST_F(ReconcilerFixture, AnEmptyFolderLosesOnlyItsOwnRows) {
  // All three rows share one package path. `otherFolder` has another registration, and
  // `otherMachine` has the same number 1 but another machine, so a deletion that matched on path
  // or registration alone would take too much.
  auto otherFolder = projectsFolder(RootURL::fromFileSystemPath("/elsewhere"), 2);
  auto otherMachine = projectsFolder(root, 1, "machine-b");
  insertRow(database, rowDraft(configuration, "Gone.peloraproject/"));
  auto kept = insertRow(database, rowDraft(otherFolder, "Gone.peloraproject/"));
  auto theirs = insertRow(database, rowDraft(otherMachine, "Gone.peloraproject/"));
  rescan();
  auto rows = allRows(database);
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_TRUE(std::find(rows.begin(), rows.end(), kept) != rows.end());
  EXPECT_TRUE(std::find(rows.begin(), rows.end(), theirs) != rows.end());
}

TEST_F(ReconcilerFixture, AMovedProjectKeepsItsRow) {
  makePackage(folder, "Rome.peloraproject", ProjectSidecar{kRome, 1, std::nullopt});
  rescan();
  auto before = *row("Rome.peloraproject/");
  database.write([&](Connection& c) {
    // The opening date is known only to the row, not to the package. A delete followed by an
    // insert would lose it, so finding it afterwards shows that the row itself was moved.
    c.execute("UPDATE catalogProjects SET lastOpenedAt = ?", testing::kMarch14);
  });
  // A stale row already names the destination.
  insertRow(database, rowDraft(configuration, "2025/Roma.peloraproject/"));
  std::filesystem::create_directories(folder / "2025");
  // The sidecar travels with the package, so its UUID turns up at the new path while the old path
  // is gone.
  std::filesystem::rename(folder / "Rome.peloraproject", folder / "2025" / "Roma.peloraproject");
  rescan();

  auto rows = allRows(database);
  // The planted row has no UUID and gives way: the row that claims the project takes over its path
  // and keeps its own id.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, before.id);
  EXPECT_EQ(rows[0].lastOpenedAt, testing::kMarch14);
  EXPECT_EQ(rows[0].key.packagePath.rawValue(), "2025/Roma.peloraproject/");
  EXPECT_EQ(rows[0].metadata.displayName, "Roma");
  EXPECT_EQ(rows[0].currentPackageUrl, root.appendingDirectory("2025/Roma.peloraproject"));
  EXPECT_EQ(rows[0].lastIndexedAt, *date.current);
}

TEST_F(ReconcilerFixture, DuplicatedProjectsAreNeverTakenForAMove) {
  // Old claims kRome and is gone from disk, but two packages carry that UUID, so either could be
  // the one that moved. The old row is dropped, and A and B each get a row with the same UUID.
  insertRow(database, rowDraft(configuration, "Old.peloraproject/", kRome));
  makePackage(folder, "A.peloraproject", ProjectSidecar{kRome, 1, std::nullopt});
  makePackage(folder, "B.peloraproject", ProjectSidecar{kRome, 1, std::nullopt});
  rescan();
  EXPECT_EQ(paths(), (std::vector<std::string>{"A.peloraproject/", "B.peloraproject/"}));
  for (const auto& row : allRows(database)) EXPECT_EQ(row.projectUUID, kRome);
}

TEST_F(ReconcilerFixture, ARowTakesTheSidecarUUIDOnlyWhileItHasNone) {
  auto unnamed = insertRow(database, rowDraft(configuration, "A.peloraproject/"));
  insertRow(database, rowDraft(configuration, "B.peloraproject/", kOslo));
  // Both rows start out unavailable, so the last check shows that being found again restores the
  // flag.
  database.write([](Connection& c) { c.execute("UPDATE catalogProjects SET isAvailable = 0"); });
  makePackage(folder, "A.peloraproject", ProjectSidecar{kRome, 1, std::nullopt});
  makePackage(folder, "B.peloraproject", ProjectSidecar{UUID::fromInteger(0xA3), 1, std::nullopt});
  rescan();
  EXPECT_EQ(row("A.peloraproject/")->id, unnamed.id);
  // A had no UUID and takes the sidecar's in the same row. B already holds kOslo and keeps it,
  // although its sidecar says 0xA3.
  EXPECT_EQ(row("A.peloraproject/")->projectUUID, kRome);
  EXPECT_EQ(row("B.peloraproject/")->projectUUID, kOslo);
  EXPECT_TRUE(row("B.peloraproject/")->isAvailable);
}

TEST_F(ReconcilerFixture, AnUnreadableFolderMarksItsRowsUnavailable) {
  // This subfolder is never created, so it cannot be read. Unlike a readable but empty folder,
  // that is no evidence that its projects are gone: the row stays and only its flag changes.
  configuration = projectsFolder(root.appendingDirectory("Missing"), 1);
  insertRow(database, rowDraft(configuration, "A.peloraproject/"));
  LogCapture logs;
  rescan();
  auto rows = allRows(database);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].isAvailable);
  auto messages = logs.messages("PhotoEditor", "CatalogSyncer");
  ASSERT_EQ(messages.size(), 2u);
  // Only the start is compared, since the rest is the error's own text.
  EXPECT_TRUE(messages[1].starts_with("Skipping rescan for unreachable root " + root.path() + "/Missing: "))
      << messages[1];
}

TEST_F(ReconcilerFixture, AFailingTransactionLeavesEveryRow) {
  makePackage(folder, "A.peloraproject", ProjectSidecar{kRome, 1, std::nullopt});
  insertRow(database, rowDraft(configuration, "Gone.peloraproject/"));
  database.write([](Connection& c) {
    // The trigger aborts the deletion of the Gone row. The rescan also has A to add, so finding
    // the rows unchanged shows that both belong to one transaction. The error does not leave
    // rescan(); it appears only in the log.
    c.execute("CREATE TRIGGER refuse BEFORE DELETE ON catalogProjects BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  auto before = allRows(database);
  LogCapture logs;
  rescan();
  EXPECT_EQ(allRows(database), before);
  auto messages = logs.messages("PhotoEditor", "CatalogSyncer");
  EXPECT_TRUE(messages.back().starts_with("Catalog rescan failed for root: ")) << messages.back();
}

TEST_F(ReconcilerFixture, AnUnboundFolderIsNotRescannedButSwept) {
  // Number 1 again, so this is the same registration as `configuration` but without a binding, and
  // the inserted row belongs to it.
  auto unbound = projectsFolder(std::nullopt, 1);
  insertRow(database, rowDraft(configuration, "A.peloraproject/"));
  LogCapture logs;
  reconciler().rescan(unbound);
  EXPECT_EQ(allRows(database).size(), 1u);
  EXPECT_TRUE(logs.messages("PhotoEditor", "CatalogSyncer").empty());
  // Being passed to the sweep does not protect the row: a folder without a binding counts as one
  // that is no longer configured.
  reconciler().sweep({unbound});
  EXPECT_TRUE(allRows(database).empty());
}

TEST_F(ReconcilerFixture, SweepsKeepConfiguredFoldersAndOtherMachines) {
  auto second = projectsFolder(RootURL::fromFileSystemPath("/second"), 2);
  auto orphan = projectsFolder(RootURL::fromFileSystemPath("/orphan"), 3);
  // Shares number 3 with `orphan`, so only its machine keeps this row from being swept.
  auto theirs = insertRow(database, rowDraft(projectsFolder(root, 3, "machine-b"), "A.peloraproject/"));
  for (const auto& folder : {configuration, second, orphan}) insertRow(database, rowDraft(folder, "A.peloraproject/"));

  reconciler().sweep({configuration, second});
  auto registrations = [&] {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const auto& row : allRows(database))
      out.emplace_back(row.key.machineId.rawValue, row.key.rootPathRegistrationId.rawValue.bytes()[15]);
    // Each row is reduced to its machine and the last byte of its registration id, then sorted, so
    // the comparison does not depend on row order.
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(registrations(), (std::vector<std::pair<std::string, std::uint64_t>>{
                                 {"machine-a", 1}, {"machine-a", 2}, {"machine-b", 3}}));
  // An empty list is not a request to do nothing: it removes the remaining rows of this machine
  // and still leaves the other machine's row.
  reconciler().sweep({});
  EXPECT_EQ(allRows(database), std::vector<CatalogProject>{theirs});
}

TEST_F(ReconcilerFixture, MarkingUnavailableTouchesOneFolder) {
  auto second = projectsFolder(RootURL::fromFileSystemPath("/second"), 2);
  insertRow(database, rowDraft(configuration, "A.peloraproject/"));
  insertRow(database, rowDraft(second, "A.peloraproject/"));
  LogCapture logs;
  reconciler().markUnavailable(configuration);
  for (const auto& row : allRows(database))
    EXPECT_EQ(row.isAvailable, row.key.rootPathRegistrationId != configuration.pathRegistration.id);
  EXPECT_EQ(logs.messages("PhotoEditor", "CatalogSyncer"),
            std::vector<std::string>{"Mark unavailable 00000000-0000-0000-0000-000000000065"});
}

}  // namespace
}  // namespace pelora
