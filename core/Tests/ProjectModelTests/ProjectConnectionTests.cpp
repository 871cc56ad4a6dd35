// What a prepared project connection does by itself: the column defaults'
// functions, the temporary triggers, the per-opening tables, and the same
// set-up on a project file attached to another database.
#include <gtest/gtest.h>

#include "Coding/UUID.h"
#include "Database/ColumnEncodings.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/ImportAvailability.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Runs SQL on prepared project connections and checks the rows that come back, so defaults and
// triggers are tested through their effects. The main fixture shares one in-memory connection
// holding a project of id 1, and its helpers leave columns out so that the connection has to fill
// them. The plain TEST cases open their own connection or pool, because they look at preparation
// itself: repeated, reopened from a file, or under other dependencies. AttachedProject prepares a
// host first, attaches the file next and creates tables and triggers last.
class ProjectConnection : public ProjectDatabaseTest {
 protected:
  ProjectConnection() { insertProject(); }

  std::int64_t insertGroup(const std::string& name) {
    connection->execute("INSERT INTO projectGroups (projectId, name) VALUES (1, ?)", name);
    return connection->lastInsertedRowID();
  }
  std::int64_t insertEdit(std::int64_t image, std::optional<std::string> status) {
    connection->execute("INSERT INTO projectEdits (dataVersion, projectImageId, status) VALUES (4, ?, ?)", image,
                        status);
    return connection->lastInsertedRowID();
  }
  std::vector<std::optional<std::string>> editStatuses() {
    return connection->fetchAll<std::optional<std::string>>("SELECT status FROM projectEdits ORDER BY id");
  }
  using Group = std::tuple<std::string, std::int64_t, std::int64_t>;
  std::vector<Group> groups() {
    return connection->fetchAll<Group>("SELECT name, position, isTargetGroup FROM projectGroups ORDER BY id");
  }
  // Replaces the stand-in as the undo engine does while it replays.
  void replaying(bool isReplaying) {
    // SQLite replaces a function that is registered again under the same name and argument count.
    // The flag is captured by value because the function outlives this call.
    connection->createFunction("sqliteundo_isReplaying", 0, {}, [isReplaying](const FunctionArguments&) {
      return DatabaseValue(isReplaying);
    });
  }
};

// The first edit becomes current because the image has none, and the second keeps its NULL because
// one exists. An insert or update that says current wins over the earlier holder, whose status
// goes back to NULL.
TEST_F(ProjectConnection, AnImageHasOneCurrentEditAtMost) {
  auto photo = insertPhoto();
  auto first = insertEdit(photo.image, std::nullopt);
  insertEdit(photo.image, std::nullopt);
  using Statuses = std::vector<std::optional<std::string>>;
  EXPECT_EQ(editStatuses(), (Statuses{"current", std::nullopt}));
  insertEdit(photo.image, "current");
  EXPECT_EQ(editStatuses(), (Statuses{std::nullopt, std::nullopt, "current"}));
  connection->execute("UPDATE projectEdits SET status = 'current' WHERE id = ?", first);
  EXPECT_EQ(editStatuses(), (Statuses{"current", std::nullopt, std::nullopt}));
}

// The first image has a generated id below 101. Deleting it, the primary, hands the role to 101,
// the lower of the two left; deleting 102 changes nothing, since it was not primary; deleting 101
// leaves no image, and the photo's row goes too.
TEST_F(ProjectConnection, APhotoKeepsItsLowestRemainingImageAsPrimaryAndGoesWithItsLastOne) {
  auto photo = insertPhoto();
  for (std::int64_t image : {101, 102}) {
    connection->execute("INSERT INTO importItems (importBatchId) VALUES (?)", photo.batch);
    connection->execute("INSERT INTO projectImages (id, importItemId, projectItemId) VALUES (?, ?, ?)", image,
                        connection->lastInsertedRowID(), photo.projectItem);
  }
  auto primary = [&] {
    return connection->fetchOne<std::optional<std::int64_t>>("SELECT primaryImageId FROM projectItems WHERE id = ?",
                                                             photo.projectItem);
  };
  connection->execute("DELETE FROM projectImages WHERE id = ?", photo.image);
  EXPECT_EQ(primary(), std::optional<std::int64_t>(101));
  connection->execute("DELETE FROM projectImages WHERE id = 102");
  EXPECT_EQ(primary(), std::optional<std::int64_t>(101));
  connection->execute("DELETE FROM projectImages WHERE id = 101");
  // fetchOne wraps the nullable column in a second optional, and only the outer one is empty when
  // there is no row. A photo left behind with a NULL primary would therefore fail here.
  EXPECT_EQ(primary(), std::nullopt);
  EXPECT_EQ(*connection->fetchOne<std::int64_t>("SELECT count(*) FROM importItems"), 0);
}

