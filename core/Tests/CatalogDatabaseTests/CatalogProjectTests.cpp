/*
 * Checks how opening a project is recorded in the catalog and how a package's location becomes a
 * catalog key. The fixture fills an in-memory settings database with folders in different binding
 * states and keeps a separate migrated catalog. Each opening runs with both databases, a movable
 * clock and the identity of "machine-a" installed as dependencies. The tests then compare stored
 * rows, mostly whole, so that an unwanted change to another column or row is also caught.
 */
#include "CatalogDatabase/CatalogProject.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "CatalogTestSupport.h"
#include "SettingsModel/ProjectTemplate.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {
namespace {

using testing::allRows;
using testing::insertRow;

// The UUID that open() reports for the opened project; a catalog row holding the same value claims
// that project.
const UUID kProject = UUID::fromInteger(0xA1);

// This machine ("machine-a") has one bound projects folder, /Projects, and
// one unbound one; another machine has its own binding of /Elsewhere.
struct RecordOpenFixture : ::testing::Test {
  Database settings = Database::inMemory(settingsDatabaseConfiguration());
  Database catalog = testing::migratedCatalog();
  testing::MovableDate date;
  RootURL root = RootURL::fromFileSystemPath("/Projects");
  ProjectConfiguration bound;

  RecordOpenFixture() {
    // The tables must exist before the inserts below, so the migration comes first.
    settingsDatabaseMigrator().migrate(settings);
    settings.write([&](Connection& c) {
      // All three registrations belong to machine-a, /Elsewhere included; only its binding names
      // machine-b. What the tests see is therefore the effect of bindings, not of who registered
      // the folder.
      auto registration = [&](const char* path) {
        return insertReturning(c, PathRegistration::Draft{.originalUrl = RootURL::fromFileSystemPath(path),
                                                          .machineId = {"machine-a"},
                                                          .createdAt = testing::kMarch14});
      };
      auto projects = registration("/Projects");
      auto unbound = registration("/Unbound");
      auto other = registration("/Elsewhere");
      insertReturning(c, PathBinding::Draft{.pathRegistrationId = projects.id, .machineId = {"machine-a"},
                                            .currentUrl = root, .updatedAt = testing::kMarch14});
      insertReturning(c, PathBinding::Draft{.pathRegistrationId = other.id, .machineId = {"machine-b"},
                                            .currentUrl = RootURL::fromFileSystemPath("/Elsewhere"),
                                            .updatedAt = testing::kMarch14});
      // Each registration gets a template, so lacking one cannot be why a folder is passed over.
      for (const auto& r : {projects, unbound, other})
        insertReturning(c, ProjectTemplate::Draft{.name = "T", .rootPathRegistrationId = r.id});
      // The in-memory counterpart of the /Projects setup, used to draft rows and to derive keys.
      // Its binding carries just the current URL.
      bound.machineId = {"machine-a"};
      bound.pathRegistration = projects;
      bound.pathBinding = PathBinding{};
      bound.pathBinding->currentUrl = root;
    });
  }

