/*
 * Pins down the catalog database: where it is opened, the exact SQL of its schema, the text its
 * rows are stored as and what its constraints and decoding refuse. The first test opens a real
 * file through the bootstrap path in a live context. The others use in-memory databases or the
 * dependency's default, and reach past the row type with raw SQL where the stored form itself
 * matters.
 */
#include "CatalogDatabase/Schema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "ApplicationDirectories/ApplicationDirectories.h"
#include "CatalogTestSupport.h"
#include "Database/DatabaseError.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using testing::kMarch14;

// Compared as text with what SQLite keeps in sqlite_master, so even a change of spacing in the
// migration fails the test. In the id column ON CONFLICT REPLACE belongs to NOT NULL, not to the
// primary key: a NULL id is replaced by the default uuid(), while a repeated id is still an error.
const std::vector<std::string> kSchema{
    R"(CREATE TABLE "catalogProjects" (
  "id" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()),
  "machineId" TEXT NOT NULL,
  "projectUUID" TEXT,
  "rootPathRegistrationId" TEXT NOT NULL,
  "packagePath" TEXT NOT NULL,
  "currentPackageUrl" TEXT NOT NULL,
  "displayName" TEXT NOT NULL,
  "isAvailable" INTEGER NOT NULL DEFAULT 1,
  "imageCount" INTEGER,
  "createdAt" TEXT,
  "lastIndexedAt" TEXT NOT NULL,
  "lastOpenedAt" TEXT,
  "coverImageMtime" TEXT,
  UNIQUE ("machineId", "rootPathRegistrationId", "packagePath")
) STRICT)",
    R"(CREATE INDEX "idx_catalogProjects_machine_uuid"
  ON "catalogProjects" ("machineId", "projectUUID"))"};

// The schema objects of the catalog itself, leaving out the migrator's
// bookkeeping and SQLite's automatic indexes (which have no SQL).
std::vector<std::string> catalogSchema(const Database& database) {
  // Ordering by rowid gives the objects in the order they were created, the table before its
  // index, as kSchema lists them.
  return database.read([](Connection& c) {
    return c.fetchAll<std::string>(std::string("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name != '") +
                                   DatabaseMigrator::bookkeepingTable + "' ORDER BY rowid");
  });
}

TEST(CatalogDatabase, OpensOnceAtTheDecodedSupportPathWithExactlyItsSchema) {
  testing::TemporaryDirectory temporary;
  // The space is deliberate: a file URL encodes it as %20, and the path must be decoded before it
  // is used on disk.
  auto support = temporary.path() / "Application Support" / "Pelora Dev";
  URL supportURL = URL::fileURL(support.string(), true);
  withDependencies(
      [&](DependencyValues& values) {
        values.setContext(DependencyContext::live);
        values.set<ApplicationDirectories>({[supportURL] { return supportURL; }, [supportURL] { return supportURL; }});
      },
      [&] {
        DependencyValues values = DependencyValues::current();
        ::testing::internal::CaptureStdout();
        // Leaves the opened database in `values`, from which it is read below. Standard output is
        // captured around the call because opening prints the path.
        bootstrapCatalogDatabase(values);
        std::string printed = ::testing::internal::GetCapturedStdout();
        auto file = support / "Catalog.sqlite";
        EXPECT_EQ(printed, "open \"" + file.string() + "\"\n");
        EXPECT_TRUE(std::filesystem::exists(file));
        // This directory would exist if the encoded form of the URL had been used as a path.
        EXPECT_FALSE(std::filesystem::exists(temporary.path() / "Application%20Support"));

        Database database = values.get<CatalogDatabaseKey>();
        EXPECT_TRUE(database.isPool());
        EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<std::string>("PRAGMA journal_mode"); }), "wal");
        EXPECT_EQ(catalogSchema(database), kSchema);
        EXPECT_EQ(catalogDatabaseMigrator().appliedIdentifiers(database),
                  std::vector<std::string>{"Create initial tables"});

        testing::insertRow(database, testing::rowDraft(testing::projectsFolder(std::nullopt, 1), "A.peloraproject/"));
        ::testing::internal::CaptureStdout();
        // Opens the same file a second time while the first database is still in use. The
        // migration must not be applied again, and the row written before must still be there.
        Database again = openCatalogDatabase();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(catalogDatabaseMigrator().appliedIdentifiers(again),
                  std::vector<std::string>{"Create initial tables"});
        EXPECT_EQ(testing::allRows(again).size(), 1u);
      });
}

TEST(CatalogDatabase, TheDefaultValueHasNoTable) {
  Database database = dependency<CatalogDatabaseKey>();
  // The default database has not been migrated, so the query fails on the missing table instead of
  // returning no rows.
  EXPECT_THROW(database.read([](Connection& c) { return Select<CatalogProject>::all().fetchAll(c); }), DatabaseError);
}

