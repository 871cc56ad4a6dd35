/*
 * Prepares connections and schema of a project database, keeps its rows consistent through
 * temporary triggers, and puts back rows that others still refer to. The configuration prepares a
 * connection with the SQL functions that inserts and triggers call; after that come the
 * migrations, the schema check, and last the temporary tables and triggers, which SQLite keeps for
 * the one connection that made them. The restore steps each look for ids that are referenced but
 * absent, and run in a fixed order because later ones read what earlier ones inserted. The facts
 * triggers and the later filling of facts share their SQL text, so both derive the same values.
 */
#include "ProjectModel/Schema/ProjectDatabase.h"

#include <array>
#include <map>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "Coding/Date.h"
#include "Coding/UUID.h"
#include "Database/ColumnEncodings.h"
#include "Database/TableDefinition.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/Browsing/PhotosCollectionTables.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ImportAvailability.h"
#include "ProjectModel/Schema/ProjectSchemaCheck.h"
#include "ProjectModel/WorkingSet/WorkingSetTables.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

// The running application takes UUIDs and the time from its replaceable
// clients (the values installed for the write that inserts the row reach the
// writer's thread with it); previews and tests take fresh random UUIDs and
// the system time, so that seeding a sample project needs no set-up.
bool usesLiveClients() { return DependencyValues::current().context() == DependencyContext::live; }

// The SQL function projectUUID(). restoreProjectRow calls it for a project whose uuid is not
// known. The value is returned in the database's own text form, so it compares equal to UUIDs
// written through the records.
DatabaseValue projectUUIDFunction(const FunctionArguments&) {
  UUID uuid = usesLiveClients() ? dependency<UUIDGenerator>()() : UUID::random();
  auto text = formatDatabaseUUID(uuid);
  return std::string(text.data(), text.size());
}

// The SQL function projectCreatedAt(), the counterpart of projectUUID() for the creation date, in
// the text form the database uses for dates.
DatabaseValue projectCreatedAtFunction(const FunctionArguments&) {
  Date now = usesLiveClients() ? dependency<DateGenerator>()() : Date::now();
  return formatDatabaseDate(now);
}

// The same name is spelled out in the trigger condition below, so a change of one needs the change
// of the other.
constexpr const char* replayFunctionName = "sqliteundo_isReplaying";

// The WHEN clause that keeps a trigger still during an undo replay.
constexpr const char* notReplaying = "NOT sqliteundo_isReplaying()";

// One temporary trigger. The name is kept beside the statement because createProjectTriggers needs
// it alone to drop an earlier trigger.
struct TriggerDefinition {
  const char* name;
  std::string statement;  // from "CREATE TEMPORARY TRIGGER IF NOT EXISTS"
};

// The facts of an import item from its metadata (the JSON text, or NULL
// when it is none), the columns after its capture day and content type:
// camera and lens texts trimmed of white space, NULL when empty.
constexpr const char* factsMetadataColumns =
    "nullif(trim(metadata ->> '$.imageMetadata.cameraMake', char(32, 9, 10, 13)), ''),\n"
    "    nullif(trim(metadata ->> '$.imageMetadata.cameraModel', char(32, 9, 10, 13)), ''),\n"
    "    nullif(trim(metadata ->> '$.imageMetadata.lensModel', char(32, 9, 10, 13)), '')\n";

// The order must match the SELECT lists that fill it, in the trigger body and in
// fillMissingImportItemFacts: id, day and content type first, then the three metadata columns.
// SQLite matches them by position, so a swap would go unnoticed between text columns.
constexpr const char* factsColumns =
    "importItemFacts (importItemId, captureDay, contentType, cameraMake, cameraModel, lensModel)\n";

// The body shared by the two facts triggers: the first ten characters of the
// capture date-time text, the content type, and the metadata's facts (NULL
// when the metadata is not JSON).
const std::string factsTriggerTail = std::string(
    " ON importItems\n"
    "FOR EACH ROW\n"
    "BEGIN\n"
    "  INSERT OR REPLACE INTO ") + factsColumns +
    "  SELECT NEW.id, substr(NEW.originalDateTime, 1, 10), NEW.contentType,\n    " + factsMetadataColumns +
    "  FROM (SELECT CASE WHEN json_valid(NEW.extractedMetadata) THEN NEW.extractedMetadata END AS metadata);\n"
    "END";

// The statement's opening up to the name; the list of triggers holds just what follows it.
std::string triggerHead(const char* name) {
  return std::string("CREATE TEMPORARY TRIGGER IF NOT EXISTS ") + name + "\n";
}