// A new group takes the highest position plus one, and the first becomes the target. Deleting the
// target moves only the flag: the remaining positions keep their gaps.
TEST_F(ProjectConnection, GroupsAreAppendedAndTheTargetPassesToTheNearestGroup) {
  auto a = insertGroup("A");
  auto b = insertGroup("B");
  auto c = insertGroup("C");
  EXPECT_EQ(groups(), (std::vector<Group>{{"A", 1, 1}, {"B", 2, 0}, {"C", 3, 0}}));
  connection->execute("UPDATE projectGroups SET isTargetGroup = (id = ?)", b);
  // A at 1 and C at 3 both lie one place from B at 2, and the expected winner is C, the one after
  // it. When C goes in turn, nothing follows it and the flag falls back to A.
  connection->execute("DELETE FROM projectGroups WHERE id = ?", b);
  EXPECT_EQ(groups(), (std::vector<Group>{{"A", 1, 0}, {"C", 3, 1}}));
  connection->execute("DELETE FROM projectGroups WHERE id = ?", c);
  EXPECT_EQ(groups(), (std::vector<Group>{{"A", 1, 1}}));

  // Of two groups as near, the older one takes the target.
  auto d = insertGroup("D");
  auto e = insertGroup("E");
  // Appending had put D at 2 and E at 3. Giving both position 5 makes them equally far from A at
  // 1, so the position alone cannot decide.
  connection->execute("UPDATE projectGroups SET position = 5 WHERE id IN (?, ?)", d, e);
  connection->execute("DELETE FROM projectGroups WHERE id = ?", a);
  EXPECT_EQ(groups(), (std::vector<Group>{{"D", 5, 1}, {"E", 5, 0}}));
}

// Of these inserts only the one at 0 pushes the others, turning 3 and 5 into 4 and 6, while the
// new look keeps its 0. A NULL position moves nothing and stays NULL.
TEST_F(ProjectConnection, ALookInsertedAtTheTopMovesTheOthersDown) {
  for (double position : {3.0, 5.0, 0.0}) {
    connection->execute("INSERT INTO projectLooks (dataVersion, projectId, position) VALUES (1, 1, ?)", position);
  }
  connection->execute("INSERT INTO projectLooks (dataVersion, projectId, position) VALUES (1, 1, NULL)");
  EXPECT_EQ(connection->fetchAll<std::optional<double>>("SELECT position FROM projectLooks ORDER BY id"),
            (std::vector<std::optional<double>>{4.0, 6.0, 0.0, std::nullopt}));
}