TEST(CatalogDatabase, RowsKeepTheirStoredForms) {
  Database database = testing::migratedCatalog();
  auto folder = testing::projectsFolder(std::nullopt, 1);
  // Given in upper case on purpose: the stored text matched below is lower case.
  UUID project = *UUID::fromString("6F1C0B1E-2A4D-4F0A-9C3B-1D2E3F405162");

  auto draft = testing::rowDraft(folder, "Trips/Rome.peloraproject/", project);
  draft.lastOpenedAt = kMarch14;
  draft.metadata = {"Rome", 12, kMarch14, kMarch14};
  auto stored = testing::insertRow(database, draft);
  auto text = database.read([](Connection& c) {
    // In SQL, || gives NULL as soon as one operand is NULL, and the result is dereferenced here,
    // so only columns that this row fills are joined.
    return *c.fetchOne<std::string>(
        "SELECT id || '|' || projectUUID || '|' || rootPathRegistrationId || '|' || isAvailable || '|' || "
        "lastIndexedAt || '|' || packagePath FROM catalogProjects");
  });
  // The id is generated, so only its shape can be checked. The date is stored with three decimals,
  // and availability as 1.
  std::regex form(
      "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\|6f1c0b1e-2a4d-4f0a-9c3b-1d2e3f405162\\|"
      "00000000-0000-0000-0000-000000000001\\|1\\|2025-03-14 09:26:53.000\\|Trips/Rome.peloraproject/");
  EXPECT_TRUE(std::regex_match(text, form)) << text;
  EXPECT_EQ(testing::allRows(database), std::vector<CatalogProject>{stored});
  EXPECT_EQ(stored.draft().id, std::optional(stored.id));

  // A draft with an id keeps it.
  auto withID = testing::rowDraft(folder, "B.peloraproject/");
  withID.id = CatalogProject::ID(UUID::fromInteger(7));
  EXPECT_EQ(testing::insertRow(database, withID).id, *withID.id);
}

TEST(CatalogDatabase, TheTableRefusesWhatItCannotHold) {
  Database database = testing::migratedCatalog();
  auto folder = testing::projectsFolder(std::nullopt, 1);
  auto first = testing::insertRow(database, testing::rowDraft(folder, "A.peloraproject/"));
  // The table's UNIQUE clause has no conflict rule, so a repeated key throws and leaves the first
  // row as it was.
  EXPECT_THROW(testing::insertRow(database, testing::rowDraft(folder, "A.peloraproject/")), DatabaseError);
  EXPECT_EQ(testing::allRows(database), std::vector<CatalogProject>{first});

  // The row inserted above is needed, since an UPDATE that touches no row would check nothing. The
  // first two fail because a STRICT table refuses text that is no integer in an INTEGER column,
  // the third because of NOT NULL.
  const char* refused[] = {
      "UPDATE catalogProjects SET isAvailable = 'yes'",
      "UPDATE catalogProjects SET imageCount = 'many'",
      "UPDATE catalogProjects SET displayName = NULL",
  };
  for (const char* sql : refused)
    EXPECT_THROW(database.write([&](Connection& c) { c.execute(sql); }), DatabaseError) << sql;
}

TEST(CatalogDatabase, RowsDecodeAsTheirColumnsAllow) {
  Database database = testing::migratedCatalog();
  database.write([](Connection& c) {
    // Leaves out id, isAvailable and the optional columns, so the defaults and NULLs are what gets
    // decoded. The date has no decimals, unlike the stored form, and must still read as kMarch14.
    c.execute(
        "INSERT INTO catalogProjects (machineId, rootPathRegistrationId, packagePath, currentPackageUrl, displayName, "
        "lastIndexedAt) VALUES ('m', '00000000-0000-0000-0000-000000000001', 'A.peloraproject/', "
        "'file:///P/A.peloraproject/', 'A', '2025-03-14 09:26:53')");
  });
  auto rows = testing::allRows(database);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].lastIndexedAt, kMarch14);
  EXPECT_EQ(rows[0].projectUUID, std::nullopt);
  EXPECT_EQ(rows[0].lastOpenedAt, std::nullopt);
  EXPECT_EQ(rows[0].metadata, (CatalogProjectMetadata{"A", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_TRUE(rows[0].isAvailable);

  // A date column holding text that is no date fails the row; so does a
  // number, which the TEXT column keeps as its text.
  for (const char* value : {"'yesterday'", "12"}) {
    database.write([&](Connection& c) { c.execute(std::string("UPDATE catalogProjects SET lastOpenedAt = ") + value); });
    EXPECT_ANY_THROW(testing::allRows(database)) << value;
  }
}

TEST(CatalogDatabase, TheKeyConditionSelectsOneRow) {
  Database database = testing::migratedCatalog();
  auto here = testing::projectsFolder(std::nullopt, 1);
  auto other = testing::projectsFolder(std::nullopt, 1, "machine-b");
  auto row = testing::insertRow(database, testing::rowDraft(here, "A.peloraproject/"));
  // Each of the two extra rows differs from the wanted one in a single part of the key, first the
  // path and then the machine, so a condition that ignored either would find two rows.
  testing::insertRow(database, testing::rowDraft(here, "B.peloraproject/"));
  testing::insertRow(database, testing::rowDraft(other, "A.peloraproject/"));
  auto key = row.key;
  auto found = database.read([&](Connection& c) {
    return fetchAll<CatalogProject>(c, SQLFragment(Select<CatalogProject>::all().sql() + " WHERE ") +
                                              CatalogProject::matches(key));
  });
  EXPECT_EQ(found, std::vector<CatalogProject>{row});
}

}  // namespace
}  // namespace pelora