// The edit triggers leave an image at most one current edit. If image 5 has the current edit 1,
// inserting edit 2 as current first sets edit 1 to NULL; inserting edit 3 without a status then
// leaves it NULL, because edit 2 is current. An image's first edit without a status becomes
// current. Clearing a status writes NULL, which does not meet the update trigger's condition, so
// the triggers do not call each other endlessly.
const std::array<TriggerDefinition, 12>& projectTriggers() {
  // The image triggers run after an image is deleted. If its photo has other images and its
  // primary image is NULL by then, the lowest remaining id takes over: a photo with images 3 and 7
  // that loses its primary 3 gets 7. Without other images the photo is deleted. The import item
  // goes too when no image uses it any more, which may be later if two images share it.
  static const std::array<TriggerDefinition, 12> triggers = [] {
    // Undo replays restore the rows the triggers changed the first time as well, so a trigger
    // running during a replay would apply its change twice. The two facts triggers leave this
    // condition out.
    const std::string guard = notReplaying;
    // A new group goes last: with groups at 0 and 1 it ends at 2. The new row counts in the
    // maximum, so a group inserted at 5 ends at 6. The project's first group becomes the target.
    // When the target is deleted, the nearest group after it takes over, else the nearest before
    // it: of 0 to 3, deleting the target at 1 picks 2, deleting it at 3 also picks 2. With no
    // group left the subquery is NULL and nothing changes.
    std::array<TriggerDefinition, 12> list{{
        {"projectEditsAutoSetCurrent",
         "AFTER INSERT ON projectEdits\n"
         "FOR EACH ROW WHEN NEW.status IS NULL AND " + guard + "\n"
         "BEGIN\n"
         "  UPDATE projectEdits SET status = CASE WHEN NOT EXISTS (\n"
         "    SELECT 1 FROM projectEdits\n"
         "    WHERE projectImageId = NEW.projectImageId AND status = 'current' AND id != NEW.id\n"
         "  ) THEN 'current' ELSE NULL END\n"
         "  WHERE id = NEW.id;\n"
         "END"},
        {"projectEditsStatusCurrentOnInsert",
         "BEFORE INSERT ON projectEdits\n"
         "FOR EACH ROW WHEN NEW.status = 'current' AND " + guard + "\n"
         "BEGIN\n"
         "  UPDATE projectEdits SET status = NULL\n"
         "  WHERE projectImageId = NEW.projectImageId AND status = 'current' AND id != NEW.id;\n"
         "END"},
        {"projectEditsStatusCurrentOnUpdate",
         "BEFORE UPDATE ON projectEdits\n"
         "FOR EACH ROW WHEN NEW.status = 'current' AND " + guard + "\n"
         "BEGIN\n"
         "  UPDATE projectEdits SET status = NULL\n"
         "  WHERE projectImageId = NEW.projectImageId AND status = 'current' AND id != NEW.id;\n"
         "END"},
        {"projectItemsRepointPrimaryImage",
         "AFTER DELETE ON projectImages\n"
         "FOR EACH ROW WHEN EXISTS (SELECT 1 FROM projectImages WHERE projectItemId = OLD.projectItemId)\n"
         "  AND " + guard + "\n"
         "BEGIN\n"
         "  UPDATE projectItems SET primaryImageId = (\n"
         "    SELECT id FROM projectImages WHERE projectItemId = OLD.projectItemId ORDER BY id LIMIT 1\n"
         "  )\n"
         "  WHERE id = OLD.projectItemId AND primaryImageId IS NULL;\n"
         "END"},
        {"projectItemsDeleteWhenLastImageRemoved",
         "AFTER DELETE ON projectImages\n"
         "FOR EACH ROW WHEN NOT EXISTS (SELECT 1 FROM projectImages WHERE projectItemId = OLD.projectItemId)\n"
         "  AND " + guard + "\n"
         "BEGIN\n"
         "  DELETE FROM projectItems WHERE id = OLD.projectItemId;\n"
         "END"},
        {"importItemsDeleteWhenLastImageRemoved",
         "AFTER DELETE ON projectImages\n"
         "FOR EACH ROW WHEN NOT EXISTS (SELECT 1 FROM projectImages WHERE importItemId = OLD.importItemId)\n"
         "  AND " + guard + "\n"
         "BEGIN\n"
         "  DELETE FROM importItems WHERE id = OLD.importItemId;\n"
         "END"},
        {"projectGroupsAppendPosition",
         "AFTER INSERT ON projectGroups\n"
         "FOR EACH ROW WHEN " + guard + "\n"
         "BEGIN\n"
         "  UPDATE projectGroups SET position = (\n"
         "    SELECT coalesce(max(position), -1) + 1 FROM projectGroups WHERE projectId = NEW.projectId\n"
         "  )\n"
         "  WHERE id = NEW.id;\n"
         "END"},
        {"projectGroupsClaimTarget",
         "AFTER INSERT ON projectGroups\n"
         "FOR EACH ROW WHEN NOT EXISTS (\n"
         "    SELECT 1 FROM projectGroups WHERE projectId = NEW.projectId AND isTargetGroup = 1\n"
         "  ) AND " + guard + "\n"
         "BEGIN\n"
         "  UPDATE projectGroups SET isTargetGroup = 1 WHERE id = NEW.id;\n"
         "END"},
        // Of groups equally near, the one with the lowest id takes over.
        {"projectGroupsHandOffTarget",
         "AFTER DELETE ON projectGroups\n"
         "FOR EACH ROW WHEN OLD.isTargetGroup = 1 AND " + guard + "\n"
         "BEGIN\n"
         "  UPDATE projectGroups SET isTargetGroup = 1 WHERE id = (\n"
         "    SELECT id FROM projectGroups WHERE projectId = OLD.projectId\n"
         "    ORDER BY (position > OLD.position) DESC, ABS(position - OLD.position) ASC, id ASC LIMIT 1\n"
         "  );\n"
         "END"},
        {"projectLooksMakeRoomAtTop",
         "AFTER INSERT ON projectLooks\n"
         "FOR EACH ROW WHEN NEW.position = 0 AND " + guard + "\n"
         "BEGIN\n"
         "  UPDATE projectLooks SET position = position + 1 WHERE projectId = NEW.projectId AND id <> NEW.id;\n"
         "END"},
        // The facts are derived data, not undo-tracked: they follow every
        // write, replays included.
        {"importItemFactsOnInsert", "AFTER INSERT" + factsTriggerTail},
        {"importItemFactsOnUpdate",
         "AFTER UPDATE OF extractedMetadata, originalDateTime, contentType" + factsTriggerTail},
    }};
    // The head is put on here from the name field, so the created trigger and the name used to
    // drop it cannot differ.
    for (auto& trigger : list) trigger.statement = triggerHead(trigger.name) + trigger.statement;
    return list;
  }();
  return triggers;
}

