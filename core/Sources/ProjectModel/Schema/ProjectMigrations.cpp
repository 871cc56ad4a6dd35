// The schema migrations of a project database. They run in list order, each
// once, in its own transaction with foreign keys off (see DatabaseMigrator);
// "PRAGMA legacy_alter_table = ON" (set on every project connection) keeps
// other tables' references to a rebuilt table pointing at its name. A
// migration, once released, never changes: databases in the field were made
// by exactly these statements.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Database/TableDefinition.h"
#include "ProjectModel/DataMigrations/SchemaDataSteps.h"
#include "ProjectModel/Schema/ProjectDatabase.h"

namespace pelora {

namespace {

// Executes the given statements one after another on the connection. The list is read before the
// call returns, so a braced list written at the call is enough and nothing needs to outlive it.
// Steps that mix plain SQL with C++ code use it directly, since their statements must fall before
// or after a particular call; steps made of SQL alone go through statements() instead.
void run(Connection& connection, std::initializer_list<const char*> statements) {
  // Order matters in most lists: an index or a copy needs the table created before it, and a DROP
  // must come after the last statement that reads the old data.
  for (const char* statement : statements) connection.execute(statement);
}

// The statement of "v37 rename Contrast to Grading" for one graph column:
// the first node of the graph named "Contrast" that has a contrast tool is
// renamed "Grading".
std::string renameContrastNode(const std::string& table, const std::string& column) {
  const std::string& c = column;
  // Shared tail of two subqueries, one that finds the node's index and one that tests whether such
  // a node exists. Writing it once keeps them in agreement. json_type gives SQL NULL only where
  // the path is absent, so a node with the right name but no contrast tool does not match.
  const std::string contrastNodes = "FROM json_each(" + c +
                                    ",'$.nodes') je WHERE json_type(je.value,'$.tool.contrast') IS NOT NULL AND "
                                    "json_extract(je.value,'$.name') = 'Contrast'";
  // The index that json_each reports as je.key is spliced into the path. For nodes named Base,
  // Contrast, Contrast, both of the latter with the tool, the subquery yields 1, the path becomes
  // $.nodes[1].name, and the third node keeps its name. The EXISTS test is needed because a graph
  // without a match would give a NULL key and so a NULL path. Table and column names are pasted in
  // as they are, because SQL cannot bind identifiers; the callers pass constants.
  return "  UPDATE " + table + "\n  SET " + c + " = json_set(" + c + ", '$.nodes[' || (SELECT je.key " +
         contrastNodes + ") || '].name', 'Grading')\n  WHERE " + c + " IS NOT NULL AND EXISTS (SELECT 1 " +
         contrastNodes + ")";
}

// The columns of projectEdits from `status` to `_pipelineLookFormationType`
// as "v19 projectEdits" created them; "v39 projectImages" builds the table
// anew with the same ones.
#define PELORA_PROJECT_EDITS_V19_COLUMNS \
  "  status TEXT,\n"                     \
  "  balanceContextType TEXT,\n"         \
  "  balanceContrast REAL,\n"            \
  "  balanceExposure REAL,\n"            \
  "  balanceHighlights REAL,\n"          \
  "  balanceSaturation REAL,\n"          \
  "  balanceShadows REAL,\n"             \
  "  balanceTemperature REAL,\n"         \
  "  balanceTint REAL,\n"                \
  "  cropCenter TEXT,\n"                 \
  "  cropRatio TEXT,\n"                  \
  "  cropIsRatioConstrained INTEGER,\n"  \
  "  cropRotation REAL,\n"               \
  "  cropScaleAfterFit REAL,\n"          \
  "  defaultTemperature REAL,\n"         \
  "  defaultTint REAL,\n"                \
  "  editsInputType TEXT,\n"             \
  "  editsInputs TEXT,\n"                \
  "  editsFormationType TEXT,\n"         \
  "  editsFormations TEXT,\n"            \
  "  editsLensCorrections TEXT,\n"       \
  "  editsGraph1 TEXT,\n"                \
  "  editsGraph2 TEXT,\n"                \
  "  lookId INTEGER,\n"                  \
  "  _pipelineDescriptor TEXT,\n"        \
  "  _pipelineInputsDocument TEXT,\n"    \
  "  _pipelineImageDocument TEXT,\n"     \
  "  _pipelineLookDocument TEXT,\n"      \
  "  _pipelineLookFormationType TEXT,\n"

// The columns "v39 projectImages" copies unchanged into the table it builds,
// up to the last one, `cropIsAutoCrop`: its insert names them and its
// select reads them.
#define PELORA_PROJECT_EDITS_V39_COPIED                                                                 \
  "  balanceContextType, balanceContrast, balanceExposure, balanceHighlights, balanceSaturation,\n"     \
  "  balanceShadows, balanceTemperature, balanceTint, cropCenter, cropRatio, cropIsRatioConstrained,\n" \
  "  cropRotation, cropScaleAfterFit, defaultTemperature, defaultTint, editsInputType, editsInputs,\n"  \
  "  editsFormationType, editsFormations, editsLensCorrections, editsGraph1, editsGraph2, lookId,\n"    \
  "  _pipelineDescriptor, _pipelineInputsDocument, _pipelineImageDocument, _pipelineLookDocument,\n"    \
  "  _pipelineLookFormationType, balanceEnabled, editsLensCorrectionType, cropOrientation,\n"           \
  "  perspectiveDesqueeze, perspectiveLensShiftH, perspectiveLensShiftV, perspectiveShear,\n"

// A step that only runs its statements, in order.
std::function<void(Connection&)> statements(std::initializer_list<const char*> list) {
  // The array behind an initializer_list ends with the full expression that made it, while the
  // returned function runs much later, so the pointers are copied into a vector that the closure
  // owns. Only the pointers are copied, not the text: each must point at a string literal, which
  // lives as long as the program. SQL built in a temporary std::string would dangle here, which is
  // why steps that assemble their text use a lambda of their own.
  return [sql = std::vector<const char*>(list)](Connection& c) {
    // Each entry is passed on as it stands, so one string holds one statement, even where it is
    // written as several adjacent literals.
    for (const char* statement : sql) c.execute(statement);
  };
}

// Builds the whole list as pairs of name and step. Position counts as well as name:
// projectDatabaseMigrator(count) takes a prefix of this list, so a new step belongs at the end.
// Inserting one in the middle would change what each later count means and would run it before
// steps that older databases already have behind them.
std::vector<std::pair<const char*, std::function<void(Connection&)>>> migrationList() {
  return {
      {"Create projects",
       [](Connection& c) {
         // This first shape of the table does not last. v6 drops both date columns, v29 adds
         // currentExportPresetId, and v33 builds the table anew with a check that lets only id 1
         // exist. Code that works on the current schema should be read against v33 and the columns
         // added after it, not against this step.
         createTable(c, "projects", [](TableDefinition& t) {
           t.autoIncrementedPrimaryKey("id");
           // NOT NULL without a default, so every insert made while the column exists must give a
           // value. The createdAt that v33 brings back is a different column: it is TEXT and
           // filled by a default.
           t.column("createdAt", "DATE").notNull();
           t.column("updatedAt", "DATE").notNull();
           t.column("name", "TEXT").notNull();
         });
       }},
      {"Create imports",
       [](Connection& c) {
         createTable(c, "imports", [](TableDefinition& t) {
           t.autoIncrementedPrimaryKey("id");
           t.column("createdAt", "DATE").notNull();
           t.column("updatedAt", "DATE").notNull();
           // Names the owning project. When v33 gives the project row the id 1, this column has to
           // be rewritten with it, along with the same column in projectItems, projectLooks and
           // projectGroups.
           t.column("projectId", "INTEGER").notNull();
           t.column("status", "TEXT").notNull();
           t.column("statusError", "TEXT");
           t.column("name", "TEXT");
           t.column("request", "TEXT").notNull();
           t.column("foundItemsCount", "NUMERIC");
           // With enforcement on, deleting a project removes its imports, and through
           // importBatchId their import items. During a migration enforcement is off, so a step
           // that deletes parent rows must delete the children itself.
           t.foreignKey({"projectId"}, "projects", ForeignKeyAction::cascade);
         });
       }},
      {"Create importItems",
       [](Connection& c) {
         createTable(c, "importItems", [](TableDefinition& t) {
           t.autoIncrementedPrimaryKey("id");
           t.column("createdAt", "DATE").notNull();
           t.column("updatedAt", "DATE").notNull();
           // Points at imports.id, although the column speaks of a batch. v10 adds the index on
           // it; SQLite does not index the child side of a foreign key by itself, and without one
           // a cascade from imports scans the whole table.
           t.column("importBatchId", "INTEGER").notNull();
           t.column("contentType", "TEXT");
           // v32 copies this value into legacyPhotoSource and only then drops the column, so the
           // old source survives under the other name while relativeUrl starts out NULL.
           t.column("photoSource", "TEXT").notNull();
           // Optional text that v50 reads as JSON to fill importItemFacts. It checks json_valid
           // first, so a row with NULL or malformed text still gets its facts row, only without
           // camera and lens. Values found there are trimmed of spaces, tabs and line breaks, and
           // empty ones become NULL: ' X1 ' is stored as 'X1' and '   ' as NULL.
           t.column("extractedMetadata", "TEXT");
           t.column("thumbnailImageData", "BLOB");
           t.column("thumbnailImageContentType", "BLOB");
           t.foreignKey({"importBatchId"}, "imports", ForeignKeyAction::cascade);
         });
       }},
      {"Create looks",
       [](Connection& c) {
         // v18 copies these rows into projectLooks, but the table itself is not dropped by any
         // later step. adjustmentVersions.lookId goes on referencing it, while projectEdits.lookId
         // references projectLooks.
         createTable(c, "looks", [](TableDefinition& t) {
           t.autoIncrementedPrimaryKey("id");
           t.column("createdAt", "DATE").notNull();
           t.column("updatedAt", "DATE").notNull();
           t.column("name", "TEXT");
           t.column("type", "TEXT").notNull();
           t.column("document", "TEXT").notNull();
           t.column("imageData", "BLOB");
           t.column("imageContentType", "TEXT");
         });
       }},
      {"Create projectItems",
       [](Connection& c) {
         // The table is rebuilt twice. v31 moves what was read from the file to importItems and
         // keeps id, project, import item and rating; v39 replaces the import item with a
         // reference to a primary image. Both rebuilds copy the id unchanged, which is what keeps
         // rows in projectGroupsItems and adjustmentVersions attached to the right photo.
         createTable(c, "projectItems", [](TableDefinition& t) {
           t.autoIncrementedPrimaryKey("id");
           t.column("createdAt", "DATE").notNull();
           t.column("updatedAt", "DATE").notNull();
           t.column("projectId", "INTEGER").notNull();
           // May be NULL here, but not for long. v31 deletes the photos that have none and makes
           // the column NOT NULL in the rebuilt table. v39 then turns each photo's value into one
           // projectImages row and drops it from this table; since every photo has exactly one
           // such row at that moment, the subqueries there that look up an image by photo find a
           // single id.
           t.column("importItemId", "INTEGER");
           // v7 clears this column and renames it to _deprecated_lookId. SQLite refuses DROP
           // COLUMN for a column that is part of a foreign key, so it stays under that name until
           // v31 builds the table without it.
           t.column("lookId", "INTEGER");
           t.column("status", "TEXT").notNull();
           t.column("statusError", "TEXT");
           t.column("contentType", "TEXT").notNull();
           t.column("photoSource", "TEXT").notNull();
           t.column("orientedPixelSize", "TEXT").notNull();
           t.column("pick", "INTEGER");
           // v24 merges this column with pick into one rating. Pick 0 wins over any stars: pick 0
           // with rating 4 becomes -1. Pick 1 without a rating becomes 1. Otherwise a given rating
           // is kept, so pick 1 with rating 3 becomes 3, and a photo with neither gets the default
           // 0. The result is built as xmpRating and takes the name rating only after this column
           // has been renamed out of the way.
           t.column("rating", "INTEGER");
           t.column("originalFileName", "TEXT");
           // Moves to importItems in v31. v50 derives the capture day from it as the first ten
           // characters, so '2024-05-01 18:30:00' gives '2024-05-01'; NULL stays NULL.
           t.column("originalDateTime", "DATETIME");
           t.column("editVersion", "INTEGER").notNull();
           // Unlike the three document columns that follow, this one is not dropped by v7. It
           // stays with the photo until v31 copies it to the import item.
           t.column("pipelineDocument", "TEXT");
           t.column("pipelineInputsDocument", "TEXT").notNull();
           t.column("pipelineImageDocument", "TEXT").notNull();
           t.column("pipelineLookDocument", "TEXT");
           t.foreignKey({"projectId"}, "projects", ForeignKeyAction::cascade);
           // Deleting an import item or a look leaves the photo in place with a NULL reference,
           // whereas deleting the project removes it. v31 changes the rule for import items to a
           // cascade, because a photo without one is no longer allowed from then on.
           t.foreignKey({"importItemId"}, "importItems", ForeignKeyAction::setNull);
           t.foreignKey({"lookId"}, "looks", ForeignKeyAction::setNull);
         });
       }},
      {"Create builtin Looks", [](Connection&) {}},
      {"v2", [](Connection& c) { upgradePipelineDocuments(c); }},
      {"v3 create importedLuts",
       statements({"CREATE TABLE \"importedLuts\" (\n"
                   "  \"id\" INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                   "  \"createdAt\" TEXT NOT NULL,\n"
                   "  \"updatedAt\" TEXT NOT NULL,\n"
                   "  \"cubeData\" BLOB,\n"
                   "  \"cubeDimension\" INTEGER,\n"
                   "  \"cubeTitle\" TEXT,\n"
                   "  \"key\" TEXT NOT NULL UNIQUE,\n"
                   "  \"name\" TEXT NOT NULL,\n"
                   "  \"sourceContentType\" TEXT,\n"
                   "  \"sourceData\" BLOB NOT NULL,\n"
                   "  \"sourceURL\" TEXT\n"
                   ") STRICT"})},
      {"v4 add looks.editVersion", statements({"ALTER TABLE looks ADD COLUMN editVersion INTEGER NOT NULL DEFAULT 0"})},
      {"v5 drop projectItems.orientedPixelSize",
       statements({"ALTER TABLE projectItems DROP COLUMN orientedPixelSize"})},
      {"v6 drop createdAt and updatedAt",
       [](Connection& c) {
         // SQLite drops one column per ALTER TABLE statement, so the six tables take twelve
         // statements. importedLuts belongs in the list although it came later than the others: v3
         // gave it the same two columns. The table names are constants, joined into the text
         // because an identifier cannot be bound.
         for (const char* table : {"projects", "looks", "importedLuts", "imports", "importItems", "projectItems"}) {
           c.execute(std::string("ALTER TABLE ") + table + " DROP COLUMN createdAt");
           c.execute(std::string("ALTER TABLE ") + table + " DROP COLUMN updatedAt");
         }
       }},
      {"v7 create adjustmentVersions",
       [](Connection& c) {
         // The partial unique index admits one row with status 'current' per photo and places no
         // limit on rows with another status or NULL. v19 repeats the rule for projectEdits, and
         // v39 ties it to the image instead of the photo. v19 copies the rows out of this table
         // but leaves it in place, so its foreign keys still count: a step that deletes photos has
         // to delete their rows here too, as v31 does.
         run(c, {"CREATE TABLE adjustmentVersions (\n"
                 "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                 "  editVersion INTEGER NOT NULL DEFAULT 0,\n"
                 "  name TEXT,\n"
                 "  projectItemId INTEGER NOT NULL,\n"
                 "  status TEXT,\n"
                 "  lookId INTEGER,\n"
                 "  pipelineDescriptor TEXT NOT NULL,\n"
                 "  pipelineInputsDocument TEXT NOT NULL,\n"
                 "  pipelineImageDocument TEXT NOT NULL,\n"
                 "  pipelineLookDocument TEXT,\n"
                 "  FOREIGN KEY(lookId) REFERENCES looks(id) ON DELETE SET NULL,\n"
                 "  FOREIGN KEY(projectItemId) REFERENCES projectItems(id) ON DELETE CASCADE\n"
                 ") STRICT",
                 "CREATE UNIQUE INDEX idx_adjustmentVersions_unique_current ON adjustmentVersions(projectItemId) "
                 "WHERE status = 'current'"});
         // Must stand between the two runs. The table it is to fill exists by now, and
         // projectItems still has its look, its edit version and its pipeline documents, all of
         // which the statements below clear or drop.
         createFirstAdjustmentVersions(c);
         // The look reference is cleared before the rename, so the column that remains holds no
         // ids that would still have to match rows in looks.
         run(c, {"UPDATE projectItems SET lookId = NULL", "ALTER TABLE projectItems DROP COLUMN editVersion",
                 "ALTER TABLE projectItems RENAME COLUMN lookId TO _deprecated_lookId",
                 "ALTER TABLE projectItems DROP COLUMN pipelineInputsDocument",
                 "ALTER TABLE projectItems DROP COLUMN pipelineImageDocument",
                 "ALTER TABLE projectItems DROP COLUMN pipelineLookDocument"});
       }},
      {"v8 add balance",
       statements({"ALTER TABLE adjustmentVersions ADD COLUMN balanceContextType TEXT",
                   "ALTER TABLE adjustmentVersions ADD COLUMN balanceContrast REAL",
                   "ALTER TABLE adjustmentVersions ADD COLUMN balanceExposure REAL",
                   "ALTER TABLE adjustmentVersions ADD COLUMN balanceHighlights REAL",
                   "ALTER TABLE adjustmentVersions ADD COLUMN balanceSaturation REAL",
                   "ALTER TABLE adjustmentVersions ADD COLUMN balanceShadows REAL",
                   "ALTER TABLE adjustmentVersions ADD COLUMN balanceTemperature REAL",
                   "ALTER TABLE adjustmentVersions ADD COLUMN balanceTint REAL",
                   "ALTER TABLE adjustmentVersions ADD COLUMN defaultTemperature REAL",
                   "ALTER TABLE adjustmentVersions ADD COLUMN defaultTint REAL"})},
      {"v9 add pipelineImageMetadata", statements({"ALTER TABLE projectItems ADD COLUMN pipelineImageMetadata TEXT"})},
      {"v10 add initial indices",
       statements({"CREATE INDEX idx_importItems_importBatchId ON importItems(importBatchId)",
                   "CREATE INDEX idx_projectItems_projectId ON projectItems(projectId)",
                   "CREATE INDEX idx_projectItems_importItemId ON projectItems(importItemId)",
                   "CREATE INDEX idx_projectItems_rating ON projectItems(rating)",
                   "CREATE INDEX idx_projectItems_pick ON projectItems(pick)",
                   "CREATE INDEX idx_adjustmentVersions_projectItemId ON adjustmentVersions(projectItemId)",
                   "CREATE INDEX idx_adjustmentVersions_lookId ON adjustmentVersions(lookId)",
                   "CREATE INDEX idx_adjustmentVersions_status ON adjustmentVersions(status)"})},
      {"v11 add crop settings to adjustmentVersions",
       statements({"ALTER TABLE adjustmentVersions ADD COLUMN cropCenter TEXT",
                   "ALTER TABLE adjustmentVersions ADD COLUMN cropRatio TEXT",
                   "ALTER TABLE adjustmentVersions ADD COLUMN cropIsRatioConstrained INTEGER",
                   "ALTER TABLE adjustmentVersions ADD COLUMN cropRotation REAL",
                   "ALTER TABLE adjustmentVersions ADD COLUMN cropScaleAfterFit REAL"})},
      {"v12 add projectGroups",
       statements({"CREATE TABLE \"projectGroups\" (\n"
                   "  \"id\" INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                   "  \"projectId\" INTEGER NOT NULL,\n"
                   "  \"name\" TEXT NOT NULL,\n"
                   "  \"position\" INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0\n"
                   ") STRICT",
                   "CREATE TABLE projectGroupsItems (\n"
                   "  projectGroupId INTEGER NOT NULL,\n"
                   "  projectItemId INTEGER NOT NULL,\n"
                   "  FOREIGN KEY(projectGroupId) REFERENCES projectGroups(id) ON DELETE CASCADE,\n"
                   "  FOREIGN KEY(projectItemId) REFERENCES projectItems(id) ON DELETE CASCADE\n"
                   ") STRICT",
                   "CREATE UNIQUE INDEX idx_projectGroupsItems ON projectGroupsItems(projectGroupId, projectItemId)"})},
      {"v13 add imports defaultProjectGroupId",
       statements({"ALTER TABLE imports ADD COLUMN defaultProjectGroupId INTEGER"})},
      {"v14 add imports defaultPick", statements({"ALTER TABLE imports ADD COLUMN defaultPick INTEGER"})},
      {"v15 add projectExports",
       statements({"CREATE TABLE \"projectExports\" (\n"
                   "  \"id\" INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                   "  \"projectId\" INTEGER NOT NULL,\n"
                   "  \"name\" TEXT NOT NULL,\n"
                   "  \"position\" INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,\n"
                   "  \"settings\" TEXT\n"
                   ") STRICT",
                   "CREATE TABLE projectExportItems (\n"
                   "  projectExportId INTEGER NOT NULL,\n"
                   "  projectItemId INTEGER NOT NULL,\n"
                   "  FOREIGN KEY(projectExportId) REFERENCES projectExports(id) ON DELETE CASCADE,\n"
                   "  FOREIGN KEY(projectItemId) REFERENCES projectItems(id) ON DELETE CASCADE\n"
                   ") STRICT",
                   "CREATE UNIQUE INDEX idx_projectExportItems ON projectExportItems(projectExportId, "
                   "projectItemId)"})},
      {"v16 add lookSlots", [](Connection&) {}},
      {"v17 add pipelineFormationType to looks",
       statements({"ALTER TABLE looks ADD COLUMN pipelineFormationType TEXT",
                   "ALTER TABLE adjustmentVersions ADD COLUMN pipelineLookFormationType TEXT"})},
      {"v18 projectLooks",
       [](Connection& c) {
         // SQLite treats NULLs as distinct in a UNIQUE constraint, so many looks of a project may
         // have no key while a given key occurs once. The column is TEXT here. v26 frees the keys
         // above '5' by text order: '7' moves into position as 7 and the key is cleared, while '0'
         // sorts below '5' and stays until v38 clears it. v26 also renames the column to shortcut,
         // and v40 rebuilds the table with it as an INTEGER.
         run(c, {"CREATE TABLE projectLooks (\n"
                 "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                 "  dataVersion INTEGER NOT NULL,\n"
                 "  name TEXT,\n"
                 "  projectId INTEGER NOT NULL,\n"
                 "  position REAL,\n"
                 "  keyEquivalent TEXT,\n"
                 "  editsFormationType TEXT,\n"
                 "  editsFormations TEXT,\n"
                 "  editsLookGraph TEXT,\n"
                 "  editVersion INTEGER NOT NULL DEFAULT 0,\n"
                 "  _document TEXT,\n"
                 "  FOREIGN KEY (projectId) REFERENCES projects(id) ON DELETE CASCADE,\n"
                 "  UNIQUE (projectId, keyEquivalent)\n"
                 ") STRICT"});
         // Without a project row the looks stay only in `looks`.
         auto projectId = c.fetchOne<std::int64_t>("SELECT id FROM projects LIMIT 1");
         // Leaves the step with projectLooks created but empty. The table has to exist even so,
         // because v19 references it and v26, v37, v38 and v40 change it.
         if (!projectId) return;
         // Look ids are kept on purpose of reference: v19 copies adjustmentVersions.lookId
         // unchanged into a column that points at projectLooks, so a look with id 7 must still be
         // 7 here. Its position also becomes 7, which orders looks by id at the start, and its key
         // stays NULL. The type, the image and pipelineFormationType are not copied and remain in
         // looks alone.
         c.execute(
             "INSERT INTO projectLooks (id, projectId, dataVersion, name, position, editVersion, _document) "
             "SELECT id, ?, 0, name, id, editVersion, document FROM looks",
             *projectId);
       }},
      {"v19 projectEdits",
       statements({"CREATE TABLE projectEdits (\n"
                   "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                   "  dataVersion INTEGER NOT NULL,\n"
                   "  editVersion INTEGER NOT NULL DEFAULT 0,\n"
                   "  projectItemId INTEGER NOT NULL,\n"
                   PELORA_PROJECT_EDITS_V19_COLUMNS
                   "  FOREIGN KEY(lookId) REFERENCES projectLooks(id) ON DELETE SET NULL,\n"
                   "  FOREIGN KEY(projectItemId) REFERENCES projectItems(id) ON DELETE CASCADE\n"
                   ") STRICT",
                   "INSERT INTO projectEdits (id, dataVersion, editVersion, projectItemId, status, lookId,\n"
                   "  balanceContextType, balanceContrast, balanceExposure, balanceHighlights, balanceSaturation,\n"
                   "  balanceShadows, balanceTemperature, balanceTint, defaultTemperature, defaultTint,\n"
                   "  cropCenter, cropRatio, cropIsRatioConstrained, cropRotation, cropScaleAfterFit,\n"
                   "  _pipelineDescriptor, _pipelineInputsDocument, _pipelineImageDocument, _pipelineLookDocument,\n"
                   "  _pipelineLookFormationType)\n"
                   "SELECT id, 0, editVersion, projectItemId, status, lookId,\n"
                   "  balanceContextType, balanceContrast, balanceExposure, balanceHighlights, balanceSaturation,\n"
                   "  balanceShadows, balanceTemperature, balanceTint, defaultTemperature, defaultTint,\n"
                   "  cropCenter, cropRatio, cropIsRatioConstrained, cropRotation, cropScaleAfterFit,\n"
                   "  pipelineDescriptor, pipelineInputsDocument, pipelineImageDocument, pipelineLookDocument,\n"
                   "  pipelineLookFormationType\n"
                   "FROM adjustmentVersions",
                   "CREATE UNIQUE INDEX idx_projectEdits_unique_current ON projectEdits(projectItemId) "
                   "WHERE status = 'current'",
                   "CREATE INDEX idx_projectEdits_projectItemId ON projectEdits(projectItemId)",
                   "CREATE INDEX idx_projectEdits_lookId ON projectEdits(lookId)",
                   "CREATE INDEX idx_projectEdits_status ON projectEdits(status)"})},
      {"v20 add projectItems dataVersion",
       statements({"ALTER TABLE projectItems ADD COLUMN dataVersion INTEGER NOT NULL DEFAULT 0",
                   "UPDATE projectItems SET dataVersion = 1 where pipelineImageMetadata IS NOT NULL"})},
      {"v21 add balanceIsEnabled",
       statements({"ALTER TABLE projectEdits ADD COLUMN balanceEnabled INTEGER NOT NULL DEFAULT 1"})},
      {"v22 add lensCorrections",
       statements({"ALTER TABLE projectItems ADD COLUMN lensCorrectionsSupport TEXT",
                   "ALTER TABLE projectEdits ADD COLUMN editsLensCorrectionType TEXT"})},
      {"v23 add availableColorMatrices",
       statements({"ALTER TABLE projectItems ADD COLUMN availableColorMatrices TEXT"})},
      {"v24 modify rating to xmp spec",
       statements({"ALTER TABLE projectItems ADD COLUMN xmpRating INTEGER NOT NULL DEFAULT 0",
                   "UPDATE projectItems SET xmpRating = -1 WHERE pick = 0",
                   "UPDATE projectItems SET xmpRating = 1 WHERE pick = 1 AND rating IS NULL",
                   "UPDATE projectItems SET xmpRating = rating WHERE rating IS NOT NULL AND (pick IS NULL OR "
                   "pick != 0)",
                   "ALTER TABLE imports RENAME COLUMN defaultPick TO _deprecated_defaultPick",
                   "ALTER TABLE projectItems RENAME COLUMN pick TO _deprecated_pick",
                   "ALTER TABLE projectItems RENAME COLUMN rating TO _deprecated_rating",
                   "ALTER TABLE projectItems RENAME COLUMN xmpRating TO rating",
                   "CREATE INDEX projectItems_projectId_xmpRating ON projectItems (projectId, rating)"})},
      {"v25 remove import thumbnails",
       statements({"ALTER TABLE importItems DROP COLUMN thumbnailImageData",
                   "ALTER TABLE importItems DROP COLUMN thumbnailImageContentType"})},
      // Number keys compare as text here.
      {"v26 remap looks 6-0",
       statements({"UPDATE projectLooks set position = position + 5 where keyEquivalent IS NULL",
                   "UPDATE projectLooks set position = keyEquivalent where keyEquivalent > '5'",
                   "UPDATE projectLooks set keyEquivalent = NULL where keyEquivalent > '5'",
                   "ALTER TABLE projectLooks RENAME keyEquivalent TO shortcut"})},
      {"v27 create projectDatabaseHistory",
       statements({"CREATE TABLE projectDatabaseHistory (\n"
                   "  channel TEXT NOT NULL,\n"
                   "  version TEXT NOT NULL,\n"
                   "  openPolicy TEXT,\n"
                   "  lastOpenedAt TEXT NOT NULL,\n"
                   "  UNIQUE (channel, version)\n"
                   ")"})},
      {"v28 add cropOrientation", statements({"ALTER TABLE projectEdits ADD COLUMN cropOrientation TEXT"})},
      {"v29 add projects.currentExportPresetId",
       statements({"ALTER TABLE projects ADD COLUMN currentExportPresetId TEXT"})},
      // Export lists that hold photos become groups; empty lists and every
      // list's settings are not kept.
      {"v30 migrate projectExports into projectGroups",
       statements({"ALTER TABLE projectGroups ADD COLUMN _migratedFromExportId INTEGER",
                   "INSERT INTO projectGroups (projectId, name, position, _migratedFromExportId)\n"
                   "SELECT pe.projectId, pe.name, pe.position, pe.id FROM projectExports pe\n"
                   "WHERE EXISTS (SELECT 1 FROM projectExportItems pei WHERE pei.projectExportId = pe.id)",
                   "INSERT INTO projectGroupsItems (projectGroupId, projectItemId)\n"
                   "SELECT pg.id, pei.projectItemId FROM projectExportItems pei\n"
                   "JOIN projectGroups pg ON pg._migratedFromExportId = pei.projectExportId",
                   "ALTER TABLE projectGroups DROP COLUMN _migratedFromExportId", "DROP TABLE projectExportItems",
                   "DROP TABLE projectExports"})},
      {"v31 add perspective",
       statements({"ALTER TABLE projectEdits ADD COLUMN perspectiveDesqueeze REAL",
                   "ALTER TABLE projectEdits ADD COLUMN perspectiveLensShiftH REAL",
                   "ALTER TABLE projectEdits ADD COLUMN perspectiveLensShiftV REAL",
                   "ALTER TABLE projectEdits ADD COLUMN perspectiveShear REAL"})},
      // Of several photos of one import item, the one with the lowest id
      // gives the item its values.
      {"v31 move file-derived state to ImportItem",
       [](Connection& c) {
         // Builds a subquery that looks up one column for the importItems row being updated;
         // importItems.id refers to the outer UPDATE. Each use has the same filter and order, so
         // all the values of an item come from a single photo instead of a mix. If an item has
         // photos 12 and 9, every value is taken from 9, even where it is NULL there and set on
         // 12.
         auto fromPhoto = [](const char* column) {
           return std::string("(SELECT projectItems.") + column +
                  " FROM projectItems WHERE projectItems.importItemId = importItems.id "
                  "ORDER BY projectItems.id LIMIT 1)";
         };
         // SQLite accepts a NOT NULL column in ADD COLUMN only with a default that is not NULL,
         // hence the defaults on dataVersion and status. Existing rows show those defaults until
         // the UPDATE below replaces them.
         run(c, {"ALTER TABLE importItems ADD COLUMN dataVersion INTEGER NOT NULL DEFAULT 2",
                 "ALTER TABLE importItems ADD COLUMN status TEXT NOT NULL DEFAULT 'notStarted'",
                 "ALTER TABLE importItems ADD COLUMN statusError TEXT",
                 "ALTER TABLE importItems ADD COLUMN originalFileName TEXT",
                 "ALTER TABLE importItems ADD COLUMN originalDateTime DATETIME",
                 "ALTER TABLE importItems ADD COLUMN pipelineImageMetadata TEXT",
                 "ALTER TABLE importItems ADD COLUMN pipelineDocument TEXT",
                 "ALTER TABLE importItems ADD COLUMN lensCorrectionsSupport TEXT",
                 "ALTER TABLE importItems ADD COLUMN availableColorMatrices TEXT"});
         // For an import item with no photo every subquery is NULL. COALESCE then supplies 2 and
         // 'notStarted', since those two columns refuse NULL; the others simply become NULL. A
         // photo's own dataVersion, such as the 0 or 1 set by v20, is carried over as it is. This
         // has to run before the statements below, because the rebuilt projectItems keeps only id,
         // project, import item and rating, and the values would be lost.
         c.execute("UPDATE importItems SET\n"
                   "  dataVersion = COALESCE(" + fromPhoto("dataVersion") + ", 2),\n"
                   "  status = COALESCE(" + fromPhoto("status") + ", 'notStarted'),\n"
                   "  statusError = " + fromPhoto("statusError") + ",\n"
                   "  originalFileName = " + fromPhoto("originalFileName") + ",\n"
                   "  originalDateTime = " + fromPhoto("originalDateTime") + ",\n"
                   "  pipelineImageMetadata = " + fromPhoto("pipelineImageMetadata") + ",\n"
                   "  pipelineDocument = " + fromPhoto("pipelineDocument") + ",\n"
                   "  lensCorrectionsSupport = " + fromPhoto("lensCorrectionsSupport") + ",\n"
                   "  availableColorMatrices = " + fromPhoto("availableColorMatrices"));
         // The photos without import item go. With enforcement off nothing
         // cascades, so their edits, memberships and adjustment versions go
         // first: left behind, they would fail the closing check.
         run(c, {"PRAGMA foreign_keys = OFF",
                 "DELETE FROM projectEdits WHERE projectItemId IN "
                 "(SELECT id FROM projectItems WHERE importItemId IS NULL)",
                 "DELETE FROM projectGroupsItems WHERE projectItemId IN "
                 "(SELECT id FROM projectItems WHERE importItemId IS NULL)",
                 "DELETE FROM adjustmentVersions WHERE projectItemId IN "
                 "(SELECT id FROM projectItems WHERE importItemId IS NULL)",
                 "DELETE FROM projectItems WHERE importItemId IS NULL",
                 "CREATE TABLE projectItems_new (\n"
                 "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                 "  projectId INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,\n"
                 "  importItemId INTEGER NOT NULL REFERENCES importItems(id) ON DELETE CASCADE,\n"
                 "  rating INTEGER NOT NULL DEFAULT 0\n"
                 ")",
                 "INSERT INTO projectItems_new (id, projectId, importItemId, rating)\n"
                 "SELECT id, projectId, importItemId, rating FROM projectItems",
                 "DROP TABLE projectItems", "ALTER TABLE projectItems_new RENAME TO projectItems",
                 "CREATE INDEX idx_projectItems_projectId ON projectItems(projectId)",
                 "CREATE INDEX idx_projectItems_importItemId ON projectItems(importItemId)",
                 "CREATE INDEX idx_projectItems_rating ON projectItems(rating)",
                 "CREATE INDEX projectItems_projectId_xmpRating ON projectItems(projectId, rating)",
                 "PRAGMA foreign_keys = ON"});
       }},
      {"v32 add per-batch rootUrl + bookmark, per-item relativeUrl",
       statements({"ALTER TABLE imports ADD COLUMN rootUrl TEXT", "ALTER TABLE imports ADD COLUMN bookmark TEXT",
                   "ALTER TABLE importItems ADD COLUMN relativeUrl TEXT",
                   "ALTER TABLE importItems ADD COLUMN legacyPhotoSource TEXT",
                   "UPDATE importItems SET legacyPhotoSource = photoSource",
                   "ALTER TABLE importItems DROP COLUMN photoSource"})},
      // The project row becomes row 1. Rows that named the old id follow it,
      // else they would fail the closing check and the project never open.
      {"v33 rebuild projects with uuid + createdAt + id check",
       [](Connection& c) {
         // Under the legacy rename, foreign keys in other tables still say projects, so they
         // attach to the new table as soon as it is created under that name. uuid and createdAt
         // are filled by the SQL functions projectUUID and projectCreatedAt. These are not part of
         // SQLite, so the connection must have them registered before this step inserts a row.
         run(c, {"ALTER TABLE projects RENAME TO projects_old",
                 "CREATE TABLE projects (\n"
                 "  id INTEGER PRIMARY KEY CHECK (id = 1),\n"
                 "  name TEXT NOT NULL,\n"
                 "  currentExportPresetId TEXT,\n"
                 "  uuid TEXT NOT NULL DEFAULT (projectUUID()),\n"
                 "  createdAt TEXT NOT NULL DEFAULT (projectCreatedAt())\n"
                 ")"});
         // Read while the old table still exists, because the new row no longer shows the former
         // id. In a database without a project the result is empty, and the insert below adds no
         // row either.
         auto oldId = c.fetchOne<std::int64_t>("SELECT id FROM projects_old LIMIT 1");
         // The id is written as the constant 1, the only value the check allows. uuid and
         // createdAt are left out of the column list so that their defaults are evaluated.
         run(c, {"INSERT INTO projects (id, name, currentExportPresetId)\n"
                 "SELECT 1, name, currentExportPresetId FROM projects_old LIMIT 1"});
         // If the project already had id 1, the references fit as they are and there is nothing to
         // rewrite.
         if (oldId && *oldId != 1) {
           // These are the tables with a projectId at this point; projectExports had one too but
           // was dropped in v30. projectGroups declares no foreign key on the column, so a foreign
           // key check would not notice if it were left out: its groups would just keep an id that
           // no project has.
           for (const char* table : {"imports", "projectItems", "projectLooks", "projectGroups"}) {
             // With an old id of 3, each row that says projectId 3 now says 1. The value is bound,
             // while the table name comes from the fixed list above.
             c.execute(std::string("UPDATE ") + table + " SET projectId = 1 WHERE projectId = ?", *oldId);
           }
         }
         // Comes last, once the row has been copied and its old id used. With enforcement off the
         // drop deletes nothing in other tables.
         run(c, {"DROP TABLE projects_old"});
       }},
      {"v34 add projects cover image", statements({"ALTER TABLE projects ADD COLUMN coverItemId INTEGER"})},
      {"v35 add imports kind + skippedDuplicateCount",
       statements({"ALTER TABLE imports ADD COLUMN kind TEXT",
                   "ALTER TABLE imports ADD COLUMN skippedDuplicateCount INTEGER"})},
      {"v36 add cropIsAutoCrop", statements({"ALTER TABLE projectEdits ADD COLUMN cropIsAutoCrop INTEGER"})},
      {"v37 rename Contrast to Grading",
       [](Connection& c) {
         // One statement per graph column, because each finds its own node index: the node may be
         // at 1 in one graph and at 3 in the other. Graphs that are NULL or have no matching node
         // are left untouched.
         c.execute(renameContrastNode("projectEdits", "editsGraph1"));
         c.execute(renameContrastNode("projectEdits", "editsGraph2"));
         c.execute(renameContrastNode("projectLooks", "editsLookGraph"));
       }},
      {"v38 clear invalid look shortcut 0",
       statements({"UPDATE projectLooks SET shortcut = NULL WHERE CAST(shortcut AS INTEGER) = 0"})},
      {"v39 projectImages",
       statements({"PRAGMA foreign_keys = OFF",
                   "CREATE TABLE projectImages (\n"
                   "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                   "  importItemId INTEGER NOT NULL REFERENCES importItems(id) ON DELETE CASCADE,\n"
                   "  projectItemId INTEGER NOT NULL REFERENCES projectItems(id) ON DELETE CASCADE,\n"
                   "  role TEXT\n"
                   ") STRICT",
                   "INSERT INTO projectImages (projectItemId, importItemId)\n"
                   "SELECT id, importItemId FROM projectItems",
                   "CREATE TABLE projectItems_new (\n"
                   "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                   "  projectId INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,\n"
                   "  -- A photo and its primary image refer to each other: the reference is\n"
                   "  -- checked at commit, so either row may be inserted first.\n"
                   "  primaryImageId INTEGER REFERENCES projectImages(id) ON DELETE SET NULL DEFERRABLE INITIALLY "
                   "DEFERRED,\n"
                   "  rating INTEGER NOT NULL DEFAULT 0\n"
                   ") STRICT",
                   "INSERT INTO projectItems_new (id, projectId, rating, primaryImageId)\n"
                   "SELECT p.id, p.projectId, p.rating,\n"
                   "  (SELECT r.id FROM projectImages r WHERE r.projectItemId = p.id)\n"
                   "FROM projectItems p",
                   "DROP TABLE projectItems", "ALTER TABLE projectItems_new RENAME TO projectItems",
                   "CREATE INDEX idx_projectItems_projectId ON projectItems(projectId)",
                   "CREATE INDEX idx_projectItems_rating ON projectItems(rating)",
                   "CREATE INDEX projectItems_projectId_xmpRating ON projectItems(projectId, rating)",
                   "CREATE INDEX idx_projectItems_primaryImageId ON projectItems(primaryImageId)",
                   "CREATE TABLE projectEdits_new (\n"
                   "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                   "  dataVersion INTEGER NOT NULL,\n"
                   "  editVersion INTEGER NOT NULL DEFAULT 0,\n"
                   "  projectImageId INTEGER NOT NULL,\n"
                   PELORA_PROJECT_EDITS_V19_COLUMNS
                   "  balanceEnabled INTEGER NOT NULL DEFAULT 1,\n"
                   "  editsLensCorrectionType TEXT,\n"
                   "  cropOrientation TEXT,\n"
                   "  perspectiveDesqueeze REAL,\n"
                   "  perspectiveLensShiftH REAL,\n"
                   "  perspectiveLensShiftV REAL,\n"
                   "  perspectiveShear REAL,\n"
                   "  cropIsAutoCrop INTEGER,\n"
                   "  FOREIGN KEY(lookId) REFERENCES projectLooks(id) ON DELETE SET NULL,\n"
                   "  FOREIGN KEY(projectImageId) REFERENCES projectImages(id) ON DELETE CASCADE\n"
                   ") STRICT",
                   "INSERT INTO projectEdits_new (id, dataVersion, editVersion, projectImageId, status,\n"
                   PELORA_PROJECT_EDITS_V39_COPIED
                   "  cropIsAutoCrop)\n"
                   "SELECT id, dataVersion, editVersion,\n"
                   "  (SELECT r.id FROM projectImages r WHERE r.projectItemId = projectEdits.projectItemId), status,\n"
                   PELORA_PROJECT_EDITS_V39_COPIED
                   "  cropIsAutoCrop\n"
                   "FROM projectEdits",
                   "DROP TABLE projectEdits", "ALTER TABLE projectEdits_new RENAME TO projectEdits",
                   "CREATE UNIQUE INDEX idx_projectEdits_unique_current ON projectEdits(projectImageId) "
                   "WHERE status = 'current'",
                   "CREATE INDEX idx_projectEdits_projectImageId ON projectEdits(projectImageId)",
                   "CREATE INDEX idx_projectEdits_lookId ON projectEdits(lookId)",
                   "CREATE INDEX idx_projectEdits_status ON projectEdits(status)",
                   "CREATE UNIQUE INDEX idx_projectImages_projectItem_import ON projectImages(projectItemId, "
                   "importItemId)",
                   "CREATE INDEX idx_projectImages_importItemId ON projectImages(importItemId)",
                   "CREATE UNIQUE INDEX idx_projectImages_role ON projectImages(projectItemId, role)",
                   "PRAGMA foreign_keys = ON"})},
      {"v40 fix shortcut type",
       statements({"CREATE TABLE projectLooks_new (\n"
                   "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                   "  dataVersion INTEGER NOT NULL,\n"
                   "  name TEXT,\n"
                   "  projectId INTEGER NOT NULL,\n"
                   "  position REAL,\n"
                   "  shortcut INTEGER,\n"
                   "  editsFormationType TEXT,\n"
                   "  editsFormations TEXT,\n"
                   "  editsLookGraph TEXT,\n"
                   "  editVersion INTEGER NOT NULL DEFAULT 0,\n"
                   "  _document TEXT,\n"
                   "  FOREIGN KEY (projectId) REFERENCES projects(id) ON DELETE CASCADE,\n"
                   "  UNIQUE (projectId, shortcut)\n"
                   ") STRICT",
                   "INSERT INTO projectLooks_new (id, dataVersion, name, projectId, position, shortcut,\n"
                   "  editsFormationType, editsFormations, editsLookGraph, editVersion, _document)\n"
                   "SELECT id, dataVersion, name, projectId, position, CAST(shortcut AS INTEGER),\n"
                   "  editsFormationType, editsFormations, editsLookGraph, editVersion, _document\n"
                   "FROM projectLooks",
                   "DROP TABLE projectLooks", "ALTER TABLE projectLooks_new RENAME TO projectLooks"})},
      {"v41 add projectGroups origin", statements({"ALTER TABLE projectGroups ADD COLUMN origin TEXT"})},
      {"v41 add imports didCreateGroup",
       statements({"ALTER TABLE imports ADD COLUMN didCreateGroup INTEGER NOT NULL DEFAULT 0"})},
      // Tables that earlier builds kept outside this list are discarded with
      // their rows.
      {"v42 fold itemContext into projects",
       statements({"ALTER TABLE projects ADD COLUMN sidebarItemId TEXT",
                   "ALTER TABLE projects ADD COLUMN ratingFilter TEXT",
                   "ALTER TABLE projects ADD COLUMN sortOrder TEXT",
                   "ALTER TABLE projects ADD COLUMN sortInvert INTEGER NOT NULL DEFAULT 0",
                   "ALTER TABLE projects ADD COLUMN isFilteringDisabled INTEGER NOT NULL DEFAULT 0",
                   "ALTER TABLE projects ADD COLUMN canvasColor TEXT",
                   "ALTER TABLE projects ADD COLUMN zoomInset TEXT",
                   "ALTER TABLE projects ADD COLUMN zoomPixels TEXT",
                   "ALTER TABLE projects ADD COLUMN gridColumnCount INTEGER",
                   "ALTER TABLE projects ADD COLUMN gridMode TEXT",
                   "ALTER TABLE projects ADD COLUMN projectMode TEXT",
                   "DROP TABLE IF EXISTS itemContext",
                   "DROP TABLE IF EXISTS itemSelection",
                   "CREATE TABLE itemSelection (\n"
                   "  projectItemId INTEGER NOT NULL PRIMARY KEY,\n"
                   "  isPrimary INTEGER NOT NULL DEFAULT 0,\n"
                   "  position INTEGER NOT NULL,\n"
                   "  FOREIGN KEY (projectItemId) REFERENCES projectItems(id) ON DELETE CASCADE\n"
                   ")",
                   "CREATE UNIQUE INDEX idx_itemSelection_isPrimary ON itemSelection(isPrimary) WHERE isPrimary = 1"})},
      {"v43 add projectGroups isTargetGroup",
       statements({"ALTER TABLE projectGroups ADD COLUMN isTargetGroup INTEGER NOT NULL DEFAULT 0",
                   "CREATE UNIQUE INDEX idx_projectGroups_isTargetGroup ON projectGroups(projectId) "
                   "WHERE isTargetGroup = 1"})},
      {"v44 add importItems originalDateTimeOffset",
       statements({"ALTER TABLE importItems ADD COLUMN originalDateTimeOffset INTEGER"})},
      {"v45 add importFolders",
       [](Connection& c) {
         // A folder is unique by project and root, so imports from the same root can share one
         // row. The new reference on importItems is NULL until it is assigned and has no delete
         // action, so with enforcement on a folder cannot be deleted while items point at it.
         // Items that no projectImages row uses are deleted here. No cascade is needed for them,
         // as projectImages is the only table that references importItems at this stage; the facts
         // and lrcat tables come later.
         run(c, {"CREATE TABLE importFolders (\n"
                 "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                 "  projectId INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,\n"
                 "  rootUrl TEXT NOT NULL,\n"
                 "  bookmark TEXT\n"
                 ")",
                 "CREATE UNIQUE INDEX idx_importFolders_projectId_rootUrl ON importFolders(projectId, rootUrl)",
                 "ALTER TABLE importItems ADD COLUMN importFolderId INTEGER REFERENCES importFolders(id)",
                 "CREATE INDEX idx_importItems_importFolderId ON importItems(importFolderId)",
                 "DELETE FROM importItems\n"
                 "WHERE NOT EXISTS (\n"
                 "  SELECT 1 FROM projectImages WHERE projectImages.importItemId = importItems.id\n"
                 ")"});
         // This is the only point where both sides exist: importFolders and
         // importItems.importFolderId were created just above, and the root and bookmark that v32
         // had put on each import are dropped just below.
         assignImportFolders(c);
         // SQLite can drop these columns directly because no index, constraint or foreign key uses
         // them. skippedDuplicateCount, added together with kind in v35, stays.
         run(c, {"ALTER TABLE imports DROP COLUMN rootUrl", "ALTER TABLE imports DROP COLUMN bookmark",
                 "ALTER TABLE imports DROP COLUMN kind"});
       }},
      {"v46 add importItems Photos asset identifiers",
       statements({"ALTER TABLE importItems ADD COLUMN assetLocalIdentifier TEXT",
                   "ALTER TABLE importItems ADD COLUMN assetCloudIdentifier TEXT"})},
      {"v47 add lrcatCollections",
       statements({"CREATE TABLE lrcatCollections (\n"
                   "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                   "  projectId INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,\n"
                   "  catalogUrl TEXT NOT NULL,\n"
                   "  localId INTEGER NOT NULL,\n"
                   "  parentId INTEGER REFERENCES lrcatCollections(id) ON DELETE CASCADE,\n"
                   "  name TEXT NOT NULL,\n"
                   "  kind TEXT NOT NULL\n"
                   ")",
                   "CREATE UNIQUE INDEX idx_lrcatCollections_projectId_catalogUrl_localId\n"
                   "ON lrcatCollections(projectId, catalogUrl, localId)",
                   "CREATE INDEX idx_lrcatCollections_parentId ON lrcatCollections(parentId)",
                   "CREATE TABLE lrcatCollectionItems (\n"
                   "  lightroomCollectionId INTEGER NOT NULL REFERENCES lrcatCollections(id) ON DELETE CASCADE,\n"
                   "  importItemId INTEGER NOT NULL REFERENCES importItems(id) ON DELETE CASCADE,\n"
                   "  PRIMARY KEY (lightroomCollectionId, importItemId)\n"
                   ")",
                   "CREATE INDEX idx_lrcatCollectionItems_importItemId ON lrcatCollectionItems(importItemId)",
                   "CREATE TABLE lrcatItems (\n"
                   "  catalogUrl TEXT NOT NULL,\n"
                   "  importItemId INTEGER NOT NULL REFERENCES importItems(id) ON DELETE CASCADE,\n"
                   "  localId INTEGER NOT NULL,\n"
                   "  PRIMARY KEY (catalogUrl, importItemId)\n"
                   ")",
                   "CREATE INDEX idx_lrcatItems_importItemId ON lrcatItems(importItemId)"})},
      {"v48 index importItems assetLocalIdentifier",
       statements({"CREATE INDEX idx_importItems_assetLocalIdentifier ON importItems(assetLocalIdentifier)\n"
                   "WHERE assetLocalIdentifier IS NOT NULL"})},
      {"v49 add importFolders watch", statements({"ALTER TABLE importFolders ADD COLUMN watch TEXT"})},
      // Filled by the rule of the facts triggers.
      {"v50 create importItemFacts",
       statements({"CREATE TABLE importItemFacts (\n"
                   "  importItemId INTEGER PRIMARY KEY REFERENCES importItems(id) ON DELETE CASCADE,\n"
                   "  captureDay TEXT,\n"
                   "  contentType TEXT,\n"
                   "  cameraMake TEXT,\n"
                   "  cameraModel TEXT,\n"
                   "  lensModel TEXT\n"
                   ") STRICT",
                   "CREATE INDEX idx_importItemFacts_captureDay ON importItemFacts(captureDay)",
                   "CREATE INDEX idx_importItemFacts_contentType ON importItemFacts(contentType)",
                   "CREATE INDEX idx_importItemFacts_camera ON importItemFacts(cameraMake, cameraModel)",
                   "CREATE INDEX idx_importItemFacts_lensModel ON importItemFacts(lensModel)",
                   "INSERT INTO importItemFacts (importItemId, captureDay, contentType, cameraMake, cameraModel, "
                   "lensModel)\n"
                   "SELECT id, substr(originalDateTime, 1, 10), contentType,\n"
                   "  nullif(trim(metadata ->> '$.imageMetadata.cameraMake', char(32, 9, 10, 13)), ''),\n"
                   "  nullif(trim(metadata ->> '$.imageMetadata.cameraModel', char(32, 9, 10, 13)), ''),\n"
                   "  nullif(trim(metadata ->> '$.imageMetadata.lensModel', char(32, 9, 10, 13)), '')\n"
                   "FROM (SELECT *, CASE WHEN json_valid(extractedMetadata) THEN extractedMetadata END AS metadata "
                   "FROM importItems)"})},
      {"v51 add projects fact filters",
       statements({"ALTER TABLE projects ADD COLUMN fileTypeFilter TEXT",
                   "ALTER TABLE projects ADD COLUMN cameraFilter TEXT",
                   "ALTER TABLE projects ADD COLUMN lensFilter TEXT"})},
      {"v52 add projects date and group filters",
       statements({"ALTER TABLE projects ADD COLUMN captureDateFilter TEXT",
                   "ALTER TABLE projects ADD COLUMN groupFilter TEXT"})},
      {"v53 index projectGroupsItems projectItemId",
       statements({"CREATE INDEX idx_projectGroupsItems_projectItemId ON projectGroupsItems(projectItemId)"})},
      // A selection change appends after the selection's last position: an
      // index answers it at once, where a selection of 100,000 photos was
      // scanned for every photo added to it.
      {"v54 index itemSelection position",
       statements({"CREATE INDEX idx_itemSelection_position ON itemSelection(position)"})},
      // Every commit of an import looks up each new file at its place in
      // its folder, to leave a file another import wrote meanwhile as it
      // is: an index answers at once, where a folder of 10,000 files was
      // scanned for each file.
      {"v55 index importItems file location",
       statements({"CREATE INDEX idx_importItems_importFolderId_relativeUrl ON importItems(importFolderId, "
                   "relativeUrl)"})},
      // Which version of its file an item's stored outcome was read from
      // (see ImportClient's ReadFootprints.h): a file that changes after it
      // was read, as a copy that paused and went on, is read again, also
      // at a later opening.
      {"v56 add importItems readFootprint", statements({"ALTER TABLE importItems ADD COLUMN readFootprint TEXT"})},
      // Photos whose read failed because their file ended early (a copy
      // still under way, or one that paused) were stored failed for good,
      // with no version of their file to tell a later change by: each is
      // read once more, which waits for its file to keep still, and a file
      // still cut fails again, this time with the version it was read from.
      {"v57 read again importItems whose file ended early",
       statements({"UPDATE importItems SET status = 'notStarted', statusError = NULL "
                   "WHERE status = 'processingFailed' AND readFootprint IS NULL "
                   "AND statusError LIKE '%ends before its image data does%'"})},
  };
}

#undef PELORA_PROJECT_EDITS_V39_COPIED
#undef PELORA_PROJECT_EDITS_V19_COLUMNS

}  // namespace

// Gives a migrator with the first count steps, which brings a database to an earlier state of the
// schema. The count is a number of list entries and not a version: 7 ends with v2, 36 ends with
// the first v31 step and 37 includes the second. Zero gives a migrator with no steps, and a count
// beyond the end of the list gives all of them.
DatabaseMigrator projectDatabaseMigrator(std::size_t count) {
  DatabaseMigrator migrator;
  auto list = migrationList();
  // Both bounds are needed: the list size stops a count that is too large, and the count stops a
  // prefix early.
  for (std::size_t i = 0; i < list.size() && i < count; ++i) {
    // Registration follows list order, and the steps depend on it, since nearly each one alters
    // tables that an earlier one has left in a certain shape.
    migrator.registerMigration(list[i].first, list[i].second);
  }
  return migrator;
}

// The complete migrator, built at the first call and shared by all later ones. Initialisation of a
// local static runs once even if several threads arrive together, and the object lasts until the
// program ends, so callers may hold on to the reference. It is const because everyone gets the
// same object.
const DatabaseMigrator& projectDatabaseMigrator() {
  // The argument selects the overload above, so this does not call itself. -1 converted to
  // std::size_t is the largest value of the type, which no list index reaches, so the whole list
  // is registered and the number need not be updated when a step is added.
  static const DatabaseMigrator migrator = projectDatabaseMigrator(static_cast<std::size_t>(-1));
  return migrator;
}

}  // namespace pelora