  template <class Body>
  auto run(Body&& body) {
    // The body runs inside this dependency scope and its result is handed back. A test can open a
    // further scope within the body to add to these values.
    return withDependencies(
        [&](DependencyValues& values) {
          values.set<SettingsDatabaseKey>(settings);
          values.set<CatalogDatabaseKey>(catalog);
          values.set<DateGenerator>(date.generator());
          values.set<DistibutionClient>(testing::onMachine("machine-a"));
        },
        std::forward<Body>(body));
  }
  std::optional<CatalogProject::ID> open(const std::string& path,
                                         std::function<void(const UUID&)> reassign = nullptr) {
    // By default a reassignment is a test failure. FAIL() returns from the function it is in,
    // which must return void, so it sits in this lambda rather than in open().
    if (!reassign) reassign = [](const UUID&) { FAIL() << "no UUID should be reassigned"; };
    return run([&] { return CatalogProject::recordOpen(kProject, URL::fileURL(path, true), reassign); });
  }
  CatalogProject::Draft row(const std::string& path, std::optional<UUID> uuid) const {
    return testing::rowDraft(bound, path, uuid);
  }
};

TEST_F(RecordOpenFixture, KeysComeFromTheFirstBoundFolderHoldingThePackage) {
  auto nested = testing::projectsFolder(RootURL::fromFileSystemPath("/Projects/Inner"), 9);
  auto unbound = testing::projectsFolder(std::nullopt, 8);
  URL package = URL::fileURL("/Projects/Inner/A.peloraproject", true);
  // The unbound folder is passed over although it comes first. Both others hold the package, and
  // `nested` wins by coming before `bound`. The path is relative to the chosen folder:
  // "A.peloraproject/" here, "Inner/A.peloraproject/" when only /Projects is offered.
  auto key = CatalogProjectKey::forPackage(package, {unbound, nested, bound});
  ASSERT_TRUE(key);
  EXPECT_EQ(key->rootPathRegistrationId, nested.pathRegistration.id);
  EXPECT_EQ(key->packagePath.rawValue(), "A.peloraproject/");
  EXPECT_EQ(CatalogProjectKey::forPackage(package, {bound})->packagePath.rawValue(), "Inner/A.peloraproject/");
  EXPECT_EQ(CatalogProjectKey::forPackage(URL::fileURL("/Volumes/A.peloraproject", true), {bound, unbound}),
            std::nullopt);
}

TEST_F(RecordOpenFixture, AProjectOutsideEveryBoundFolderHasNoIdentity) {
  // /Elsewhere is bound, but only on the other machine, and /Unbound is bound nowhere. Neither
  // opening may leave a row behind.
  EXPECT_EQ(open("/Elsewhere/A.peloraproject"), std::nullopt);
  EXPECT_EQ(open("/Unbound/A.peloraproject"), std::nullopt);
  EXPECT_TRUE(allRows(catalog).empty());
}

TEST_F(RecordOpenFixture, AFirstOpeningInsertsAProvisionalRow) {
  auto id = open("/Projects/2025/Rome.peloraproject");
  auto rows = allRows(catalog);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(id, rows[0].id);
  EXPECT_EQ(rows[0].key.packagePath.rawValue(), "2025/Rome.peloraproject/");
  // The row does not claim the UUID, although open() passed one. The name comes from the package,
  // the image count starts at 0, and the index date is the distant past because no rescan has read
  // the project.
  EXPECT_EQ(rows[0].projectUUID, std::nullopt);
  EXPECT_EQ(rows[0].metadata, (CatalogProjectMetadata{"Rome", 0, std::nullopt, std::nullopt}));
  EXPECT_EQ(rows[0].lastIndexedAt, kCatalogDistantPast);
  EXPECT_EQ(rows[0].lastOpenedAt, *date.current);
  EXPECT_EQ(rows[0].currentPackageUrl, root.appendingDirectory("2025/Rome.peloraproject"));

  // Opened again before any rescan, without a slash: the same row, stamped.
  date.advance(10);
  EXPECT_EQ(open("/Projects/2025/Rome.peloraproject/"), id);
  EXPECT_EQ(allRows(catalog).size(), 1u);
  EXPECT_EQ(allRows(catalog)[0].lastOpenedAt, *date.current);
}

TEST_F(RecordOpenFixture, TheRowClaimingTheUUIDIsStamped) {
  auto known = insertRow(catalog, row("Rome.peloraproject/", kProject));
  date.advance(10);
  EXPECT_EQ(open("/Projects/Rome.peloraproject"), known.id);
  auto after = known;
  after.lastOpenedAt = *date.current;
  EXPECT_EQ(allRows(catalog), std::vector<CatalogProject>{after});

  // Moved before a rescan noticed: the row at the old path is stamped and
  // no row has the new key.
  date.advance(10);
  EXPECT_EQ(open("/Projects/Moved.peloraproject"), std::nullopt);
  after.lastOpenedAt = *date.current;
  EXPECT_EQ(allRows(catalog), std::vector<CatalogProject>{after});
}

TEST_F(RecordOpenFixture, AUUIDClaimedTwiceIsReplaced) {
  auto opened = insertRow(catalog, row("A.peloraproject/", kProject));
  auto copy = insertRow(catalog, row("B.peloraproject/", kProject));
  std::vector<UUID> reassigned;
  auto id = run([&] {
    // The inner scope fixes the next generated UUID at 0xBEEF, while the databases and clock set
    // by run() stay in force.
    return withDependencies(
        [](DependencyValues& values) { values.set<UUIDGenerator>(UUIDGenerator::constant(UUID::fromInteger(0xBEEF))); },
        [&] {
          return CatalogProject::recordOpen(kProject, URL::fileURL("/Projects/A.peloraproject", true),
                                            [&](const UUID& uuid) { reassigned.push_back(uuid); });
        });
  });
  EXPECT_EQ(id, opened.id);
  EXPECT_EQ(reassigned, std::vector<UUID>{UUID::fromInteger(0xBEEF)});
  // Only the row at the opened path takes the new UUID and the stamp; the copy at B keeps the old
  // one.
  opened.projectUUID = UUID::fromInteger(0xBEEF);
  opened.lastOpenedAt = *date.current;
  EXPECT_EQ(allRows(catalog), (std::vector<CatalogProject>{opened, copy}));
}

TEST_F(RecordOpenFixture, AFailedReassignmentLeavesTheCatalog) {
  insertRow(catalog, row("A.peloraproject/", kProject));
  insertRow(catalog, row("B.peloraproject/", kProject));
  auto before = allRows(catalog);
  // The callback's error reaches the caller, and neither a new UUID nor an opening date may remain
  // in the catalog. Otherwise the row would claim a UUID that the project itself never received.
  EXPECT_THROW(open("/Projects/A.peloraproject", [](const UUID&) { throw std::runtime_error("read-only"); }),
               std::runtime_error);
  EXPECT_EQ(allRows(catalog), before);
}

}  // namespace
}  // namespace pelora
