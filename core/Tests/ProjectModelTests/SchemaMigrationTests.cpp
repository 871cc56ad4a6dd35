// The schema migrations: the layout they produce, and what each one that
// moves data does to the rows of an older layout.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "Database/Migrator.h"
#include "ProjectModel/DataMigrations/SchemaDataSteps.h"
#include "ProjectModel/Schema/ProjectDatabase.h"

namespace pelora {
namespace {

// The current schema as its tables were first written down, table by table:
// what the migrations must produce, whatever the text of their statements.
constexpr const char* expectedSchema = R"sql(
CREATE TABLE "projects" (
  "id" INTEGER PRIMARY KEY CHECK ("id" = 1),
  "name" TEXT NOT NULL,
  "currentExportPresetId" TEXT,
  "uuid" TEXT NOT NULL DEFAULT (projectUUID()),
  "createdAt" TEXT NOT NULL DEFAULT (projectCreatedAt()),
  "coverItemId" INTEGER,
  "sidebarItemId" TEXT,
  "ratingFilter" TEXT,
  "sortOrder" TEXT,
  "sortInvert" INTEGER NOT NULL DEFAULT 0,
  "isFilteringDisabled" INTEGER NOT NULL DEFAULT 0,
  "canvasColor" TEXT,
  "zoomInset" TEXT,
  "zoomPixels" TEXT,
  "gridColumnCount" INTEGER,
  "gridMode" TEXT,
  "projectMode" TEXT,
  "fileTypeFilter" TEXT,
  "cameraFilter" TEXT,
  "lensFilter" TEXT,
  "captureDateFilter" TEXT,
  "groupFilter" TEXT
);

CREATE TABLE "projectItems" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "projectId" INTEGER NOT NULL REFERENCES "projects"("id") ON DELETE CASCADE,
  -- A photo and its primary image refer to each other: the reference is
  -- checked at commit, so either may be inserted first.
  "primaryImageId" INTEGER REFERENCES "projectImages"("id") ON DELETE SET NULL DEFERRABLE INITIALLY DEFERRED,
  "rating" INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX "idx_projectItems_projectId" ON "projectItems"("projectId");
CREATE INDEX "idx_projectItems_rating" ON "projectItems"("rating");
CREATE INDEX "projectItems_projectId_xmpRating" ON "projectItems"("projectId", "rating");
CREATE INDEX "idx_projectItems_primaryImageId" ON "projectItems"("primaryImageId");

CREATE TABLE "projectImages" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "importItemId" INTEGER NOT NULL REFERENCES "importItems"("id") ON DELETE CASCADE,
  "projectItemId" INTEGER NOT NULL REFERENCES "projectItems"("id") ON DELETE CASCADE,
  "role" TEXT
) STRICT;
CREATE UNIQUE INDEX "idx_projectImages_projectItem_import" ON "projectImages"("projectItemId", "importItemId");
CREATE INDEX "idx_projectImages_importItemId" ON "projectImages"("importItemId");
CREATE UNIQUE INDEX "idx_projectImages_role" ON "projectImages"("projectItemId", "role");

CREATE TABLE "projectEdits" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "dataVersion" INTEGER NOT NULL,
  "editVersion" INTEGER NOT NULL DEFAULT 0,
  "projectImageId" INTEGER NOT NULL,
  "status" TEXT,
  "balanceContextType" TEXT,
  "balanceContrast" REAL,
  "balanceExposure" REAL,
  "balanceHighlights" REAL,
  "balanceSaturation" REAL,
  "balanceShadows" REAL,
  "balanceTemperature" REAL,
  "balanceTint" REAL,
  "cropCenter" TEXT,
  "cropRatio" TEXT,
  "cropIsRatioConstrained" INTEGER,
  "cropRotation" REAL,
  "cropScaleAfterFit" REAL,
  "defaultTemperature" REAL,
  "defaultTint" REAL,
  "editsInputType" TEXT,
  "editsInputs" TEXT,
  "editsFormationType" TEXT,
  "editsFormations" TEXT,
  "editsLensCorrections" TEXT,
  "editsGraph1" TEXT,
  "editsGraph2" TEXT,
  "lookId" INTEGER,
  "_pipelineDescriptor" TEXT,
  "_pipelineInputsDocument" TEXT,
  "_pipelineImageDocument" TEXT,
  "_pipelineLookDocument" TEXT,
  "_pipelineLookFormationType" TEXT,
  "balanceEnabled" INTEGER NOT NULL DEFAULT 1,
  "editsLensCorrectionType" TEXT,
  "cropOrientation" TEXT,
  "perspectiveDesqueeze" REAL,
  "perspectiveLensShiftH" REAL,
  "perspectiveLensShiftV" REAL,
  "perspectiveShear" REAL,
  "cropIsAutoCrop" INTEGER,
  FOREIGN KEY ("lookId") REFERENCES "projectLooks"("id") ON DELETE SET NULL,
  FOREIGN KEY ("projectImageId") REFERENCES "projectImages"("id") ON DELETE CASCADE
) STRICT;
CREATE UNIQUE INDEX "idx_projectEdits_unique_current" ON "projectEdits"("projectImageId") WHERE "status" = 'current';
CREATE INDEX "idx_projectEdits_projectImageId" ON "projectEdits"("projectImageId");
CREATE INDEX "idx_projectEdits_lookId" ON "projectEdits"("lookId");
CREATE INDEX "idx_projectEdits_status" ON "projectEdits"("status");

CREATE TABLE "projectLooks" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "dataVersion" INTEGER NOT NULL,
  "name" TEXT,
  "projectId" INTEGER NOT NULL,
  "position" REAL,
  "shortcut" INTEGER,
  "editsFormationType" TEXT,
  "editsFormations" TEXT,
  "editsLookGraph" TEXT,
  "editVersion" INTEGER NOT NULL DEFAULT 0,
  "_document" TEXT,
  FOREIGN KEY ("projectId") REFERENCES "projects"("id") ON DELETE CASCADE,
  UNIQUE ("projectId", "shortcut")
) STRICT;

CREATE TABLE "projectGroups" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "projectId" INTEGER NOT NULL,
  "name" TEXT NOT NULL,
  "position" INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
  "origin" TEXT,
  "isTargetGroup" INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE UNIQUE INDEX "idx_projectGroups_isTargetGroup" ON "projectGroups"("projectId") WHERE "isTargetGroup" = 1;

CREATE TABLE "projectGroupsItems" (
  "projectGroupId" INTEGER NOT NULL,
  "projectItemId" INTEGER NOT NULL,
  FOREIGN KEY ("projectGroupId") REFERENCES "projectGroups"("id") ON DELETE CASCADE,
  FOREIGN KEY ("projectItemId") REFERENCES "projectItems"("id") ON DELETE CASCADE
) STRICT;
CREATE UNIQUE INDEX "idx_projectGroupsItems" ON "projectGroupsItems"("projectGroupId", "projectItemId");
CREATE INDEX "idx_projectGroupsItems_projectItemId" ON "projectGroupsItems"("projectItemId");

CREATE TABLE "imports" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "projectId" INTEGER NOT NULL,
  "status" TEXT NOT NULL,
  "statusError" TEXT,
  "name" TEXT,
  "request" TEXT NOT NULL,
  "foundItemsCount" NUMERIC,
  "defaultProjectGroupId" INTEGER,
  "_deprecated_defaultPick" INTEGER,
  "skippedDuplicateCount" INTEGER,
  "didCreateGroup" INTEGER NOT NULL DEFAULT 0,
  FOREIGN KEY ("projectId") REFERENCES "projects"("id") ON DELETE CASCADE
);