// SQLite's generic error code.
constexpr int sqliteError = 1;

// SQLite treats schema names as equal regardless of ASCII case, so "Main" has to match "main".
// Bytes outside A to Z are compared as they are, without regard to the locale.
bool equalIgnoringASCIICase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Throws unless the schema is attached and has a table projects. It only reads, so a caller that
// checks first leaves nothing half made when the name is wrong.
void requireProjectSchema(Connection& connection, std::string_view schema) {
  bool attached = false;
  connection.forEachRow("PRAGMA database_list", [&](RowReader& row) {
    auto [sequence, name] = row.read<std::int64_t, std::string>();
    (void)sequence;
    if (equalIgnoringASCIICase(name, schema)) attached = true;
  });
  // The attached check comes first and cuts the query short: selecting from a schema that is not
  // attached would fail with SQLite's own error instead of the message below. A schema name cannot
  // be bound as a parameter, hence the quoting.
  bool hasProjects =
      attached && connection
                      .fetchOne<std::int64_t>("SELECT 1 FROM " + quoteIdentifier(schema) +
                                              ".sqlite_master WHERE type = 'table' AND name = 'projects'")
                      .has_value();
  if (!hasProjects) {
    throw DatabaseError(sqliteError, "The database schema \"" + std::string(schema) +
                                          "\" holds no project database (it has no table projects)");
  }
}

}  // namespace

// Can be called again on the same connection, for example after an ATTACH; the functions are then
// registered once more, except for the replay function.
void prepareProjectConnection(Connection& connection) {
  // First, so that every reader and the writer can decode stored components.
  registerComponentDecodingFunctions(connection);
  SQLFunctionOptions options;
  // Innocuous functions may be called from schema expressions such as column defaults even when
  // SQLite is told not to trust the schema.
  options.innocuous = true;
  connection.createFunction("projectCreatedAt", 0, options, &projectCreatedAtFunction);
  connection.createFunction("projectUUID", 0, options, &projectUUIDFunction);
  // The triggers ask whether the undo engine is replaying. The engine
  // registers the real function; until it has, nothing replays. A function
  // already present is the engine's and is kept, also when the connection
  // is prepared again after an ATTACH.
  if (!connection.hasFunction(replayFunctionName)) {
    // Answers 0, so "NOT sqliteundo_isReplaying()" is true and the triggers run. Without any
    // function of this name, a write that fires one of them would fail.
    connection.createFunction(replayFunctionName, 0, options,
                              [](const FunctionArguments&) -> DatabaseValue { return std::int64_t{0}; });
  }
  // With this setting, renaming a table leaves the references to it inside triggers and views as
  // they were written.
  connection.execute("PRAGMA legacy_alter_table = ON");
}

// SQLite enforces foreign keys per connection and leaves them off by default, and functions also
// belong to one connection. Both therefore sit in the configuration and not in a step run once per
// database.
DatabaseConfiguration projectDatabaseConfiguration() {
  DatabaseConfiguration configuration;
  configuration.foreignKeysEnabled = true;
  configuration.prepareConnection = [](Connection& connection) { prepareProjectConnection(connection); };
  return configuration;
}