TEST_F(ProjectConnection, EveryImportItemHasItsFactsRow) {
  connection->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  struct Case {
    std::optional<std::string> metadata, dateTime;
    std::string facts;
  };
  // The cases cover white space trimmed from the ends, an empty text stored as NULL, metadata that
  // does not parse, and a missing date. Bad JSON costs only the values taken from it: the insert
  // succeeds, and the day and content type are still filled.
  const std::vector<Case> cases{
      {R"({"imageMetadata":{"cameraMake":"  Maker\n","cameraModel":"","lensModel":"Lens 50"}})",
       "2024-03-09 07:05:03.000", "'2024-03-09','public.jpeg','Maker',NULL,'Lens 50'"},
      {"not JSON", "2024-03-09 07:05:03.000", "'2024-03-09','public.jpeg',NULL,NULL,NULL"},
      {R"({"imageMetadata":{"cameraModel":"\tModel X\r"}})", std::nullopt, "NULL,'public.jpeg',NULL,'Model X',NULL"},
  };
  for (const auto& row : cases) {
    connection->execute(
        "INSERT INTO importItems (importBatchId, contentType, extractedMetadata, originalDateTime) "
        "VALUES (1, 'public.jpeg', ?, ?)",
        row.metadata, row.dateTime);
    // quote() turns NULL into the word NULL. Joining the bare columns would not do, since || with
    // one NULL operand makes the whole result NULL.
    EXPECT_EQ(*connection->fetchOne<std::string>(
                  "SELECT quote(captureDay) || ',' || quote(contentType) || ',' || quote(cameraMake) || ',' || "
                  "quote(cameraModel) || ',' || quote(lensModel) FROM importItemFacts WHERE importItemId = ?",
                  connection->lastInsertedRowID()),
              row.facts);
  }
  // Only writes of the three source columns rewrite the row.
  connection->execute("UPDATE importItemFacts SET lensModel = 'kept' WHERE importItemId = 1");
  // The hand-written 'kept' is a marker that the metadata could not yield. It survives a change of
  // status and disappears once contentType changes, which derives the row again and brings Lens 50
  // back.
  connection->execute("UPDATE importItems SET status = 'failed' WHERE id = 1");
  EXPECT_EQ(connection->fetchOne<std::string>("SELECT lensModel FROM importItemFacts WHERE importItemId = 1"), "kept");
  connection->execute("UPDATE importItems SET contentType = 'public.tiff' WHERE id = 1");
  EXPECT_EQ(connection->fetchOne<std::string>("SELECT lensModel || contentType FROM importItemFacts WHERE importItemId = 1"),
            "Lens 50public.tiff");
}