CREATE TABLE "importItems" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "importBatchId" INTEGER NOT NULL,
  "contentType" TEXT,
  "extractedMetadata" TEXT,
  "dataVersion" INTEGER NOT NULL DEFAULT 2,
  "status" TEXT NOT NULL DEFAULT 'notStarted',
  "statusError" TEXT,
  "originalFileName" TEXT,
  "originalDateTime" DATETIME,
  "pipelineImageMetadata" TEXT,
  "pipelineDocument" TEXT,
  "lensCorrectionsSupport" TEXT,
  "availableColorMatrices" TEXT,
  "relativeUrl" TEXT,
  "legacyPhotoSource" TEXT,
  "originalDateTimeOffset" INTEGER,
  "importFolderId" INTEGER REFERENCES "importFolders"("id"),
  "assetLocalIdentifier" TEXT,
  "assetCloudIdentifier" TEXT,
  FOREIGN KEY ("importBatchId") REFERENCES "imports"("id") ON DELETE CASCADE
);
CREATE INDEX "idx_importItems_importBatchId" ON "importItems"("importBatchId");
CREATE INDEX "idx_importItems_importFolderId" ON "importItems"("importFolderId");
CREATE INDEX "idx_importItems_importFolderId_relativeUrl" ON "importItems"("importFolderId", "relativeUrl");
CREATE INDEX "idx_importItems_assetLocalIdentifier" ON "importItems"("assetLocalIdentifier")
  WHERE "assetLocalIdentifier" IS NOT NULL;

CREATE TABLE "importFolders" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "projectId" INTEGER NOT NULL REFERENCES "projects"("id") ON DELETE CASCADE,
  "rootUrl" TEXT NOT NULL,
  "bookmark" TEXT,
  "watch" TEXT
);
CREATE UNIQUE INDEX "idx_importFolders_projectId_rootUrl" ON "importFolders"("projectId", "rootUrl");

CREATE TABLE "importItemFacts" (
  "importItemId" INTEGER PRIMARY KEY REFERENCES "importItems"("id") ON DELETE CASCADE,
  "captureDay" TEXT,
  "contentType" TEXT,
  "cameraMake" TEXT,
  "cameraModel" TEXT,
  "lensModel" TEXT
) STRICT;
CREATE INDEX "idx_importItemFacts_captureDay" ON "importItemFacts"("captureDay");
CREATE INDEX "idx_importItemFacts_contentType" ON "importItemFacts"("contentType");
CREATE INDEX "idx_importItemFacts_camera" ON "importItemFacts"("cameraMake", "cameraModel");
CREATE INDEX "idx_importItemFacts_lensModel" ON "importItemFacts"("lensModel");

CREATE TABLE "importedLuts" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "cubeData" BLOB,
  "cubeDimension" INTEGER,
  "cubeTitle" TEXT,
  "key" TEXT NOT NULL UNIQUE,
  "name" TEXT NOT NULL,
  "sourceContentType" TEXT,
  "sourceData" BLOB NOT NULL,
  "sourceURL" TEXT
) STRICT;

CREATE TABLE "lrcatCollections" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "projectId" INTEGER NOT NULL REFERENCES "projects"("id") ON DELETE CASCADE,
  "catalogUrl" TEXT NOT NULL,
  "localId" INTEGER NOT NULL,
  "parentId" INTEGER REFERENCES "lrcatCollections"("id") ON DELETE CASCADE,
  "name" TEXT NOT NULL,
  "kind" TEXT NOT NULL
);
CREATE UNIQUE INDEX "idx_lrcatCollections_projectId_catalogUrl_localId"
  ON "lrcatCollections"("projectId", "catalogUrl", "localId");
CREATE INDEX "idx_lrcatCollections_parentId" ON "lrcatCollections"("parentId");

CREATE TABLE "lrcatCollectionItems" (
  "lightroomCollectionId" INTEGER NOT NULL REFERENCES "lrcatCollections"("id") ON DELETE CASCADE,
  "importItemId" INTEGER NOT NULL REFERENCES "importItems"("id") ON DELETE CASCADE,
  PRIMARY KEY ("lightroomCollectionId", "importItemId")
);
CREATE INDEX "idx_lrcatCollectionItems_importItemId" ON "lrcatCollectionItems"("importItemId");

CREATE TABLE "lrcatItems" (
  "catalogUrl" TEXT NOT NULL,
  "importItemId" INTEGER NOT NULL REFERENCES "importItems"("id") ON DELETE CASCADE,
  "localId" INTEGER NOT NULL,
  PRIMARY KEY ("catalogUrl", "importItemId")
);
CREATE INDEX "idx_lrcatItems_importItemId" ON "lrcatItems"("importItemId");

CREATE TABLE "projectDatabaseHistory" (
  "channel" TEXT NOT NULL,
  "version" TEXT NOT NULL,
  "openPolicy" TEXT,
  "lastOpenedAt" TEXT NOT NULL,
  UNIQUE ("channel", "version")
);

CREATE TABLE "itemSelection" (
  "projectItemId" INTEGER NOT NULL PRIMARY KEY,
  "isPrimary" INTEGER NOT NULL DEFAULT 0,
  "position" INTEGER NOT NULL,
  FOREIGN KEY ("projectItemId") REFERENCES "projectItems"("id") ON DELETE CASCADE
);
CREATE UNIQUE INDEX "idx_itemSelection_isPrimary" ON "itemSelection"("isPrimary") WHERE "isPrimary" = 1;
CREATE INDEX "idx_itemSelection_position" ON "itemSelection"("position");

CREATE TABLE "looks" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "name" TEXT,
  "type" TEXT NOT NULL,
  "document" TEXT NOT NULL,
  "imageData" BLOB,
  "imageContentType" TEXT,
  "editVersion" INTEGER NOT NULL DEFAULT 0,
  "pipelineFormationType" TEXT
);

CREATE TABLE "adjustmentVersions" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "editVersion" INTEGER NOT NULL DEFAULT 0,
  "name" TEXT,
  "projectItemId" INTEGER NOT NULL,
  "status" TEXT,
  "lookId" INTEGER,
  "pipelineDescriptor" TEXT NOT NULL,
  "pipelineInputsDocument" TEXT NOT NULL,
  "pipelineImageDocument" TEXT NOT NULL,
  "pipelineLookDocument" TEXT,
  "balanceContextType" TEXT,
  "balanceContrast" REAL,
  "balanceExposure" REAL,
  "balanceHighlights" REAL,
  "balanceSaturation" REAL,
  "balanceShadows" REAL,
  "balanceTemperature" REAL,
  "balanceTint" REAL,
  "defaultTemperature" REAL,
  "defaultTint" REAL,
  "cropCenter" TEXT,
  "cropRatio" TEXT,
  "cropIsRatioConstrained" INTEGER,
  "cropRotation" REAL,
  "cropScaleAfterFit" REAL,
  "pipelineLookFormationType" TEXT,
  FOREIGN KEY ("lookId") REFERENCES "looks"("id") ON DELETE SET NULL,
  FOREIGN KEY ("projectItemId") REFERENCES "projectItems"("id") ON DELETE CASCADE
) STRICT;
CREATE UNIQUE INDEX "idx_adjustmentVersions_unique_current" ON "adjustmentVersions"("projectItemId")
  WHERE "status" = 'current';
CREATE INDEX "idx_adjustmentVersions_projectItemId" ON "adjustmentVersions"("projectItemId");
CREATE INDEX "idx_adjustmentVersions_lookId" ON "adjustmentVersions"("lookId");
CREATE INDEX "idx_adjustmentVersions_status" ON "adjustmentVersions"("status");
)sql";

// Each call opens a separate, empty in-memory database that lives as long as its connection.
// Defaults of the projects table call projectUUID() and projectCreatedAt(), which are not built
// into SQLite, so the connection must know them before a project row is inserted.
std::unique_ptr<Connection> openProjectConnection() {
  auto connection = Connection::open(":memory:");
  prepareProjectConnection(*connection);
  connection->execute("PRAGMA foreign_keys = ON");
  return connection;
}

// Applies the first count migrations of the list and skips those already recorded, so a test can
// stop at an old layout, add rows and go on. The count is a place in the list, not the number in a
// name: "v24 modify rating to xmp spec" is entry 29, since six entries come before "v2" and the
// list starts there at 7. The default of 62 ends with "v55 index importItems file location".
void migrate(Connection& connection, std::size_t count = 62) { projectDatabaseMigrator(count).migrate(connection); }