// The check follows the migrations because it judges their result. An error from either passes on
// to the caller, and prepareProjectDatabase then creates no temporary tables or triggers.
void migrateProjectDatabase(const Database& database) {
  projectDatabaseMigrator().migrate(database);
  // A file can record every migration and still lack what they made. Read
  // on the writer the migrations used: a reader would be one more
  // connection to open.
  database.writeWithoutTransaction([](Connection& connection) { verifyProjectSchema(connection); });
}

// Temporary tables and triggers exist only on the connection that creates them, here the writer.
// The tables come first, since a trigger can be created only on a table that exists, and both are
// made in one write.
void prepareProjectDatabase(const Database& database) {
  migrateProjectDatabase(database);
  database.write([](Connection& connection) {
    createProjectTemporaryTables(connection);
    createProjectTemporaryTriggers(connection);
  });
}

// The schema name tells which attached database the working tables serve. It is checked before the
// first table is made.
void createProjectTemporaryTables(Connection& connection, std::string_view schema) {
  requireProjectSchema(connection, schema);
  createImportAvailabilityTables(connection, schema);
  createPhotosCollectionTables(connection, schema);
  createWorkingSetTables(connection, schema);
}

void createProjectTemporaryTriggers(Connection& connection) {
  createProjectTriggers(connection);
  createWorkingSetTriggers(connection);
}

// The statements name their tables without a schema, so SQLite looks them up in its usual order:
// temp, then main, then the attached databases. Calling this again replaces the triggers and does
// not add second ones.
void createProjectTriggers(Connection& connection) {
  for (const auto& trigger : projectTriggers()) {
    // A trigger left from before a DETACH stays listed but never fires again,
    // and IF NOT EXISTS would keep it: replace it.
    connection.execute(std::string("DROP TRIGGER IF EXISTS temp.") + trigger.name);
    connection.execute(trigger.statement);
  }
}

namespace {

// Reads the main database's schema, so the restore steps below work on main and not on an attached
// database. The comparison is case-sensitive, and views do not count.
bool hasTable(Connection& connection, const char* table) {
  return connection.fetchOne<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                                           std::string(table))
      .has_value();
}

bool hasColumn(Connection& connection, const char* table, const char* column) {
  return connection
      .fetchOne<std::int64_t>("SELECT 1 FROM pragma_table_info(?) WHERE name = ?", std::string(table),
                              std::string(column))
      .has_value();
}

}  // namespace

// Puts back project 1 when the table exists without it, and changes nothing when the row is there,
// so a second call is harmless. The project functions must already be registered on the
// connection.
void restoreProjectRow(Connection& connection, const std::string& name, const std::optional<UUID>& uuid,
                       const std::optional<Date>& createdAt) {
  if (!hasTable(connection, "projects") || connection.fetchOne<std::int64_t>("SELECT 1 FROM projects WHERE id = 1"))
    return;
  // A projects table without the uuid column takes only id and name; naming an absent column would
  // make the statement fail to compile.
  if (!hasColumn(connection, "projects", "uuid")) {
    connection.execute("INSERT INTO projects (id, name) VALUES (1, ?)", name);
    return;
  }
  // An absent value is bound as NULL, so coalesce goes on to the SQL function. A known uuid with
  // an unknown date keeps the uuid and gets the present time.
  std::optional<std::string> uuidText;
  if (uuid) {
    const auto text = formatDatabaseUUID(*uuid);
    uuidText.emplace(text.data(), text.size());
  }
  std::optional<std::string> dateText;
  if (createdAt) dateText = formatDatabaseDate(*createdAt);
  connection.execute(
      "INSERT INTO projects (id, name, uuid, createdAt) "
      "VALUES (1, ?, coalesce(?, projectUUID()), coalesce(?, projectCreatedAt()))",
      name, uuidText, dateText);
}