// Rows an undo replay restores are consistent already: the triggers that
// would move or rewrite them stand still.
TEST_F(ProjectConnection, TheTriggersStandStillWhileTheUndoEngineReplays) {
  auto photo = insertPhoto();
  insertGroup("A");
  replaying(true);
  connection->execute("INSERT INTO projectGroups (projectId, name, position) VALUES (1, 'Restored', 5)");
  // Outside a replay this edit would become current, and the second of the two looks below would
  // push the first from 0 to 1.
  insertEdit(photo.image, std::nullopt);
  connection->execute("INSERT INTO projectLooks (dataVersion, projectId, position) VALUES (1, 1, 0)");
  connection->execute("INSERT INTO projectLooks (dataVersion, projectId, position) VALUES (1, 1, 0)");
  EXPECT_EQ(groups(), (std::vector<Group>{{"A", 1, 1}, {"Restored", 5, 0}}));
  EXPECT_EQ(editStatuses(), (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(connection->fetchAll<double>("SELECT position FROM projectLooks"), (std::vector<double>{0, 0}));
  // The facts are derived, not restored: they follow.
  EXPECT_EQ(*connection->fetchOne<std::int64_t>("SELECT count(*) FROM importItemFacts"), 1);

  replaying(false);
  // Appending counts from the highest position present, including the one written during the
  // replay: 5 plus 1 gives 6.
  insertGroup("B");
  EXPECT_EQ(std::get<1>(groups().back()), 6);
}

TEST(ProjectConnectionSetUp, AReplayFunctionAlreadyRegisteredIsKept) {
  auto connection = Connection::open(":memory:");
  connection->createFunction("SQLiteUndo_isReplaying", 0, {},
                             [](const FunctionArguments&) { return DatabaseValue(std::int64_t{1}); });
  prepareProjectConnection(*connection);
  prepareProjectConnection(*connection);
  EXPECT_EQ(connection->fetchOne<std::int64_t>("SELECT sqliteundo_isReplaying()"), 1);

  auto fresh = Connection::open(":memory:");
  prepareProjectConnection(*fresh);
  EXPECT_EQ(fresh->fetchOne<std::int64_t>("SELECT sqliteundo_isReplaying()"), 0);
  EXPECT_EQ(fresh->fetchOne<std::int64_t>("PRAGMA legacy_alter_table"), 1);
}

TEST(ProjectConnectionSetUp, TheProjectRowTakesItsIdentityFromTheRunningApplicationsClients) {
  auto uuid = *UUID::fromString("0E6F1F3C-39A1-4B0E-9D43-4C1C4B8A2F10");
  auto date = Date::fromSecondsSince1970(1710000000.25);
  // The connection is opened, prepared and used inside the lambda, so its whole life falls under
  // the dependencies in force at the call. uuid and createdAt are left to the column defaults.
  auto insertProject = [] {
    auto c = Connection::open(":memory:");
    testing::prepareProjectFixtureConnection(*c);
    c->execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
    return *c->fetchOne<std::tuple<std::string, std::string>>("SELECT uuid, createdAt FROM projects");
  };
  auto live = withDependencies(
      [&](DependencyValues& values) {
        // Under the live context the row carries the constants exactly: the UUID in lower case
        // though it was parsed from capitals, and 1710000000.25 seconds as 16:00:00.250 on 9 March
        // 2024, in UTC.
        values.setContext(DependencyContext::live);
        values.set<UUIDGenerator>(UUIDGenerator::constant(uuid));
        values.set<DateGenerator>(DateGenerator::constant(date));
      },
      insertProject);
  EXPECT_EQ(live, std::make_tuple(std::string("0e6f1f3c-39a1-4b0e-9d43-4c1c4b8a2f10"),
                                  std::string("2024-03-09 16:00:00.250")));
  // Tests and previews take fresh random values.
  auto [first, firstDate] = insertProject();
  auto [second, secondDate] = insertProject();
  EXPECT_NE(first, second);
  EXPECT_TRUE(UUID::fromString(first).has_value());
  EXPECT_NO_THROW(parseDatabaseDate(firstDate));
}

TEST(ProjectConnectionSetUp, AProjectFileKeepsItsRowsAcrossOpenings) {
  testing::TemporaryDirectory directory;
  const std::string path = (directory.path() / "Project.sqlite").string();
  {
    // The inner scope ends the first opening before the path is opened again. The directory,
    // declared first, is removed last.
    auto database = Database::openPool(path, projectDatabaseConfiguration());
    prepareProjectDatabase(database);
    database.write([](Connection& c) {
      c.execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
      c.execute("INSERT INTO projectGroups (projectId, name) VALUES (1, 'Picks')");
      c.execute("UPDATE itemSetContext SET sortInvert = 1");
    });
  }
  auto database = Database::openPool(path, projectDatabaseConfiguration());
  prepareProjectDatabase(database);
  EXPECT_TRUE(projectDatabaseMigrator().hasCompletedMigrations(database));
  // The result reads as Trip, position 1 and sortInvert 0. The 1 written to sortInvert did not
  // last, because preparation sets itemSetContext up anew.
  EXPECT_EQ(database.read([](Connection& c) {
    return *c.fetchOne<std::string>(
        "SELECT (SELECT name FROM projects) || (SELECT position FROM projectGroups) || "
        "(SELECT sortInvert FROM itemSetContext)");
  }),
            "Trip10");
  // The writer has its triggers again; readers run the same configuration.
  database.write([](Connection& c) { c.execute("INSERT INTO projectGroups (projectId, name) VALUES (1, 'More')"); });
  EXPECT_EQ(database.read([](Connection& c) {
    return *c.fetchOne<std::int64_t>("SELECT position FROM projectGroups WHERE name = 'More'");
  }),
            2);
  EXPECT_EQ(database.read([](Connection& c) { return *c.fetchOne<std::int64_t>("PRAGMA legacy_alter_table"); }), 1);
}

// ---------------------------------------------------------------------------
// Import availability

TEST(ImportAvailability, OfflineFoldersOutrankMissingFilesAndEveryPreparationStartsEmpty) {
  Database database = testing::openProjectFixtureDatabase();
  database.write([](Connection& c) {
    c.execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
    c.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
    c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/A/')");
    c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///home/B/')");
    for (int folder : {1, 1, 1, 2}) c.execute("INSERT INTO importItems (importBatchId, importFolderId) VALUES (1, ?)", folder);
    c.execute("INSERT INTO importItems (importBatchId) VALUES (1)");  // a Photos asset
    insert(c, OfflineImportFolder{1, "Disk"});
    // Item 2 is missing and also lies in the offline folder, with items 1 and 3. It must appear
    // once, as offline, so the counts come to 3 and 2 rather than 3 and 3.
    for (std::int64_t item : {2, 4, 5}) insert(c, MissingImportItem{item});
    // There is no folder 9, so the insert is refused. The exception is caught inside the closure,
    // which lets the write finish and keep the rows before it.
    EXPECT_THROW(insert(c, OfflineImportFolder{9, "Gone"}), DatabaseError);
  });
  auto rows = database.read([](Connection& c) {
    return Select<UnavailableImportItem>::all().orderBy("\"importItemId\"").fetchAll(c);
  });
  EXPECT_EQ(rows, (std::vector<UnavailableImportItem>{{1, true, "Disk"},
                                                      {2, true, "Disk"},
                                                      {3, true, "Disk"},
                                                      {4, false, std::nullopt},
                                                      {5, false, std::nullopt}}));
  auto counts = [&] { return database.read([](Connection& c) { return UnavailableImportItemCounts{}.fetch(c); }); };
  EXPECT_EQ(counts(), (UnavailableImportItemCounts::Value{3, 2}));

  database.write([](Connection& c) { c.execute("DELETE FROM importItems WHERE id = 4"); });
  EXPECT_EQ(counts(), (UnavailableImportItemCounts::Value{3, 1}));

  // Preparing again empties both lists even without a reopening, so offline folders and missing
  // files have to be entered afresh afterwards.
  prepareProjectDatabase(database);
  EXPECT_EQ(counts(), (UnavailableImportItemCounts::Value{0, 0}));
}

// ---------------------------------------------------------------------------
// The working set

TEST_F(ProjectConnection, TheWorkingSetStartsEmptyAndTheSelectionKeepsOnePrimary) {
  EXPECT_EQ(*connection->fetchOne<std::int64_t>("SELECT count(*) FROM itemSet"), 0);
  EXPECT_EQ((*connection->fetchOne<std::tuple<std::int64_t, std::string, std::string, std::int64_t>>(
                "SELECT id, sidebarItemId, sortOrder, sortInvert FROM itemSetContext")),
            std::make_tuple(std::int64_t{1}, std::string(R"({"allPhotos":{}})"), std::string(R"("originalDateTime")"),
                            std::int64_t{0}));

  std::vector<std::int64_t> photos;
  for (int i = 0; i < 3; ++i) photos.push_back(insertPhoto().projectItem);
  auto primaries = [&] {
    return connection->fetchAll<std::int64_t>("SELECT projectItemId FROM itemSelection WHERE isPrimary ORDER BY 1");
  };
  connection->execute("INSERT INTO itemSelection (projectItemId, position) VALUES (?, 0), (?, 1), (?, 2)", photos[0],
                      photos[1], photos[2]);
  EXPECT_EQ(primaries(), std::vector<std::int64_t>{photos[0]});
  connection->execute("UPDATE itemSelection SET isPrimary = 1 WHERE projectItemId = ?", photos[2]);
  EXPECT_EQ(primaries(), std::vector<std::int64_t>{photos[2]});

  // The working set puts photos[1] at 3 before photos[0] at 7, the reverse of their order in the
  // selection. photos[1] takes over as primary, so it is the working set's order that counts.
  connection->execute("INSERT INTO itemSet (projectItemId, position) VALUES (?, 7), (?, 3)", photos[0], photos[1]);
  connection->execute("DELETE FROM itemSelection WHERE projectItemId = ?", photos[2]);
  EXPECT_EQ(primaries(), std::vector<std::int64_t>{photos[1]});
  // With the working set emptied there is no order to find a successor by, so losing the primary
  // leaves none, although the test never deselects photos[0] itself.
  connection->execute("DELETE FROM itemSet");
  connection->execute("DELETE FROM itemSelection WHERE projectItemId = ?", photos[1]);
  EXPECT_TRUE(primaries().empty());
}

// ---------------------------------------------------------------------------
// A project file attached to another database

class AttachedProject : public ::testing::Test {
 protected:
  // The file is built through its own connection, whose temporary triggers the host cannot see.
  // Members are destroyed in reverse order, so the host closes before the directory is removed.
  AttachedProject() : path((directory.path() / "Project.sqlite").string()) {
    auto file = Connection::open(path);
    testing::prepareProjectFixtureConnection(*file);
    file->execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
    file->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
    file->execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/')");
    file->execute("INSERT INTO importItems (importBatchId, importFolderId) VALUES (1, 1)");

    host = Connection::open(":memory:");
    // Functions belong to a connection, so the host needs this although its main database has no
    // project tables. foreign_keys is per connection too, and is set outside a transaction because
    // SQLite ignores it inside one.
    prepareProjectConnection(*host);
    host->execute("PRAGMA foreign_keys = ON");
    host->attach(path, "project");
  }

  void prepareAttached() {
    // An immediate transaction takes the write lock at the start rather than at the first write.
    // Tables come before triggers, since SQLite refuses a trigger on a table that does not exist.
    host->inTransaction(TransactionKind::immediate, [](Connection& c) {
      createProjectTemporaryTables(c, "project");
      createProjectTemporaryTriggers(c);
    });
  }

  testing::TemporaryDirectory directory;
  std::string path;
  std::unique_ptr<Connection> host;
};

TEST_F(AttachedProject, ThePerOpeningTablesLandBesideTheProjectTables) {
  prepareAttached();
  auto names = [&](const std::string& schema) {
    return host->fetchAll<std::string>("SELECT name FROM " + schema +
                                       ".sqlite_master WHERE name IN ('offlineImportFolders', "
                                       "'unavailableImportItems', 'photosCollections', 'itemSet') ORDER BY name");
  };
  EXPECT_TRUE(names("main").empty());
  EXPECT_EQ(names("project"),
            (std::vector<std::string>{"itemSet", "offlineImportFolders", "photosCollections", "unavailableImportItems"}));
  // The unqualified names resolve to the attached file because main has no such tables. The file's
  // one import item lies in folder 1, so marking that folder offline makes one item unavailable.
  host->execute("INSERT INTO offlineImportFolders (importFolderId, volumeName) VALUES (1, 'Disk')");
  EXPECT_EQ(host->fetchOne<std::int64_t>("SELECT count(*) FROM unavailableImportItems"), 1);

  try {
    host->inTransaction(TransactionKind::immediate, [](Connection& c) { createProjectTemporaryTables(c, "main"); });
    // FAIL records the failure and returns from the test, so the handler below does not mistake it
    // for the expected error.
    FAIL() << "prepared a schema without project";
  } catch (const DatabaseError& error) {
    EXPECT_NE(error.message().find("no table projects"), std::string::npos);
  }
}

TEST_F(AttachedProject, TriggersAreBoundAgainAfterAReattachment) {
  prepareAttached();
  host->detach("project");
  host->attach(path, "project");
  // Only the triggers are created again: the per-opening tables are stored in the project schema
  // and come back with the file.
  host->inTransaction(TransactionKind::immediate, [](Connection& c) { createProjectTemporaryTriggers(c); });
  host->execute("INSERT INTO projectLooks (dataVersion, projectId, position) VALUES (1, 1, 3)");
  host->execute("INSERT INTO projectLooks (dataVersion, projectId, position) VALUES (1, 1, 0)");
  EXPECT_EQ(host->fetchAll<double>("SELECT position FROM projectLooks ORDER BY id"), (std::vector<double>{4, 0}));
  host->execute("INSERT INTO importItems (importBatchId, contentType) VALUES (1, 'public.heic')");
  EXPECT_EQ(host->fetchOne<std::string>("SELECT contentType FROM importItemFacts WHERE importItemId = 2"),
            "public.heic");
}

}  // namespace
}  // namespace pelora