// Without quotes and white space, in lower case: statements that differ only
// in quoting and layout compare equal.
std::string normalized(std::string_view sql) {
  std::string out;
  for (char c : sql) {
    // Drops these characters wherever they stand, inside literals too: WHERE "status" = 'current'
    // becomes wherestatus='current'.
    if (c == '"' || c == ' ' || c == '\n' || c == '\t') continue;
    // tolower is undefined for negative values, which a plain char can hold for bytes beyond
    // ASCII, hence the cast to unsigned char first.
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// One table as SQLite understands it: columns (order, type, NOT NULL,
// default, key), foreign keys, STRICT, AUTOINCREMENT, DEFERRABLE and ON
// CONFLICT clauses, and indexes (unique, partial, columns, condition).
std::string describeTable(Connection& c, const std::string& table) {
  // Builds the description as lines of text, so a failed comparison shows the differing column,
  // key or index directly. The columns keep their order; keys and indexes are sorted.
  std::vector<std::string> lines;
  c.forEachRow("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?)", [&](RowReader& row) {
    auto [cid, name, type, notNull, defaultValue, pk] =
        row.read<std::int64_t, std::string, std::string, std::int64_t, std::optional<std::string>, std::int64_t>();
    // The column number is part of the line, so a changed order shows as a difference. The id of
    // projects gives "column 0 id INTEGER PK1", and a NOT NULL or DEFAULT part appears between
    // type and key where the column has one.
    lines.push_back("column " + std::to_string(cid) + " " + name + " " + type + (notNull ? " NOT NULL" : "") +
                    (defaultValue ? " DEFAULT " + *defaultValue : "") + (pk ? " PK" + std::to_string(pk) : ""));
  }, table);
  std::vector<std::string> keys;
  c.forEachRow("SELECT \"from\", \"table\", \"to\", on_update, on_delete, \"match\" FROM pragma_foreign_key_list(?)",
               [&](RowReader& row) {
                 // The parent column is NULL when a REFERENCES clause names just the table, so it
                 // is read as an optional and printed as empty parentheses.
                 auto [from, parent, to, onUpdate, onDelete, match] =
                     row.read<std::string, std::string, std::optional<std::string>, std::string, std::string,
                              std::string>();
                 keys.push_back("foreign key " + from + " -> " + parent + "(" + to.value_or("") + ") update " +
                                onUpdate + " delete " + onDelete + " match " + match);
               },
               table);
  std::sort(keys.begin(), keys.end());
  lines.insert(lines.end(), keys.begin(), keys.end());
  auto sql = *c.fetchOne<std::string>("SELECT upper(sql) FROM sqlite_master WHERE type = 'table' AND name = ?", table);
  if (*c.fetchOne<std::int64_t>("SELECT strict FROM pragma_table_list WHERE schema = 'main' AND name = ?", table))
    lines.push_back("STRICT");
  // Tells whether a clause occurs in the table, not which column it belongs to. The text searched
  // includes the comments of the statement, so a comment that held one of these phrases would
  // count as well.
  for (const char* clause : {"AUTOINCREMENT", "DEFERRABLE INITIALLY DEFERRED", "ON CONFLICT REPLACE"}) {
    if (sql.find(clause) != std::string::npos) lines.push_back(clause);
  }
  std::vector<std::string> indexes;
  c.forEachRow("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?)", [&](RowReader& row) {
    // The origin is "c" for a CREATE INDEX statement, "u" for a UNIQUE constraint and "pk" for a
    // primary key.
    auto [name, unique, origin, partial] = row.read<std::string, std::int64_t, std::string, std::int64_t>();
    std::string columns;
    for (const auto& column :
         c.fetchAll<std::string>("SELECT name FROM pragma_index_info(?) ORDER BY seqno", name)) {
      columns += column + ",";
    }
    std::string line = "index " + origin + (unique ? " unique" : "") + (partial ? " partial" : "") + " (" + columns + ")";
    if (origin == "c") {
      line += " " + normalized(*c.fetchOne<std::string>("SELECT sql FROM sqlite_master WHERE name = ?", name));
    }
    indexes.push_back(line);
  }, table);
  std::sort(indexes.begin(), indexes.end());
  lines.insert(lines.end(), indexes.begin(), indexes.end());
  std::string description;
  for (const auto& line : lines) description += line + "\n";
  return description;
}

std::map<std::string, std::string> describeSchema(Connection& c) {
  std::map<std::string, std::string> tables;
  // Leaves out SQLite's own tables, such as sqlite_sequence, which comes with AUTOINCREMENT, and
  // appliedMigrations, which a database made from the script does not have.
  for (const auto& table : c.fetchAll<std::string>(
           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
           "AND name <> 'appliedMigrations'")) {
    tables[table] = describeTable(c, table);
  }
  return tables;
}

// The keys come out sorted, as the map holds them, so two results can be compared directly.
std::vector<std::string> mapKeysOf(const std::map<std::string, std::string>& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

TEST(SchemaMigrations, ANewDatabaseReachesTheCurrentSchema) {
  auto expected = openProjectConnection();
  // The script runs as it stands although tables refer to ones created further down: SQLite looks
  // up the parent table when rows change, not when the child table is created.
  expected->executeScript(expectedSchema);
  auto migrated = openProjectConnection();
  migrate(*migrated);

  auto want = describeSchema(*expected);
  auto got = describeSchema(*migrated);
  // Stops the test here if a table is missing or extra. The loop below reads with got[table],
  // which would otherwise add an empty description for a missing table.
  ASSERT_EQ(mapKeysOf(got), mapKeysOf(want));
  for (const auto& [table, description] : want) EXPECT_EQ(got[table], description) << table;

  // SQLite keeps the text of CREATE TABLE as written, comments included, but describeTable does
  // not see them. The two comment lines on the deferred reference are therefore counted on their
  // own.
  auto projectItems = *migrated->fetchOne<std::string>("SELECT sql FROM sqlite_master WHERE name = 'projectItems'");
  std::size_t comments = 0;
  // Each search starts one character after the last hit, so the loop moves forward and ends when
  // no further indented comment line is found.
  for (auto at = projectItems.find("\n  --"); at != std::string::npos; at = projectItems.find("\n  --", at + 1)) {
    ++comments;
  }
  EXPECT_EQ(comments, 2u);
}

TEST(SchemaMigrations, RecordTheirIdentifiersInOrderAndRunOnce) {
  const auto& migrator = projectDatabaseMigrator();
  // An ASSERT, because the checks that follow index into the list. A new migration has to raise
  // this number and goes to the end, where the last name is checked.
  ASSERT_EQ(migrator.identifiers().size(), 64u);
  EXPECT_EQ(migrator.identifiers().front(), "Create projects");
  EXPECT_EQ(migrator.identifiers()[6], "v2");
  EXPECT_EQ(migrator.identifiers().back(), "v57 read again importItems whose file ended early");

  auto c = openProjectConnection();
  migrator.migrate(*c);
  // The rowid follows the order of insertion, so this compares the order in which the migrations
  // ran and not just the set of names.
  EXPECT_EQ(c->fetchAll<std::string>("SELECT identifier FROM appliedMigrations ORDER BY rowid"),
            migrator.identifiers());
  EXPECT_TRUE(migrator.hasCompletedMigrations(*c));
  EXPECT_FALSE(migrator.hasBeenSuperseded(*c));

  // A newer build's identifier is left alone and reported.
  c->execute("INSERT INTO appliedMigrations (identifier) VALUES ('v99')");
  auto schema = describeSchema(*c);
  // total_changes() counts the rows this connection has inserted, updated or deleted since it was
  // opened. An equal count after the second run means that no row was written, and the schema
  // comparison covers statements that change tables without counting rows.
  auto changes = *c->fetchOne<std::int64_t>("SELECT total_changes()");
  migrator.migrate(*c);
  EXPECT_EQ(*c->fetchOne<std::int64_t>("SELECT total_changes()"), changes);
  EXPECT_EQ(describeSchema(*c), schema);
  // Superseded and completed are independent answers: an unknown identifier sets the first, and
  // the second still holds because the known migrations have run.
  EXPECT_TRUE(migrator.hasBeenSuperseded(*c));
  EXPECT_TRUE(migrator.hasCompletedMigrations(*c));
  // The unknown 'v99' is not in this list although its row is in the table; the result holds the
  // migrator's own identifiers, in its own order.
  EXPECT_EQ(migrator.appliedIdentifiers(*c), migrator.identifiers());
}

// Every statement a migration runs, as the text it was prepared from (no
// bound values), digested with 64-bit FNV-1a.
struct StatementDigest {
  std::uint64_t value = 14695981039346656037ull;
  int statements = 0;
  // Has the shape sqlite3_trace_v2 expects of its callback and is static so that it converts to a
  // plain function pointer. For a statement event the last argument is the SQL text with its
  // placeholders; the context is the digest passed at registration.
  static int trace(unsigned, void* context, void*, void* sql) {
    auto* digest = static_cast<StatementDigest*>(context);
    for (const char* c = static_cast<const char*>(sql); *c; ++c) {
      // FNV-1a takes the exclusive or first and multiplies second; the other order is a different
      // hash and would change every recorded digest. The product wraps at 64 bits, which is well
      // defined for an unsigned type.
      digest->value ^= static_cast<unsigned char>(*c);
      digest->value *= 1099511628211ull;
    }
    // The byte 0xff does not occur in UTF-8 text, so it marks the end of a statement without
    // doubt: "ab" followed by "c" and "a" followed by "bc" give different digests.
    digest->value ^= 0xff;  // between statements
    digest->value *= 1099511628211ull;
    ++digest->statements;
    return 0;
  }
};

// A released migration never changes: databases in the field were made by
// exactly its statements. Each one is run on its own, after a project row
// whose id is not 1 (so that the steps that move a project's rows run),
// and what it ran is compared with what it ran when it was released.
TEST(SchemaMigrations, RunExactlyTheStatementsTheyWereReleasedWith) {
  // One recorded migration: its identifier, how many statements it ran, including those of the
  // migrator around it, and their digest.
  struct Released {
    const char* identifier;
    int statements;
    std::uint64_t digest;
  };
  // The place in the list matters, since row n is compared with migration n. New rows therefore go
  // to the end. "Create builtin Looks" and "v16 add lookSlots" share a count of 10 and a digest:
  // they ran the same texts, and the identifiers that tell them apart are not part of those texts.
  const std::vector<Released> released = {
      {"Create projects", 11, 0x1728ec9d811a4933ull},
      {"Create imports", 13, 0x46933d2e47aaa7e2ull},
      {"Create importItems", 13, 0xe4c869d232d91054ull},
      {"Create looks", 11, 0x86a6167ac1937b91ull},
      {"Create projectItems", 17, 0xf8bbbff2754c4bdcull},
      {"Create builtin Looks", 10, 0xf4a52d308660ff42ull},
      {"v2", 11, 0x360a5a2d8ada552dull},
      {"v3 create importedLuts", 11, 0x3757b1a15903f6a8ull},
      {"v4 add looks.editVersion", 11, 0xa76f6e17a9a6ba15ull},
      {"v5 drop projectItems.orientedPixelSize", 11, 0xde7e65af0d31203eull},
      {"v6 drop createdAt and updatedAt", 22, 0xa7886b74f1fb12aaull},
      {"v7 create adjustmentVersions", 19, 0x3e84b81d9ef651e1ull},
      {"v8 add balance", 20, 0x2e40723217125ba9ull},
      {"v9 add pipelineImageMetadata", 11, 0xef5c1217b9e4e2b2ull},
      {"v10 add initial indices", 18, 0x172432b3833b6d46ull},
      {"v11 add crop settings to adjustmentVersions", 15, 0xb9af658e34ab4464ull},
      {"v12 add projectGroups", 13, 0xec165559df10cd53ull},
      {"v13 add imports defaultProjectGroupId", 11, 0xb9ebc44b432a486eull},
      {"v14 add imports defaultPick", 11, 0xcf6abe6b6c6cf70aull},
      {"v15 add projectExports", 13, 0xf5de0059557906e8ull},
      {"v16 add lookSlots", 10, 0xf4a52d308660ff42ull},
      {"v17 add pipelineFormationType to looks", 12, 0x6229ded275cf94dfull},
      {"v18 projectLooks", 13, 0xb72799c7a2098df6ull},
      {"v19 projectEdits", 16, 0x5a3317863ac2f9c2ull},
      {"v20 add projectItems dataVersion", 12, 0xd87bcf70643c474eull},
      {"v21 add balanceIsEnabled", 11, 0x55829022874c94e5ull},
      {"v22 add lensCorrections", 12, 0x27f747f6bc0cb104ull},
      {"v23 add availableColorMatrices", 11, 0x02ee0f7eb5d3635eull},
      {"v24 modify rating to xmp spec", 19, 0x89a7360dcdae5fffull},
      {"v25 remove import thumbnails", 12, 0x636fb8e9caf95ef5ull},
      {"v26 remap looks 6-0", 14, 0xbe3380eaafd7de43ull},
      {"v27 create projectDatabaseHistory", 11, 0x6d7b3097593bc6baull},
      {"v28 add cropOrientation", 11, 0x3dc332f78670de45ull},
      {"v29 add projects.currentExportPresetId", 11, 0x5f800e4ffcfd03eeull},
      {"v30 migrate projectExports into projectGroups", 16, 0x22c2df61bb8be532ull},
      {"v31 add perspective", 14, 0xf98ae86ab4374d88ull},
      {"v31 move file-derived state to ImportItem", 34, 0x6283c371f1685ea6ull},
      {"v32 add per-batch rootUrl + bookmark, per-item relativeUrl", 16, 0x1ab6cb4625c06c6full},
      {"v33 rebuild projects with uuid + createdAt + id check", 19, 0xc1464745ecd1b81eull},
      {"v34 add projects cover image", 11, 0x9ec0163ec3e36bc7ull},
      {"v35 add imports kind + skippedDuplicateCount", 12, 0x5280fc60012b577full},
      {"v36 add cropIsAutoCrop", 11, 0x1a9a4735583d261full},
      {"v37 rename Contrast to Grading", 13, 0xb9b24ef3da727568ull},
      {"v38 clear invalid look shortcut 0", 11, 0x38a418977f622855ull},
      {"v39 projectImages", 33, 0x70dcd644201f0e2bull},
      {"v40 fix shortcut type", 14, 0xa71a7028d67924ecull},
      {"v41 add projectGroups origin", 11, 0x5796b861fee11dccull},
      {"v41 add imports didCreateGroup", 11, 0xa9d850ceaed857f9ull},
      {"v42 fold itemContext into projects", 25, 0x9088f758afd35da2ull},
      {"v43 add projectGroups isTargetGroup", 12, 0xcfa6c3fb1117f00eull},
      {"v44 add importItems originalDateTimeOffset", 11, 0x778823dd413d3c84ull},
      {"v45 add importFolders", 19, 0x2233269fd59302c8ull},
      {"v46 add importItems Photos asset identifiers", 12, 0x3f4aa51e5cfc83f8ull},
      {"v47 add lrcatCollections", 17, 0x1f1fef1b23471bfaull},
      {"v48 index importItems assetLocalIdentifier", 11, 0xb388b45a664595f7ull},
      {"v49 add importFolders watch", 11, 0x60f3b3ab9b4bc3a8ull},
      {"v50 create importItemFacts", 16, 0x674a38b465cf9506ull},
      {"v51 add projects fact filters", 13, 0x91865e0fcf595706ull},
      {"v52 add projects date and group filters", 12, 0xaad633cd6189f88bull},
      {"v53 index projectGroupsItems projectItemId", 11, 0xc82dbf5f1e7a30ceull},
      {"v54 index itemSelection position", 11, 0x3da8d51e466f13f4ull},
      {"v55 index importItems file location", 11, 0x05bc6abc82f98b95ull},
      {"v56 add importItems readFootprint", 11, 0xe4b94adcbaadf879ull},
      {"v57 read again importItems whose file ended early", 11, 0x0b154367303b84c4ull},
  };
  const auto& identifiers = projectDatabaseMigrator().identifiers();
  auto c = openProjectConnection();
  // The rows of the migrations the list above does not hold yet, to add to
  // it once they are released.
  std::string unreleased;
  // Raises the count by one each time, so a round runs exactly one migration on the database the
  // earlier ones left behind.
  for (std::size_t count = 1; count <= identifiers.size(); ++count) {
    StatementDigest digest;
    // Traces just the migration. The project row inserted below and the queries of other steps
    // would otherwise enter the digest.
    sqlite3_trace_v2(c->handle(), SQLITE_TRACE_STMT, &StatementDigest::trace, &digest);
    migrate(*c, count);
    // Must happen before the round ends: the connection holds a pointer to digest, which goes out
    // of scope with it.
    sqlite3_trace_v2(c->handle(), 0, nullptr, nullptr);
    // Inserted right after the first migration, while projects still takes createdAt and
    // updatedAt; inserts made after entry 11 in other tests do without them. The row stays for the
    // remaining rounds.
    if (count == 1) c->execute("INSERT INTO projects (id, createdAt, updatedAt, name) VALUES (7, 0, 0, 'Trip')");
    const std::string& identifier = identifiers[count - 1];
    // A migration past the end of the list has nothing to be compared with. Its row is written in
    // the form of the list instead and shown by the last check, ready to be copied.
    if (count > released.size()) {
      char row[160];
      // Writes at most 160 characters with the closing zero, so a very long identifier would be
      // cut short and not run past the buffer.
      std::snprintf(row, sizeof row, "      {\"%s\", %d, 0x%016llxull},\n", identifier.c_str(), digest.statements,
                    static_cast<unsigned long long>(digest.value));
      unreleased += row;
      continue;
    }
    EXPECT_EQ(identifier, released[count - 1].identifier);
    EXPECT_EQ(digest.statements, released[count - 1].statements) << identifier;
    EXPECT_EQ(digest.value, released[count - 1].digest) << identifier << " runs other statements than it did";
  }
  // Fails while a migration has no recorded row, and prints the rows collected above.
  EXPECT_EQ(released.size(), identifiers.size()) << unreleased;
}

TEST(SchemaMigrations, AMigrationFailingTheForeignKeyCheckLeavesNoChange) {
  auto c = openProjectConnection();
  // Stops after entry 59, so "v53 index projectGroupsItems projectItemId" is the first to run
  // later. That one creates an index and does not touch the broken row: the failure comes from the
  // check on the whole database.
  migrate(*c, 59);
  c->execute("PRAGMA foreign_keys = OFF");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");  // no project 1
  c->execute("PRAGMA foreign_keys = ON");

  try {
    migrate(*c);
    // Reached when nothing was thrown. FAIL returns from the test and throws nothing itself, so
    // the handler below does not catch it.
    FAIL() << "the migration passed its foreign-key check";
  } catch (const DatabaseError& error) {
    // SQLite builds extended codes from the basic one in the low byte: 19 for a constraint, plus 3
    // times 256, gives 787.
    EXPECT_EQ(error.extendedResultCode(), 787);  // SQLITE_CONSTRAINT_FOREIGNKEY
  }
  // The failed migration is undone as a whole: its record is absent and so is its index, while the
  // 59 earlier ones stay.
  EXPECT_EQ(*c->fetchOne<std::int64_t>("SELECT count(*) FROM appliedMigrations"), 59);
  EXPECT_FALSE(c->fetchOne<std::int64_t>(
                    "SELECT 1 FROM sqlite_master WHERE name = 'idx_projectGroupsItems_projectItemId'")
                   .has_value());
  // The setting has to be on after the failure too, or the connection would go on without checking
  // references.
  EXPECT_EQ(*c->fetchOne<std::int64_t>("PRAGMA foreign_keys"), 1);
}

// Rows of the layout before "v24 modify rating to xmp spec": a project, a
// batch, and one photo per (pick, rating) with its own import item.
TEST(SchemaMigrations, PickAndRatingBecomeOneXMPRatingAndTheRowsSurviveEveryLaterMigration) {
  // One photo of the old layout, with pick and rating each possibly NULL, and the single rating
  // expected from them.
  struct Case {
    std::optional<std::int64_t> pick, rating;
    std::int64_t xmpRating;
  };
  // A pick of 0 gives -1, whatever the rating says, as {0, 3} shows. Otherwise a rating that is
  // present wins, so {1, 4} becomes 4 and {2, 5} becomes 5. Without one, a pick of 1 counts as 1,
  // and a missing pick or a pick of 2 as 0.
  const std::vector<Case> cases{{0, std::nullopt, -1}, {0, 3, -1},          {1, std::nullopt, 1},
                                {1, 4, 4},             {std::nullopt, std::nullopt, 0}, {std::nullopt, 2, 2},
                                {2, std::nullopt, 0},  {2, 5, 5}};
  auto c = openProjectConnection();
  // The first 28 entries end just before the rating migration, so pick, rating and the photo's own
  // file columns still exist.
  migrate(*c, 28);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  for (const auto& row : cases) {
    c->execute("INSERT INTO importItems (importBatchId, contentType, photoSource) VALUES (1, 'public.jpeg', '{}')");
    // lastInsertedRowID is read while the arguments are formed, before this insert runs, so it is
    // still the id of the import item added just above.
    c->execute(
        "INSERT INTO projectItems (projectId, importItemId, status, contentType, photoSource, pick, rating, "
        "originalFileName) VALUES (1, ?, 'completed', 'public.jpeg', '{}', ?, ?, 'IMG.JPG')",
        c->lastInsertedRowID(), row.pick, row.rating);
  }
  // Runs on to the default count and not just over the next entry: the rows also have to pass the
  // later rebuilds of projectItems, projects and importItems.
  migrate(*c);

  std::vector<std::int64_t> ratings, expected;
  for (const auto& row : cases) expected.push_back(row.xmpRating);
  ratings = c->fetchAll<std::int64_t>("SELECT rating FROM projectItems ORDER BY id");
  EXPECT_EQ(ratings, expected);
  // Each photo has one image, its primary one, of its own item, which took
  // over the photo's file-derived values.
  EXPECT_EQ(*c->fetchOne<std::int64_t>(
                "SELECT count(*) FROM projectItems p JOIN projectImages r ON r.id = p.primaryImageId "
                "JOIN importItems i ON i.id = r.importItemId "
                "WHERE r.projectItemId = p.id AND i.status = 'completed' AND i.originalFileName = 'IMG.JPG'"),
            static_cast<std::int64_t>(cases.size()));
  // Counts the fact rows, one per import item, which shows that items from before that table
  // existed are filled in as well.
  EXPECT_EQ(*c->fetchOne<std::int64_t>("SELECT count(*) FROM importItemFacts WHERE contentType = 'public.jpeg'"),
            static_cast<std::int64_t>(cases.size()));
}

TEST(SchemaMigrations, LooksBecomeProjectLooksOnlyWithAProjectRow) {
  for (bool withProject : {true, false}) {
    auto c = openProjectConnection();
    // 22 entries lead to the layout with a looks table and without projectLooks; entry 23 is the
    // one under test.
    migrate(*c, 22);
    if (withProject) c->execute("INSERT INTO projects (name) VALUES ('Trip')");
    // Ids with gaps, so that a position copied from the id differs from one counted 1, 2.
    for (const char* id : {"4", "9"}) {
      c->execute(std::string("INSERT INTO looks (id, name, type, document, editVersion) VALUES (") + id +
                 ", 'Look', 'custom', '{\"look\":" + id + "}', 3)");
    }
    migrate(*c, 23);
    using Look = std::tuple<std::int64_t, double, std::int64_t, std::int64_t, std::string>;
    auto looks = c->fetchAll<Look>("SELECT id, position, dataVersion, editVersion, _document FROM projectLooks");
    if (withProject) {
      // Id and position are both the old id, editVersion 3 and the document are carried over, and
      // dataVersion starts at 0, which marks rows whose content is still in _document.
      EXPECT_EQ(looks, (std::vector<Look>{{4, 4, 0, 3, R"({"look":4})"}, {9, 9, 0, 3, R"({"look":9})"}}));
    } else {
      // projectLooks requires a projectId that exists, so without a project there is nothing to
      // attach the looks to and none are made. The migration must still succeed.
      EXPECT_TRUE(looks.empty());
    }
  }
}

TEST(SchemaMigrations, ExportListsHoldingPhotosBecomeGroups) {
  auto c = openProjectConnection();
  // Entry 35 turns projectExports into groups; the 34 before it leave the old tables in place.
  migrate(*c, 34);
  c->execute("INSERT INTO projects (name) VALUES ('Trip')");
  for (int i = 0; i < 2; ++i) {
    c->execute("INSERT INTO projectItems (projectId, status, contentType, photoSource) "
               "VALUES (1, 'completed', 'public.jpeg', '{}')");
  }
  c->execute("INSERT INTO projectExports (projectId, name, position, settings) VALUES (1, 'Prints', 4, '{}')");
  // This list has no photo and must not become a group.
  c->execute("INSERT INTO projectExports (projectId, name, position) VALUES (1, 'Empty', 5)");
  c->execute("INSERT INTO projectExportItems (projectExportId, projectItemId) VALUES (1, 1), (1, 2)");
  migrate(*c, 35);
  using Member = std::tuple<std::string, std::int64_t, std::int64_t>;
  // Joining the groups with their members checks name, position and both photos at once. The
  // position 4 is taken over, not counted anew.
  EXPECT_EQ((c->fetchAll<Member>("SELECT g.name, g.position, m.projectItemId FROM projectGroups g "
                                 "JOIN projectGroupsItems m ON m.projectGroupId = g.id ORDER BY 3")),
            (std::vector<Member>{{"Prints", 4, 1}, {"Prints", 4, 2}}));
  EXPECT_EQ(*c->fetchOne<std::int64_t>("SELECT count(*) FROM projectGroups"), 1);
  // The pattern covers projectExports and projectExportItems, and also any index whose name starts
  // the same way.
  EXPECT_FALSE(c->fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE name LIKE 'projectExport%'"));
}

TEST(SchemaMigrations, NumberKeysSixToNineBecomePositions) {
  auto c = openProjectConnection();
  // 30 entries keep the key as text in keyEquivalent. Entry 31 moves it and gives the column the
  // name shortcut.
  migrate(*c, 30);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
  // Seven looks, ids 1 to 7 in this order, each starting at position 100, so a changed position
  // stands out.
  const std::vector<std::optional<std::string>> keys{"1", "2", "5", "6", "9", std::nullopt, "0"};
  for (const auto& key : keys) {
    c->execute("INSERT INTO projectLooks (dataVersion, projectId, position, keyEquivalent) VALUES (0, 1, 100, ?)",
               key);
  }
  migrate(*c, 31);
  using Look = std::tuple<double, std::optional<std::string>>;
  // Keys 1, 2 and 5 stay with their position. Keys 6 and 9 turn into positions 6 and 9 and lose
  // the key, and the look without a key moves to 105. Key "0" passes through this step untouched.
  EXPECT_EQ((c->fetchAll<Look>("SELECT position, shortcut FROM projectLooks ORDER BY id")),
            (std::vector<Look>{{100, "1"}, {100, "2"}, {100, "5"}, {6, std::nullopt}, {9, std::nullopt},
                               {105, std::nullopt}, {100, "0"}}));

  migrate(*c);  // "0" goes, the keys become integers
  // Four looks of one project now have no shortcut. The UNIQUE constraint on project and shortcut
  // allows that, because SQLite treats NULL values as different from each other.
  EXPECT_EQ((c->fetchAll<std::optional<std::int64_t>>("SELECT shortcut FROM projectLooks ORDER BY id")),
            (std::vector<std::optional<std::int64_t>>{1, 2, 5, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt}));
}

TEST(SchemaMigrations, TheFirstContrastNodeWithAContrastToolBecomesGrading) {
  auto c = openProjectConnection();
  // Entry 43 renames the nodes, so the graphs are written in the layout of entry 42.
  migrate(*c, 42);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
  // Node 0 has another name and tool, and nodes 1 and 2 both match. The values 1 and 2 of "a" tell
  // the two apart.
  const std::string twoContrasts =
      R"({"nodes":[{"name":"Curves","tool":{"curves":{}}},{"name":"Contrast","tool":{"contrast":{"a":1}}},)"
      R"({"name":"Contrast","tool":{"contrast":{"a":2}}}]})";
  // The name alone must not be enough: this node is called Contrast but holds a curves tool.
  const std::string withoutTool = R"({"nodes":[{"name":"Contrast","tool":{"curves":{}}}]})";
  for (const auto& graph : std::vector<std::optional<std::string>>{twoContrasts, withoutTool, std::nullopt}) {
    c->execute("INSERT INTO projectLooks (dataVersion, projectId, editsLookGraph) VALUES (1, 1, ?)", graph);
  }
  migrate(*c, 43);
  auto graphs = c->fetchAll<std::optional<std::string>>("SELECT editsLookGraph FROM projectLooks ORDER BY id");
  ASSERT_EQ(graphs.size(), 3u);
  // Joins the names of nodes 1 and 2 into one string. "GradingContrast" means that the first match
  // was renamed and the second was left, and that node 0 did not use up the one renaming.
  EXPECT_EQ(*c->fetchOne<std::string>("SELECT json_extract(?, '$.nodes[1].name') || json_extract(?, '$.nodes[2].name')",
                                      graphs[0], graphs[0]),
            "GradingContrast");
  // Compared as text and not as JSON, so a graph without a match must not even be written out
  // again in another layout.
  EXPECT_EQ(graphs[1], withoutTool);
  EXPECT_EQ(graphs[2], std::nullopt);
}

TEST(SchemaMigrations, ImportItemsMoveIntoTheFolderThatHoldsTheirFile) {
  auto c = openProjectConnection();
  // With 51 entries a batch still carries rootUrl and bookmark; entry 52 moves them to
  // importFolders.
  migrate(*c, 51);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
  // Batch 1 has a root folder with a bookmark. Batch 2 below has neither, so its items must get
  // their folder from their old photo source.
  c->execute("INSERT INTO imports (projectId, status, request, rootUrl, bookmark) "
             "VALUES (1, 'completed', '{}', 'file:///R/', 'bookmark of R')");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  c->execute("INSERT INTO importItems (importBatchId, relativeUrl) VALUES (1, 'S/F.jpg')");
  // Item 2 gets no photo below and is gone after the migration, so its file has no part in the
  // result.
  c->execute("INSERT INTO importItems (importBatchId, relativeUrl) VALUES (1, 'S/unused.jpg')");
  c->execute("INSERT INTO importItems (importBatchId, legacyPhotoSource) "
             "VALUES (2, '{\"localFile\":{\"_0\":{\"currentUrl\":\"file:///P/Q/../H.jpg\"}}}')");
  // Item 4 has a web address and not a file on disk, so no folder can hold it.
  c->execute("INSERT INTO importItems (importBatchId, legacyPhotoSource) "
             "VALUES (2, '{\"localFile\":{\"_0\":{\"currentUrl\":\"https://example.com/W.jpg\"}}}')");
  // Items 1, 3 and 4 each get a photo with a primary image.
  for (std::int64_t item : {1, 3, 4}) {
    c->inTransaction(TransactionKind::immediate, [&](Connection& t) {
      t.execute("INSERT INTO projectItems (projectId) VALUES (1)");
      // Kept in a variable because the insert into projectImages changes lastInsertedRowID, which
      // then gives the id of the image for the update.
      auto photo = t.lastInsertedRowID();
      t.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
      t.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", t.lastInsertedRowID(), photo);
    });
  }
  migrate(*c, 52);

  using Folder = std::tuple<std::int64_t, std::string, std::optional<std::string>>;
  EXPECT_EQ((c->fetchAll<Folder>("SELECT id, rootUrl, bookmark FROM importFolders ORDER BY id")),
            (std::vector<Folder>{{1, "file:///R/S/", std::nullopt},
                                 {2, "file:///R/", "bookmark of R"},
                                 {3, "file:///P/", std::nullopt}}));
  using Item = std::tuple<std::int64_t, std::optional<std::int64_t>, std::optional<std::string>>;
  // The path becomes relative to the new folder, so "S/F.jpg" shrinks to "F.jpg". Item 4 stays in
  // the table with neither folder nor path.
  EXPECT_EQ((c->fetchAll<Item>("SELECT id, importFolderId, relativeUrl FROM importItems ORDER BY id")),
            (std::vector<Item>{{1, 1, "F.jpg"}, {3, 3, "H.jpg"}, {4, std::nullopt, std::nullopt}}));
  // The folder table is now the one place for a root, so the column must be gone from imports.
  EXPECT_FALSE(c->fetchOne<std::int64_t>("SELECT 1 FROM pragma_table_info('imports') WHERE name = 'rootUrl'"));
}

// Photos stored failed because their file ended early, before the version
// of the file read was kept, are read once more; others stay as they are.
TEST(SchemaMigrations, PhotosFailedForAFileThatEndedEarlyAreReadAgain) {
  auto c = openProjectConnection();
  // Entry 63 has added readFootprint and entry 64 reads it, so the rows go in between the two.
  migrate(*c, 63);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  // The message decides which rows are read again: the first two items below differ in nothing
  // else. The text has to agree with what the migration looks for.
  const std::string cut = "The file could not be read as an image: the JPEG file ends before its image data does.";
  const std::string damaged = "The file could not be read as an image: the PNG file is damaged.";
  c->execute("INSERT INTO importItems (importBatchId, status, statusError) VALUES (1, 'processingFailed', ?)", cut);
  c->execute("INSERT INTO importItems (importBatchId, status, statusError) VALUES (1, 'processingFailed', ?)",
             damaged);
  // The same message, but with a footprint: a photo that was read after the footprint came into
  // use keeps its failure.
  c->execute("INSERT INTO importItems (importBatchId, status, statusError, readFootprint) "
             "VALUES (1, 'processingFailed', ?, '{}')",
             cut);
  c->execute("INSERT INTO importItems (importBatchId, status) VALUES (1, 'processed')");
  migrate(*c, 64);
  using Item = std::tuple<std::int64_t, std::string, std::optional<std::string>>;
  // Item 1 goes back to notStarted and loses its error text too; the other three keep both values.
  EXPECT_EQ((c->fetchAll<Item>("SELECT id, status, statusError FROM importItems ORDER BY id")),
            (std::vector<Item>{{1, "notStarted", std::nullopt},
                               {2, "processingFailed", damaged},
                               {3, "processingFailed", cut},
                               {4, "processed", std::nullopt}}));
}

// Photos without import item go in "v31 move file-derived state to
// ImportItem"; their edits, memberships and adjustment versions must go with
// them, or the closing check fails at every opening.
TEST(SchemaMigrations, PhotosWithoutImportItemLeaveNoRowsBehind) {
  auto c = openProjectConnection();
  // Entry 37 is the first to need an import item for each photo; up to entry 36 the column may be
  // NULL.
  migrate(*c, 36);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  c->execute("INSERT INTO importItems (importBatchId, photoSource) VALUES (1, '{}')");
  // Photo 1 has import item 1 and stays; photo 2 has none and goes.
  for (const char* importItem : {"1", "NULL"}) {
    c->execute(std::string("INSERT INTO projectItems (projectId, importItemId, status, contentType, photoSource) "
                           "VALUES (1, ") + importItem + ", 'completed', 'public.jpeg', '{}')");
  }
  c->execute("INSERT INTO projectGroups (projectId, name) VALUES (1, 'Picks')");
  // Both photos get an edit and a place in the group, so the final counts show that the rows of
  // photo 2 went and those of photo 1 remained.
  for (std::int64_t photo : {1, 2}) {
    c->execute("INSERT INTO projectEdits (dataVersion, projectItemId) VALUES (4, ?)", photo);
    c->execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (1, ?)", photo);
  }
  // The adjustment version hangs on the photo that goes, so none may be left at the end.
  c->execute("INSERT INTO adjustmentVersions (projectItemId, pipelineDescriptor, pipelineInputsDocument, "
             "pipelineImageDocument) VALUES (2, '{}', '{}', '{}')");
  migrate(*c);
  // Four counts joined into one string: 1 photo, 1 edit, 1 membership and 0 adjustment versions
  // give "1110".
  EXPECT_EQ(*c->fetchOne<std::string>(
                "SELECT (SELECT count(*) FROM projectItems) || (SELECT count(*) FROM projectEdits) || "
                "(SELECT count(*) FROM projectGroupsItems) || (SELECT count(*) FROM adjustmentVersions)"),
            "1110");
}

// An old project row with another id becomes row 1, and the rows that named
// it follow.
TEST(SchemaMigrations, TheProjectRowBecomesRowOneWithANewIdentity) {
  auto c = openProjectConnection();
  // Entry 39 rebuilds projects with the check that the id is 1; before it, a row with id 7 is
  // accepted.
  migrate(*c, 38);
  c->execute("INSERT INTO projects (id, name) VALUES (7, 'Trip')");
  // Imports, photos, looks and groups each name the project by its id. A rebuild that missed one
  // of them would leave that row pointing at project 7, which no longer exists.
  c->execute("INSERT INTO imports (projectId, status, request) VALUES (7, 'completed', '{}')");
  c->execute("INSERT INTO importItems (importBatchId) VALUES (1)");
  c->execute("INSERT INTO projectItems (projectId, importItemId) VALUES (7, 1)");
  c->execute("INSERT INTO projectLooks (dataVersion, projectId) VALUES (1, 7)");
  c->execute("INSERT INTO projectGroups (projectId, name) VALUES (7, 'Picks')");
  migrate(*c);

  // Gathers the project ids of the four tables. Their order in the string does not matter, since
  // each must be 1.
  EXPECT_EQ(*c->fetchOne<std::string>(
                "SELECT group_concat(projectId) FROM (SELECT projectId FROM imports UNION ALL SELECT projectId FROM "
                "projectItems UNION ALL SELECT projectId FROM projectLooks UNION ALL SELECT projectId FROM "
                "projectGroups)"),
            "1,1,1,1");
  auto [id, name, uuid, createdAt] =
      *c->fetchOne<std::tuple<std::int64_t, std::string, std::string, std::string>>(
          "SELECT id, name, uuid, createdAt FROM projects");
  EXPECT_EQ(id, 1);
  EXPECT_EQ(name, "Trip");
  // The usual text form of a UUID has 32 hex digits and 4 hyphens. The next check asks for lower
  // case by comparing it with its own lowered text.
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid, *c->fetchOne<std::string>("SELECT lower(?)", uuid));
  EXPECT_EQ(createdAt.size(), 23u);
}

// ---------------------------------------------------------------------------
// Pipeline documents ("v2") and first adjustment versions ("v7")

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Builds an expected document: one option for each input, all of the same size. The current
// pipeline may be missing.
PipelineDocument document(std::optional<PipelineDescriptor> current, std::vector<PipelineInputType> inputs,
                          PixelSize size) {
  std::vector<PipelineOption> options;
  for (const auto& input : inputs) options.push_back({size, input});
  return PipelineDocument(std::move(current), std::move(options));
}

TEST(SchemaMigrations, FirstLayoutPipelineDocumentsTakeTheCurrentForm) {
  const auto raw = PipelineInputType::usingLibRAW();
  const auto ciRAW = PipelineInputType::usingCIRAW();
  const auto display = PipelineInputType::displayDomainInput();
  struct Case {
    // JSON of the old form with the size that goes with it. Width and height are doubles, so that
    // fractions and negative numbers can be passed in.
    std::string json;
    double width, height;
    PipelineDocument expected;
  };
  const std::string libRAW2499 = R"({"input":"openDomainFromLibRAW","formation":"using2499"})";
  // The first case offers two inputs and gets two options of 6000 by 4000; the formations in the
  // old list are dropped. For a display input the formation "nothing" turns into no formation.
  // Pipelines that do not fit together, such as displayDomain with usingLUT or a RAW input with
  // nothing, give the empty document, and so does a width of 0 or -3.
  const std::vector<Case> cases{
      {R"({"currentPipelineDescriptor":)" + libRAW2499 + R"(,"supportedPipelineDescriptors":[)" + libRAW2499 +
           R"(,{"input":"openDomainFromCIRAW","formation":"usingLUT"}]})",
       6000, 4000, document(PipelineDescriptor::libRAW2499(), {ciRAW, raw}, {6000, 4000})},
      {R"({"currentPipelineDescriptor":{"input":"displayDomain","formation":"nothing"},)"
       R"("supportedPipelineDescriptors":[{"input":"displayDomain","formation":"nothing"}]})",
       10, 10, document(PipelineDescriptor::make(display, std::nullopt), {display}, {10, 10})},
      {"{}", 6000, 4000, PipelineDocument::empty()},
      {R"({"currentPipelineDescriptor":{"input":"displayDomain","formation":"usingLUT"}})", 10, 10,
       PipelineDocument::empty()},
      {R"({"currentPipelineDescriptor":{"input":"openDomainFromCIRAW","formation":"nothing"}})", 10, 10,
       PipelineDocument::empty()},
      {R"({"currentPipelineDescriptor":)" + libRAW2499 + "}", 0, 4000, PipelineDocument::empty()},
      {R"({"currentPipelineDescriptor":)" + libRAW2499 + "}", -3, 4000, PipelineDocument::empty()},
      // Sizes are truncated; one option per input; the current input is
      // offered even when no supported pipeline names it.
      {R"({"currentPipelineDescriptor":)" + libRAW2499 +
           R"(,"supportedPipelineDescriptors":[{"input":"openDomainFromLibRAW","formation":"usingLUT"},)" +
           libRAW2499 + "]}",
       4000.9, 3000.2, document(PipelineDescriptor::libRAW2499(), {raw}, {4000, 3000})},
      {R"({"currentPipelineDescriptor":)" + libRAW2499 + "}", 20, 10,
       document(PipelineDescriptor::libRAW2499(), {raw}, {20, 10})},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(upgradeV1PipelineDocument(bytes(row.json), row.width, row.height), row.expected) << row.json;
  }
  auto current = document(PipelineDescriptor::libRAW2499(), {raw}, {1, 2});
  // A document already in the current form comes back unchanged. The size of 0 by 0 is not looked
  // at here, though it would empty an old document.
  EXPECT_EQ(upgradeV1PipelineDocument(bytes(encodeJSON(current)), 0, 0), current);
  // An unknown name, here differing just in its capital letter, is an error, whereas a known but
  // unsuitable pair gives the empty document.
  EXPECT_THROW(upgradeV1PipelineDocument(
                   bytes(R"({"currentPipelineDescriptor":{"input":"DisplayDomain","formation":"nothing"}})"), 1, 1),
               DecodingError);
}

// Adds a photo in the layout of the first six migrations, with empty text for the two dates. The
// size is bound before the document, following the column list and not the order of the
// parameters.
void insertCreatedPhoto(Connection& c, const std::optional<std::string>& pipelineDocument, const std::string& size) {
  c.execute(
      "INSERT INTO projectItems (createdAt, updatedAt, projectId, status, contentType, photoSource, "
      "orientedPixelSize, editVersion, pipelineDocument, pipelineInputsDocument, pipelineImageDocument) "
      "VALUES ('', '', 1, 'completed', 'public.jpeg', '{}', ?, 0, ?, '{}', '{}')",
      size, pipelineDocument);
}

TEST(SchemaMigrations, V2RewritesEveryPipelineDocumentWithAReadableSize) {
  auto c = openProjectConnection();
  // Six entries create the first tables; "v2" is the seventh.
  migrate(*c, 6);
  c->execute("INSERT INTO projects (createdAt, updatedAt, name) VALUES ('', '', 'Trip')");
  const std::string legacy = R"({"currentPipelineDescriptor":{"input":"openDomainFromLibRAW","formation":"using2499"}})";
  auto current = document(PipelineDescriptor::libRAW2499(), {PipelineInputType::usingLibRAW()}, {1, 2});
  // Four photos: an old document with a good size, one whose size cannot be read, one already in
  // the current form, and one whose size is replaced by a BLOB below.
  insertCreatedPhoto(*c, legacy, "[6000, 4000]");
  insertCreatedPhoto(*c, legacy, "not a size");
  insertCreatedPhoto(*c, encodeJSON(current), "[5, 5]");
  insertCreatedPhoto(*c, legacy, "");
  // The helper binds text, so the BLOB is put in afterwards. The migration has to read the size
  // from raw bytes as well.
  c->execute("UPDATE projectItems SET orientedPixelSize = CAST('[3,4]' AS BLOB) WHERE id = 4");
  migrate(*c, 7);
  auto documents = c->fetchAll<std::string>("SELECT pipelineDocument FROM projectItems ORDER BY id");
  ASSERT_EQ(documents.size(), 4u);
  // The size 3 by 4 comes from the BLOB, and the option for LibRAW comes from the current
  // pipeline, as the old document lists no supported ones.
  EXPECT_EQ(decodeJSON<PipelineDocument>(documents[3]),
            document(PipelineDescriptor::libRAW2499(), {PipelineInputType::usingLibRAW()}, {3, 4}));
  EXPECT_EQ(decodeJSON<PipelineDocument>(documents[0]),
            document(PipelineDescriptor::libRAW2499(), {PipelineInputType::usingLibRAW()}, {6000, 4000}));
  // Compared as text: a document whose size cannot be read stays exactly as it was, and the
  // migration goes on to the next photo.
  EXPECT_EQ(documents[1], legacy);
  // Keeps its own size of 1 by 2; the column's [5, 5] does not overwrite it.
  EXPECT_EQ(decodeJSON<PipelineDocument>(documents[2]), current);

  auto failing = openProjectConnection();
  migrate(*failing, 6);
  failing->execute("INSERT INTO projects (createdAt, updatedAt, name) VALUES ('', '', 'Trip')");
  // "raw" is not a known input, so this document cannot be decoded although its size is fine.
  insertCreatedPhoto(*failing, R"({"currentPipelineDescriptor":{"input":"raw","formation":"nothing"}})", "[1, 1]");
  EXPECT_THROW(migrate(*failing), DecodingError);
  // Unlike an unreadable size, an unreadable document stops the migration. It is then not
  // recorded, so the list ends with the six before it.
  EXPECT_EQ(projectDatabaseMigrator().appliedIdentifiers(*failing).size(), 6u);
}

TEST(SchemaMigrations, V7GivesEachPhotoWithACurrentPipelineItsFirstAdjustmentVersion) {
  auto c = openProjectConnection();
  // Eleven entries lead up to "v7 create adjustmentVersions", which is entry 12.
  migrate(*c, 11);
  c->execute("INSERT INTO projects (name) VALUES ('Trip')");
  const std::string descriptor = encodeJSON(PipelineDescriptor::libRAW2499());
  // One photo for each document, so the photo ids 1 to 4 follow this order.
  const std::vector<std::optional<std::string>> documents{
      R"({"current":)" + descriptor + R"(,"options":[]})",  // a version
      std::nullopt,                                          // no document: stays NULL
      R"({"options":[]})",                                   // no current pipeline: left alone
      R"({"current":)" + descriptor + "}",                   // no option list: cleared
  };
  for (const auto& pipelineDocument : documents) {
    // The inputs document has a space after its colon on purpose: the version below holds it
    // without one, so it is decoded and written again and not copied as text.
    c->execute(
        "INSERT INTO projectItems (projectId, status, contentType, photoSource, editVersion, pipelineDocument, "
        "pipelineInputsDocument, pipelineImageDocument, pipelineLookDocument) "
        "VALUES (1, 'completed', 'public.jpeg', '{}', 5, ?, '{\"realValue\": 1}', '{\"realValue\":2}', NULL)",
        pipelineDocument);
  }
  migrate(*c, 12);
  using Version = std::tuple<std::int64_t, std::int64_t, std::optional<std::string>, std::string, std::string,
                             std::string, std::optional<std::string>>;
  auto versions = c->fetchAll<Version>(
      "SELECT projectItemId, editVersion, name, status, pipelineInputsDocument, pipelineImageDocument, "
      "pipelineLookDocument FROM adjustmentVersions");
  // Just photo 1 gets a version. It is marked current, has no name and takes over editVersion 5;
  // the missing look document stays NULL.
  EXPECT_EQ(versions, (std::vector<Version>{{1, 5, std::nullopt, "current", R"({"realValue":1})",
                                             R"({"realValue":2})", std::nullopt}}));
  EXPECT_EQ(decodeJSON<PipelineDescriptor>(*c->fetchOne<std::string>("SELECT pipelineDescriptor FROM adjustmentVersions")),
            PipelineDescriptor::libRAW2499());
  // The first and third documents are unchanged to the letter. The fourth names a current pipeline
  // but has no options, so it is set to NULL and its photo gets no version.
  EXPECT_EQ(c->fetchAll<std::optional<std::string>>("SELECT pipelineDocument FROM projectItems ORDER BY id"),
            (std::vector<std::optional<std::string>>{documents[0], std::nullopt, documents[2], std::nullopt}));
}

}  // namespace
}  // namespace pelora