namespace {

// Each restore step asks this before it names columns in SQL. A database whose tables lack some of
// them then skips that step with a count of 0 instead of failing.
bool hasColumns(Connection& connection, const char* table, std::initializer_list<const char*> columns) {
  if (!hasTable(connection, table)) return false;
  for (const char* column : columns)
    if (!hasColumn(connection, table, column)) return false;
  return true;
}

// Counts the rows of the latest INSERT, UPDATE or DELETE on this connection, without those changed
// by triggers, so it must be read before the next write. An insert that OR IGNORE skipped counts
// 0. The query gives exactly one row, which is why the result is dereferenced unchecked.
std::int64_t changes(Connection& connection) { return *connection.fetchOne<std::int64_t>("SELECT changes()"); }

// Rows put back are given to the project with the lowest id. restoreReferencedProjectRows makes
// sure that there is one.
constexpr const char* kProjectId = "(SELECT id FROM projects ORDER BY id LIMIT 1)";

// Puts back folders that import items name but that have no row, and answers how many were
// inserted. The place comes from an import of one single URL where there is one.
std::int64_t restoreFolders(Connection& connection) {
  if (!hasColumns(connection, "importFolders", {"id", "projectId", "rootUrl"}) ||
      !hasColumns(connection, "importItems", {"importFolderId", "importBatchId"}) ||
      !hasColumns(connection, "imports", {"request"}))
    return 0;
  // The list is read completely before the first insert, as the loop writes to the table this
  // query reads.
  const auto missing = connection.fetchAll<std::int64_t>(
      "SELECT DISTINCT importFolderId FROM importItems WHERE importFolderId IS NOT NULL AND importFolderId NOT IN "
      "(SELECT id FROM importFolders) ORDER BY 1");
  std::int64_t restored = 0;
  for (std::int64_t folder : missing) {
    // An import of one folder names its place.
    auto place = connection.fetchOne<std::string>(
        "SELECT json_extract(b.request, '$.files._0.urls[0]') FROM importItems i JOIN imports b ON b.id = i.importBatchId "
        "WHERE i.importFolderId = ? AND json_valid(b.request) AND json_array_length(b.request, '$.files._0.urls') = 1 "
        "AND json_extract(b.request, '$.files._0.urls[0]') NOT IN (SELECT rootUrl FROM importFolders) LIMIT 1",
        folder);
    // The number keeps made-up places distinct. Each insert is done before the next lookup, which
    // leaves out roots already taken: if folders 3 and 5 both point to one import's URL, 3 gets it
    // and 5 gets a made-up place.
    if (!place) place = "file:///lost-folder-" + std::to_string(folder) + "/";
    connection.execute(std::string("INSERT OR IGNORE INTO importFolders (id, projectId, rootUrl) VALUES (?, ") +
                           kProjectId + ", ?)",
                       folder, *place);
    restored += changes(connection);
  }
  return restored;
}

// Puts back the imports that items name, as completed ones, in a single statement. The JSON has
// the same shape that restoreFolders reads, one list of URLs and one of content types.
std::int64_t restoreBatches(Connection& connection) {
  if (!hasColumns(connection, "imports", {"id", "projectId", "status", "request"}) ||
      !hasColumns(connection, "importItems", {"importBatchId"}))
    return 0;
  // The SQL is chosen by the columns present, since even an unused mention of an absent column
  // would keep the statement from compiling.
  const bool withFolders = hasColumns(connection, "importItems", {"importFolderId"}) &&
                           hasColumns(connection, "importFolders", {"id", "rootUrl"});
  // The request the import of the files' folder makes.
  const std::string urls =
      withFolders ? "coalesce((SELECT json_array(f.rootUrl) FROM importItems i JOIN importFolders f ON f.id = "
                    "i.importFolderId WHERE i.importBatchId = b.id ORDER BY i.id LIMIT 1), json_array())"
                  : "json_array()";
  // The subquery takes the root of the batch's lowest item id whose folder has a row; with none,
  // the list of URLs is empty. The json() around it keeps the list an array, where plain text
  // would be stored as one quoted string.
  connection.execute(std::string("INSERT OR IGNORE INTO imports (id, projectId, status, request) ") + "SELECT b.id, " +
                     kProjectId + ", 'completed', json_object('files', json_object('_0', json_object('urls', json(" +
                     urls + "), 'contentTypes', json_array()))) FROM (SELECT DISTINCT importBatchId AS id FROM importItems "
                     "WHERE importBatchId NOT IN (SELECT id FROM imports)) b");
  return changes(connection);
}

// The type an import stores for a file of the name `relativeUrl` ends in:
// the declared type of its extension, "public.data" for none.
std::string contentTypeOfName(const std::string& relativeUrl) {
  // The folders are cut off before the dot is sought, so that a dot in a folder's name does not
  // count: "a.b/IMG" has no extension, while "a.b/IMG.DNG" has "DNG".
  const std::size_t slash = relativeUrl.rfind('/');
  const std::string name = relativeUrl.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  // A name that ends in a dot, such as "IMG.", has an empty extension and is treated like one
  // without a dot.
  if (dot == std::string::npos || dot + 1 == name.size()) return UTType::data().identifier();
  const auto type = UTType::fromFilenameExtension(std::string_view(name).substr(dot + 1), UTType::data());
  return type ? type->identifier() : UTType::data().identifier();
}

// Puts back import items that images still refer to, in two passes: first those whose place is
// known, then the rest as failed. Each entry of fileLocations is a folder id, a relative URL and
// an item id. The result counts both passes, atTheirPlace the first alone.
std::int64_t restoreFiles(Connection& connection, const std::vector<std::vector<DatabaseValue>>& fileLocations,
                          std::int64_t& atTheirPlace) {
  if (!hasColumns(connection, "importItems", {"id", "importBatchId", "importFolderId", "status", "statusError"}) ||
      !hasColumns(connection, "projectImages", {"importItemId"}))
    return 0;
  // In the batch and folder of the nearest file kept.
  const std::string nearest =
      "coalesce((SELECT {c} FROM importItems k WHERE k.id < m.id ORDER BY k.id DESC LIMIT 1), "
      "(SELECT {c} FROM importItems k WHERE k.id > m.id ORDER BY k.id LIMIT 1))";
  // Fills the column name into the template. The row below is preferred to the one above whatever
  // the distance: with items 10 and 14 kept, 13 takes its value from 10, and 5 also from 10
  // because nothing lies below it. A NULL in the row below lets the one above decide.
  const auto of = [&](const std::string& column) {
    std::string text = nearest;
    for (std::size_t at; (at = text.find("{c}")) != std::string::npos;) text.replace(at, 3, column);
    return text;
  };
  // With no item left to copy from, the lowest import id is used.
  const std::string batch = "coalesce(" + of("importBatchId") + ", (SELECT min(id) FROM imports))";
  // Only an image's reference shows that an item is gone; an item that no image names cannot be
  // noticed here. The alias m is what the nearest-row expressions refer to.
  const std::string lost =
      "(SELECT DISTINCT importItemId AS id FROM projectImages WHERE importItemId NOT IN (SELECT id FROM importItems) "
      "ORDER BY 1) m";
  std::int64_t restored = 0;
  // A file whose place the index of the files' places still holds is put
  // back there, waiting to be read again as a file an import has just
  // found: its size, date, metadata and proxies come from the file itself.
  if (hasColumns(connection, "importItems", {"relativeUrl", "contentType"})) {
    std::map<std::int64_t, std::pair<std::int64_t, std::string>> places;  // by item
    for (const auto& entry : fileLocations) {
      // Entries of another shape, or with an empty path, are skipped one by one, so one bad entry
      // does not spoil the rest.
      if (entry.size() != 3 || !entry[0].integer() || !entry[1].text() || !entry[2].integer()) continue;
      if (entry[1].text()->empty()) continue;
      // emplace keeps the first entry for an item and ignores later ones for the same id.
      places.emplace(*entry[2].integer(), std::pair(*entry[0].integer(), *entry[1].text()));
    }
    if (!places.empty()) {
      const auto missing = connection.fetchAll<std::int64_t>("SELECT m.id FROM " + lost);
      // The parameters are numbered as they appear: folder, relative URL, content type, then the
      // id in the inner SELECT. That SELECT is named m so that the batch expression works here
      // too.
      Statement insert = connection.prepare(
          "INSERT OR IGNORE INTO importItems (id, importBatchId, importFolderId, relativeUrl, contentType, status) "
          "SELECT m.id, " + batch + ", ?, ?, ?, 'notStarted' FROM (SELECT ? AS id) m");
      for (std::int64_t id : missing) {
        auto found = places.find(id);
        if (found == places.end()) continue;
        insert.bindInteger(1, found->second.first);
        insert.bindText(2, found->second.second);
        insert.bindText(3, contentTypeOfName(found->second.second));
        insert.bindInteger(4, id);
        insert.execute();
        // A statement has to be reset before it can take new values for the next file. The count
        // is read afterwards, as neither a reset nor clearing the bindings changes it.
        insert.reset();
        insert.clearBindings();
        restored += changes(connection);
      }
    }
  }
  // Any other: the import leaves it as failed, its place unknown, until its
  // file is found again.
  connection.execute(
      "INSERT OR IGNORE INTO importItems (id, importBatchId, importFolderId, contentType, status, statusError) "
      "SELECT m.id, " + batch + ", " + of("importFolderId") +
      ", 'public.data', 'processingFailed', 'Its record was lost with a damaged page of the project\u2019s database; "
      "adding its folder again finds its file.' "
      "FROM " + lost);
  // The second insert looks for lost items afresh, so those just put back are no longer among them
  // and none is counted twice.
  atTheirPlace = restored;
  return restored + changes(connection);
}

// Puts back photos that images still name, with rating 0. The lowest image id becomes primary, the
// same choice the trigger makes when a primary image goes: images 8 and 12 of photo 3 give photo 3
// with primary image 8.
std::int64_t restorePhotos(Connection& connection) {
  if (!hasColumns(connection, "projectItems", {"id", "projectId", "primaryImageId", "rating"}) ||
      !hasColumns(connection, "projectImages", {"id", "projectItemId"}))
    return 0;
  connection.execute(std::string("INSERT OR IGNORE INTO projectItems (id, projectId, primaryImageId, rating) ") +
                     "SELECT projectItemId, " + kProjectId +
                     ", min(id), 0 FROM projectImages WHERE projectItemId NOT IN (SELECT id FROM projectItems) "
                     "GROUP BY projectItemId");
  return changes(connection);
}

// Works the other way round from restorePhotos: the photo is there and its primary image is not.
// The image's file is no longer recorded, so it is worked out in three steps: by the neighbours'
// offset, by equal numbers left over, and at last by a new file id.
std::int64_t restoreImages(Connection& connection) {
  if (!hasColumns(connection, "projectImages", {"id", "importItemId", "projectItemId"}) ||
      !hasColumns(connection, "projectItems", {"id", "primaryImageId"}) || !hasTable(connection, "importItems"))
    return 0;
  // The images lost that a photo names as its primary one.
  std::vector<std::pair<std::int64_t, std::int64_t>> missing;  // image, photo
  // If two photos name the same lost image, the one with the lower id gets it, since an image
  // belongs to one photo.
  connection.forEachRow(
      "SELECT primaryImageId, min(id) FROM projectItems WHERE primaryImageId IS NOT NULL AND primaryImageId NOT IN "
      "(SELECT id FROM projectImages) GROUP BY primaryImageId ORDER BY primaryImageId",
      [&](RowReader& row) {
        auto [image, photo] = row.read<std::int64_t, std::int64_t>();
        missing.emplace_back(image, photo);
      });
  if (missing.empty()) return 0;
  // A file whose reading failed is the one file left without an image by
  // the import itself: never the lost image's.
  const std::string readable = hasColumns(connection, "importItems", {"status"})
                                   ? " AND status IS NOT 'processingFailed'"
                                   : std::string();
  // IS NOT also accepts a NULL status, which a plain inequality would drop.
  auto unlinked = connection.fetchAll<std::int64_t>(
      "SELECT id FROM importItems WHERE id NOT IN (SELECT importItemId FROM projectImages)" + readable + " ORDER BY id");
  // The files still without an image, in rising order. The pairing of leftovers below relies on
  // that order.
  std::set<std::int64_t> free(unlinked.begin(), unlinked.end());
  std::vector<std::pair<std::int64_t, std::int64_t>> unmatched;
  std::int64_t restored = 0;
  const auto link = [&](std::int64_t image, std::int64_t photo, std::int64_t file) {
    connection.execute("INSERT OR IGNORE INTO projectImages (id, importItemId, projectItemId) VALUES (?, ?, ?)", image,
                       file, photo);
    restored += changes(connection);
    // The file leaves the set at once, so that it is not given to a second image.
    free.erase(file);
  };
  for (const auto& [image, photo] : missing) {
    // Images and their files are made together, one after the other: the
    // offset between their numbers holds across the neighbours.
    std::optional<std::int64_t> file;
    // The neighbour below is tried first. If image 10 uses file 15, the offset is 5 and lost image
    // 11 looks for file 16; if that is not free, image 12 with file 18 gives offset 6 and file 17.
    // Links already made serve as neighbours too, so a run of lost images is followed one by one.
    for (const char* neighbour :
         {"SELECT importItemId - id FROM projectImages WHERE id < ? ORDER BY id DESC LIMIT 1",
          "SELECT importItemId - id FROM projectImages WHERE id > ? ORDER BY id LIMIT 1"}) {
      auto offset = connection.fetchOne<std::int64_t>(neighbour, image);
      if (offset && free.count(image + *offset)) {
        file = image + *offset;
        break;
      }
    }
    if (file)
      link(image, photo, *file);
    else
      unmatched.emplace_back(image, photo);
  }
  // With as many files as images left, both are paired in rising order: images 20 and 31 with
  // files 24 and 40 give 20 with 24 and 31 with 40. Unequal numbers would leave open which one to
  // skip, so nothing is paired then.
  if (!unmatched.empty() && unmatched.size() == free.size()) {
    std::vector<std::int64_t> files(free.begin(), free.end());
    for (std::size_t i = 0; i < unmatched.size(); ++i) link(unmatched[i].first, unmatched[i].second, files[i]);
    // Emptied so that the loop below does not give these images a new file id as well.
    unmatched.clear();
  }
  // No file to be sure of: a file of its own, which the stand-ins of the
  // files then put back as lost, rather than another photo's.
  const std::int64_t lastFile = *connection.fetchOne<std::int64_t>("SELECT coalesce(max(id), 0) FROM importItems");
  // New ids start after the highest item id, so none meets an existing file. With the highest at
  // 40, two images get 41 and 42.
  std::int64_t file = lastFile;
  for (const auto& [image, photo] : unmatched) {
    ++file;
    connection.execute("INSERT OR IGNORE INTO projectImages (id, importItemId, projectItemId) VALUES (?, ?, ?)", image,
                       file, photo);
    restored += changes(connection);
  }
  return restored;
}

// Puts back groups that memberships still name, called by their number and placed last. With 4 as
// the highest position, lost groups 7 and 9 become "Group 7" at 5 and "Group 9" at 6; with no
// group left, positions start at 0.
std::int64_t restoreGroups(Connection& connection) {
  if (!hasColumns(connection, "projectGroups", {"id", "projectId", "name", "position"}) ||
      !hasColumns(connection, "projectGroupsItems", {"projectGroupId"}))
    return 0;
  connection.execute(std::string("INSERT OR IGNORE INTO projectGroups (id, projectId, name, position) ") +
                     "SELECT g.id, " + kProjectId +
                     ", 'Group ' || g.id, coalesce((SELECT max(position) FROM projectGroups), -1) + row_number() OVER "
                     "(ORDER BY g.id) FROM (SELECT DISTINCT projectGroupId AS id FROM projectGroupsItems WHERE "
                     "projectGroupId NOT IN (SELECT id FROM projectGroups)) g");
  return changes(connection);
}

}  // namespace

// Runs the restore steps in the order of their needs and answers how many rows each kind got. Rows
// that nothing refers to are not noticed.
ProjectStandIns restoreReferencedProjectRows(Connection& connection,
                                             const std::vector<std::vector<DatabaseValue>>& fileLocations) {
  ProjectStandIns standIns;
  // Every row put back belongs to a project, so without one all counts stay 0. restoreProjectRow
  // can supply it beforehand.
  if (!hasTable(connection, "projects") || !connection.fetchOne<std::int64_t>("SELECT 1 FROM projects LIMIT 1"))
    return standIns;
  // Folders come first because restoreBatches builds its requests from their roots, and batches
  // come before files because a file put back needs an import to belong to.
  standIns.folders = restoreFolders(connection);
  standIns.batches = restoreBatches(connection);
  standIns.files = restoreFiles(connection, fileLocations, standIns.filesAtTheirPlace);
  // The folders the places of the files put back name.
  standIns.folders += restoreFolders(connection);
  // Photos come before images: a photo put back here names an existing image as primary, so
  // restoreImages does not take it for one that lost its image. The files must be complete by
  // then, as images are matched against them.
  standIns.photos = restorePhotos(connection);
  standIns.images = restoreImages(connection);
  // The files of the images put back without one.
  std::int64_t noneAtTheirPlace = 0;
  // No places are passed, so the files of newly invented ids are all put back as failed, and the
  // count of those at their place stays that of the first run.
  standIns.files += restoreFiles(connection, {}, noneAtTheirPlace);
  standIns.groups = restoreGroups(connection);
  return standIns;
}

// Gives facts to items that have no facts row, such as those written while the triggers were not
// in place. Existing facts are left alone, so a repeated call adds nothing. The inner SELECT must
// name its JSON column metadata, as the shared column text expects; text that is not JSON gives
// NULL there.
void fillMissingImportItemFacts(Connection& connection) {
  if (!hasTable(connection, "importItemFacts")) return;
  connection.execute(std::string("INSERT INTO ") + factsColumns +
                     "SELECT id, substr(originalDateTime, 1, 10), contentType,\n    " + factsMetadataColumns +
                     "FROM (SELECT id, originalDateTime, contentType,\n"
                     "  CASE WHEN json_valid(extractedMetadata) THEN extractedMetadata END AS metadata\n"
                     "  FROM importItems WHERE id NOT IN (SELECT importItemId FROM importItemFacts))");
}

// Names a table's contents in words that fit into a sentence for the user. The name must match
// exactly, including case; for a table not in the list the answer is nullopt, and the caller
// decides what to say.
std::optional<std::string> projectTableContents(std::string_view table) {
  static const std::pair<std::string_view, std::string_view> words[] = {
      {"projects", "the project\u2019s own settings"},
      {"projectItems", "the photos with their ratings"},
      {"importItems", "the photos\u2019 files"},
      {"projectImages", "the photos\u2019 links to their files"},
      {"projectEdits", "the edits"},
      {"adjustmentVersions", "the edits of an older version"},
      {"projectLooks", "the looks"},
      {"looks", "the looks of an older version"},
      {"projectGroups", "the groups"},
      {"projectGroupsItems", "the photos of the groups"},
      {"imports", "the imports"},
      {"importFolders", "the import folders"},
      {"importedLuts", "the imported lookup tables"},
      {"projectExports", "the exports"},
      {"projectExportItems", "the photos of the exports"},
      {"itemSelection", "the selection"},
      {"lrcatCollections", "the Lightroom Classic collections"},
      {"lrcatCollectionItems", "the photos of the Lightroom Classic collections"},
  };
  for (const auto& [name, text] : words)
    if (name == table) return std::string(text);
  return std::nullopt;
}

}  // namespace pelora
