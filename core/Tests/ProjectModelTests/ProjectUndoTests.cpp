// The project database installed with its undo engine: every named write to
// the tracked tables undoes and redoes exactly, with the project's own
// triggers standing still while the engine replays.
#include <gtest/gtest.h>

#include <random>

#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/ProjectItem.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "SQLiteUndo/UndoStack.h"
#include "SQLiteUndo/Undoable.h"
#include "TestSupport/TestSupport.h"
#include "UndoManager/UndoManager.h"

namespace pelora {
namespace {

// Every table but the log and the sequences, rows by rowid, values quoted.
std::string dump(Connection& c) {
  // The table list is read from the schema and sorted by name, so a table added later joins the
  // comparison without a change here.
  std::string out;
  for (const auto& table : c.fetchAll<std::string>(
           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN ('undolog', 'sqlite_sequence') "
           "ORDER BY name")) {
    // The rowid leads the row, so a row that comes back under another rowid shows up as a
    // difference. quote() turns NULL into the text NULL; a bare NULL joined with || would make the
    // whole row NULL. A table with columns id and name gives lines such as 1|1|'Trip'.
    std::string select = "SELECT quote(rowid)";
    for (const auto& column : tableColumns(c, table)) select += " || '|' || quote(\"" + column + "\")";
    // The heading is written for an empty table too, so a table that lost its rows still has its
    // place in the text.
    out += table + ":\n";
    // Without the ORDER BY, SQLite may return rows in whatever order suits its plan, and two dumps
    // of equal data could differ as strings.
    for (const auto& row : c.fetchAll<std::string>(select + " FROM \"" + table + "\" ORDER BY rowid")) {
      out += "  " + row + "\n";
    }
  }
  return out;
}

// GoogleTest builds a new fixture for each TEST_F, so steps recorded by one test can't be undone
// in another. Setup goes through sql(), which names no step; the writes under test go through
// undoable().
class ProjectUndo : public ::testing::Test {
 protected:
  ProjectUndo() {
    // The bootstrap puts the database into values, and installDefaultUndoStack receives just
    // values and the manager. The database therefore has to be there before the stack is
    // installed.
    bootstrapDefaultProjectDatabase(values, database);
    installDefaultUndoStack(values, manager);
    // addPhoto writes project 1, import batch 1 and folder 1 as literals, so these rows have to
    // exist before its first call.
    sql("INSERT INTO projects (id, name) VALUES (1, 'Trip');"
        "INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}');"
        "INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/')");
  }

  void sql(const std::string& script) {
    database.write([&](Connection& c) { c.executeScript(script); });
  }
  // pelora::undoable is passed neither a database nor a manager. It works on the dependencies
  // current at the call, so the fixture's values are made current around it.
  void undoable(const std::string& name, const std::function<void(Connection&)>& body) {
    // The pelora:: prefix is needed because this member hides the namespace function of the same
    // name.
    withDependencies(values, [&] { pelora::undoable(name, [&] { database.write(body); }); });
  }
  std::string dump() {
    return database.read([](Connection& c) { return pelora::dump(c); });
  }
  // Returns the id of the project item, not of the import item or the image. The photo starts with
  // one current edit.
  std::int64_t addPhoto(Connection& c, const std::string& contentType) {
    c.execute("INSERT INTO importItems (importBatchId, importFolderId, contentType) VALUES (1, 1, ?)", contentType);
    // The id is read straight after its insert, because the next insert on the connection replaces
    // it.
    auto importItem = c.lastInsertedRowID();
    c.execute("INSERT INTO projectItems (projectId) VALUES (1)");
    auto item = c.lastInsertedRowID();
    c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", importItem, item);
    auto image = c.lastInsertedRowID();
    // Item and image point at each other, so the item is inserted without a primary image and gets
    // it once the image has an id.
    c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", image, item);
    c.execute("INSERT INTO projectEdits (dataVersion, projectImageId, status, _pipelineDescriptor) VALUES (4, ?, "
              "'current', 'legacy')",
              image);
    return item;
  }

  Database database = testing::openProjectFixtureDatabase();
  std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
  DependencyValues values = DependencyValues::current();
};

TEST_F(ProjectUndo, ElevenTablesAreTrackedInOrder) {
  // Comparing vectors checks the order of the tables as well as their names.
  EXPECT_EQ(undoTrackedProjectTables(),
            (std::vector<std::string>{"projectEdits", "importItems", "lrcatItems", "lrcatCollectionItems",
                                      "itemSelection", "projects", "projectGroups", "projectGroupsItems",
                                      "projectImages", "projectItems", "projectLooks"}));
  // The undo triggers are temporary, so they are listed in temp.sqlite_master and not in the
  // project's own schema. GLOB takes the underscores literally, where LIKE would let them match
  // any character.
  auto triggers = database.read([](Connection& c) {
    return *c.fetchOne<std::int64_t>("SELECT count(*) FROM temp.sqlite_master WHERE name GLOB '_undo_*'");
  });
  // 33 is three times the eleven tables above, so a change to the tracked list changes this number
  // too.
  EXPECT_EQ(triggers, 33);
}

TEST_F(ProjectUndo, UntrackedChangesInTheSameStepStay) {
  undoable("Rename", [](Connection& c) {
    c.execute("UPDATE projects SET name = 'Holiday'");
    // importFolders is not among the tracked tables. The undo takes back the project's name from
    // the same step and leaves this new URL in place.
    c.execute("UPDATE importFolders SET rootUrl = 'file:///media/Other/'");
  });
  manager->undo();
  database.read([](Connection& c) {
    EXPECT_EQ(c.fetchOne<std::string>("SELECT name FROM projects"), "Trip");
    EXPECT_EQ(c.fetchOne<std::string>("SELECT rootUrl FROM importFolders"), "file:///media/Other/");
  });
}

// The log already holds what the group triggers did; they stand still while
// the engine replays, so the group comes back where it was.
TEST_F(ProjectUndo, UndoingRemoveGroupRestoresThePositions) {
  // Neither position nor isTargetGroup is given here, so the values compared below are those the
  // schema itself assigns.
  sql("INSERT INTO projectGroups (projectId, name) VALUES (1, 'A'), (1, 'B'), (1, 'C')");
  auto positions = [&] {
    return database.read([](Connection& c) {
      return c.fetchAll<std::tuple<std::string, std::int64_t, std::int64_t>>(
          "SELECT name, position, isTargetGroup FROM projectGroups ORDER BY id");
    });
  };
  auto before = positions();
  // Two of three groups go in one statement, so the undo has to bring back A and B and also
  // whatever their removal did to C.
  undoable("Remove Group", [](Connection& c) { c.execute("DELETE FROM projectGroups WHERE name IN ('A', 'B')"); });
  manager->undo();
  EXPECT_EQ(positions(), before);
  // The second round catches a replay that restores the rows once but can't reach the same state
  // again after a redo.
  manager->redo();
  manager->undo();
  EXPECT_EQ(positions(), before);
}

TEST_F(ProjectUndo, AFailingInstallKeepsTheDefaultDatabaseAndTheEngine) {
  auto engineBefore = values.get<UndoEngine>().beginBarrier;
  auto other = Database::inMemory();  // no project tables
  EXPECT_THROW(bootstrapDefaultProjectDatabase(values, other), DatabaseError);
  // The bootstrap stores the new database in values before it throws, and the failure does not
  // take that back. What stays as it was is the engine, checked next.
  EXPECT_EQ(values.get<DefaultDatabaseKey>().impl(), other.impl());
  // Two std::function objects can't be compared with each other, so the comparison is between the
  // types of the callables they hold.
  EXPECT_EQ(values.get<UndoEngine>().beginBarrier.target_type(), engineBefore.target_type());
  // The helper writes to the fixture's database, not to other, so this shows the earlier engine
  // still recording there.
  undoable("Still Works", [](Connection& c) { c.execute("UPDATE projects SET name = 'X'"); });
  EXPECT_TRUE(manager->canUndo());
}

// The project here is a file attached to an in-memory database, so the test builds its own setup
// instead of using the fixture.
TEST(ProjectUndoAttached, AReattachedProjectRecordsAndUndoesAgain) {
  testing::TemporaryDirectory directory;
  auto path = (directory.path() / "Project.sqlite").string();
  {
    // The block lets this handle go before the same path is attached below.
    auto file = Connection::open(path);
    testing::prepareProjectFixtureConnection(*file);
    file->execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
  }
  auto database = Database::inMemory(projectDatabaseConfiguration());
  database.attach(path, "project");
  database.write([](Connection& c) {
    createProjectTemporaryTables(c, "project");
    createProjectTemporaryTriggers(c);
  });
  auto values = DependencyValues::current();
  auto manager = std::make_shared<UndoManager>();
  bootstrapDefaultProjectDatabase(values, database);
  installDefaultUndoStack(values, manager);

  // After the reattach the project's triggers are created again and the writer's set-ups are run
  // again. installDefaultUndoStack is not called a second time, so the stack and manager from
  // before the detach have to serve the reattached file.
  database.detach("project");
  database.attach(path, "project");
  database.write([](Connection& c) { createProjectTemporaryTriggers(c); });
  database.runWriterSetUps();

  withDependencies(values, [&] {
    undoable("Rename", [&] { database.write([](Connection& c) { c.execute("UPDATE projects SET name = 'B'"); }); });
  });
  ASSERT_TRUE(manager->canUndo());
  manager->undo();
  EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<std::string>("SELECT name FROM projects"); }), "Trip");
}

// Making an edit current demotes the image's old current edit, and making a
// photo primary clears the old primary, from BEFORE UPDATE triggers. The
// undo must restore the demoted row only after the promoted one gave its
// unique value back.
TEST_F(ProjectUndo, ChangesMadeByTriggersBeforeAnUpdateUndoAndRedo) {
  // Edits 1 and 2 belong to the same image, one current and one without a status, so promoting
  // edit 2 has to demote edit 1. Setting primaryImageId to id works because image and item ids are
  // paired 1 to 1 and 2 to 2.
  sql("INSERT INTO importItems (id, importBatchId, contentType) VALUES (1, 1, 'public.jpeg'), (2, 1, 'public.jpeg');"
      "INSERT INTO projectItems (id, projectId) VALUES (1, 1), (2, 1);"
      "INSERT INTO projectImages (id, importItemId, projectItemId) VALUES (1, 1, 1), (2, 2, 2);"
      "UPDATE projectItems SET primaryImageId = id;"
      "INSERT INTO projectEdits (id, dataVersion, projectImageId, status) VALUES (1, 4, 1, 'current'), (2, 4, 1, NULL);"
      "INSERT INTO itemSelection (projectItemId, isPrimary, position) VALUES (1, 1, 0), (2, 0, 1);");
  // coalesce keeps an edit without a status visible as a dash, since NULL would swallow the whole
  // line. ORDER BY 1 sorts the combined result by its text.
  auto state = [&] {
    return database.read([](Connection& c) {
      return c.fetchAll<std::string>(
          "SELECT 'edit ' || id || ' ' || coalesce(status, '-') FROM projectEdits "
          "UNION ALL SELECT 'selected ' || projectItemId || ' ' || isPrimary FROM itemSelection ORDER BY 1");
    });
  };
  auto before = state();
  undoable("Set Current Edit", [](Connection& c) { c.execute("UPDATE projectEdits SET status = 'current' WHERE id = 2"); });
  undoable("Select", [](Connection& c) { c.execute("UPDATE itemSelection SET isPrimary = 1 WHERE projectItemId = 2"); });
  auto after = state();
  // The literal list proves that the triggers changed rows 1 although the statements name rows 2.
  // Without it the undo could pass with no trigger having run.
  ASSERT_EQ(after, (std::vector<std::string>{"edit 1 -", "edit 2 current", "selected 1 0", "selected 2 1"}));
  manager->undo();
  manager->undo();
  EXPECT_EQ(state(), before);
  manager->redo();
  manager->redo();
  EXPECT_EQ(state(), after);
}

// The first line in which two dumps differ, or nothing.
std::string firstDifference(const std::string& a, const std::string& b) {
  // One offset serves both strings: it moves on only past lines that were equal, and so equally
  // long.
  std::size_t start = 0;
  while (start < a.size() && start < b.size()) {
    auto endA = a.find('\n', start), endB = b.find('\n', start);
    // For a last line without a newline the length computed from npos is huge, and substr cuts it
    // at the end of the string.
    auto lineA = a.substr(start, endA - start), lineB = b.substr(start, endB - start);
    if (lineA != lineB) return lineA + "  vs  " + lineB;
    // Without this break, npos + 1 would wrap to 0 and the loop would start over for ever.
    if (endA == std::string::npos) break;
    start = endA + 1;
  }
  // This catches a text that is the beginning of the other: "x\ny" against "x" agrees in its first
  // line, leaves the loop and gives "lengths 3 and 1".
  return a.size() == b.size() ? std::string() : "lengths " + std::to_string(a.size()) + " and " +
                                                    std::to_string(b.size());
}

// All 100,000 photos of a project selected and rated three stars, as the
// rating key rates them: undo gives back every table as it was, redo as the
// rating left it, and the step stays one step under its name throughout.
TEST_F(ProjectUndo, RatingAHundredThousandPhotosUndoesAndRedoesByteForByte) {
  // The ratings run through -1 to 5 in a mixed order: photo 1 gets 7919 % 7 - 1 = 1, photo 2 gets
  // 3, photo 7 gets -1. Undo therefore can't succeed by writing one value back to the whole table.
  sql("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
      "INSERT INTO projectItems (id, projectId, rating) SELECT x, 1, (x * 7919) % 7 - 1 FROM n;"
      "INSERT INTO itemSet (projectItemId, position) SELECT id, id - 1 FROM projectItems;"
      "INSERT INTO itemSelection (projectItemId, isPrimary, position) SELECT id, id = 1, id FROM projectItems");
  const auto before = dump();
  const std::string name = ratingStars(Rating::three);
  // The SET clause and the condition come from the project's own builders, so the statement logged
  // here follows them when they change.
  undoable(name, [](Connection& c) {
    execute(c, SQLFragment("UPDATE \"projectItems\" SET ") + ProjectItem::setRating(Rating::three) + " WHERE " +
                   SQLFragment(projectItemInWorkingSetScope(WorkingSetScope::selected)));
  });
  const auto rated = dump();
  auto stack = values.get<UndoStack>();
  auto count = [&](const char* condition) {
    return database.read([&](Connection& c) {
      return *c.fetchOne<std::int64_t>(std::string("SELECT count(*) FROM projectItems WHERE ") + condition);
    });
  };
  // Confirms that the selected scope reached the whole table; a smaller update would make the
  // comparisons below prove less.
  ASSERT_EQ(count("rating = 3"), 100000);

  manager->undo();
  EXPECT_EQ(firstDifference(dump(), before), "");
  // The state holds the names to undo, then the names to redo. The one name moves across; a replay
  // recorded as a step of its own would show up as an extra entry.
  EXPECT_EQ(stack.currentState(), (UndoStackState{{}, {name}}));
  // The manager is asked as well as the stack, since the two have to agree on which step comes
  // next.
  EXPECT_EQ(manager->redoActionName(), name);
  manager->redo();
  EXPECT_EQ(firstDifference(dump(), rated), "");
  EXPECT_EQ(stack.currentState(), (UndoStackState{{name}, {}}));
  EXPECT_EQ(manager->undoActionName(), name);
  EXPECT_FALSE(manager->canRedo());
  manager->undo();
  EXPECT_EQ(firstDifference(dump(), before), "");
  // Every seventh photo, from photo 2 on, was at three stars from the start, so the count after
  // the undo is not zero.
  EXPECT_NE(count("rating = 3"), 100000);
}

// Select None over all 100,000 photos, the primary among them in the
// middle and the selection's positions with gaps: the whole selection is
// deleted by a statement that logs every row at once, and undo gives the
// selection back as it was, row for row, primary and positions included;
// redo clears it again.
TEST_F(ProjectUndo, DeselectingAHundredThousandPhotosUndoesAndRedoesByteForByte) {
  // 7 and 100003 share no factor, so the positions are distinct, and the factor 3 leaves the gaps:
  // photo 1 gets 21, photo 14287 gets 100009 % 100003 * 3 = 18. The ORDER BY inserts in order of
  // position, which differs from the order of ids.
  sql("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
      "INSERT INTO projectItems (id, projectId) SELECT x, 1 FROM n;"
      "INSERT INTO itemSet (projectItemId, position) SELECT id, id - 1 FROM projectItems;"
      "INSERT INTO itemSelection (projectItemId, isPrimary, position) "
      "SELECT id, id = 54321, (id * 7) % 100003 * 3 FROM projectItems ORDER BY (id * 7) % 100003");
  const auto before = dump();
  undoable("Select None", [](Connection& c) { WorkingSetSelectedItem::clear(c); });
  const auto count = [&] {
    return database.read([](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT count(*) FROM itemSelection"); });
  };
  ASSERT_EQ(count(), 0);
  const auto cleared = dump();

  manager->undo();
  EXPECT_EQ(firstDifference(dump(), before), "");
  manager->redo();
  EXPECT_EQ(firstDifference(dump(), cleared), "");
  manager->undo();
  EXPECT_EQ(firstDifference(dump(), before), "");
  EXPECT_EQ(count(), 100000);
}

// Random named writes over the whole project: undoing all gives back the
// database as it was, redoing all the database as it became.
TEST_F(ProjectUndo, RandomStepsUndoAndRedoExactly) {
  // These are SQL expressions pasted into statements, not bound values: 'O''Brien' stores O'Brien
  // and NULL stores no value. They cover quotes, control characters and the difference between
  // empty and NULL.
  const std::vector<std::string> texts = {"NULL", "'O''Brien'", "'tab' || char(9) || 'and' || char(10) || 'feed'",
                                          "''", "'plain'"};
  // 1e999 is beyond the range of a double, so SQLite reads it as infinity. Together with 0.1 and
  // -0.0 it tests numbers that are easily altered on the way through text.
  const std::vector<std::string> reals = {"NULL", "1e999", "-1e999", "0.1", "-0.0", "2.5"};
  // X'' is an empty blob and '' an empty text; quote() writes them differently, so the dump
  // notices if one returns as the other.
  const std::vector<std::string> blobs = {"X'00FF'", "X''", "''", "NULL"};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    // Adds the seed to a failure's message, so the round that failed can be found again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The seeds share one test body, so the fixture is not rebuilt between them. Database, manager
    // and values are replaced together, in the constructor's order, to keep steps of the last
    // round out of this one.
    database = testing::openProjectFixtureDatabase();
    manager = std::make_shared<UndoManager>();
    values = DependencyValues::current();
    bootstrapDefaultProjectDatabase(values, database);
    installDefaultUndoStack(values, manager);
    // The two groups and the two looks with shortcuts give the operations on groups and looks
    // something to work on from the first step.
    sql("INSERT INTO projects (id, name) VALUES (1, 'Trip');"
        "INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}');"
        "INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/');"
        "INSERT INTO projectGroups (projectId, name) VALUES (1, 'G1'), (1, 'G2');"
        "INSERT INTO projectLooks (dataVersion, projectId, name, position, shortcut, _document) VALUES "
        "(1, 1, 'L1', 1, 1, 'doc1'), (1, 1, 'L2', 2, 2, 'doc2')");
    // 510 photos put the bulk updates of case 12 above 500 rows. They are added outside a named
    // step, so undoing everything stops short of them.
    database.write([&](Connection& c) {
      for (int i = 0; i < 510; ++i) addPhoto(c, "public.jpeg");
    });

    // The standard fixes the numbers mt19937 gives for a seed, and taking remainders avoids the
    // distribution classes, whose results may differ between libraries.
    std::mt19937 random(seed);
    auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
    // Reads the ids on the writing connection, so it sees what earlier steps left. An empty result
    // returns before the remainder, which would divide by zero.
    auto anyOf = [&](Connection& c, const std::string& select) -> std::optional<std::int64_t> {
      auto ids = c.fetchAll<std::int64_t>(select);
      if (ids.empty()) return std::nullopt;
      return ids[random() % ids.size()];
    };
    // Handles kinds 0 to 13; kind 14 is turned into a nested step in the loop below. Operations
    // that pick a row skip that write if there is none.
    std::function<void(Connection&, int)> operation = [&](Connection& c, int kind) {
      switch (kind) {
        case 0:
          addPhoto(c, "public.heic");
          // max(id) finds the import item that addPhoto has just inserted. One step thus inserts a
          // row and then changes it.
          c.execute("UPDATE importItems SET pipelineDocument = " + pick(blobs) + ", originalFileName = " +
                    pick(texts) + " WHERE id = (SELECT max(id) FROM importItems)");
          break;
        case 1:
          if (auto item = anyOf(c, "SELECT id FROM projectItems")) {
            c.execute("DELETE FROM projectImages WHERE projectItemId = ?", *item);
          }
          break;
        case 2:
          if (auto item = anyOf(c, "SELECT id FROM projectItems")) {
            // The cast comes before the subtraction because the generator's numbers are unsigned:
            // 0 - 1 would wrap to a huge value instead of giving -1.
            c.execute("UPDATE projectItems SET rating = ? WHERE id = ?", std::int64_t(random() % 7) - 1, *item);
          }
          break;
        case 3: {
          // NULL joined with 'G' would be NULL, so coalesce makes it empty first: NULL gives the
          // name G, 'plain' gives plainG.
          c.execute("INSERT INTO projectGroups (projectId, name) VALUES (1, coalesce(" + pick(texts) + ", '') || 'G')");
          auto group = c.lastInsertedRowID();
          c.execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) "
                    "SELECT ?, id FROM projectItems WHERE id % 7 = ?",
                    group, std::int64_t(random() % 7));
          break;
        }
        case 4:
          if (auto group = anyOf(c, "SELECT id FROM projectGroups")) {
            c.execute("DELETE FROM projectGroups WHERE id = ?", *group);
          }
          break;
        case 5:
          // Turns the order round: three groups at 0, 1 and 2 move to 3, 2 and 1. Rows change one
          // after another, so two can share a position halfway through.
          c.execute("UPDATE projectGroups SET position = (SELECT count(*) FROM projectGroups) - position");
          break;
        case 6:
          c.execute("INSERT INTO projectLooks (dataVersion, projectId, name, position, _document) VALUES (1, 1, " +
                    pick(texts) + ", 0, 'd')");
          break;
        case 7:
          if (auto look = anyOf(c, "SELECT id FROM projectLooks")) {
            // Half the time the look is deleted in the step that assigned it, so undo has to
            // restore both the look and what the edits held before.
            c.execute("UPDATE projectEdits SET lookId = ? WHERE id % 5 = 0", *look);
            if (random() % 2) c.execute("DELETE FROM projectLooks WHERE id = ?", *look);
          }
          break;
        case 8: {
          auto looks = c.fetchAll<std::int64_t>("SELECT id FROM projectLooks WHERE shortcut IS NOT NULL ORDER BY id");
          if (looks.size() >= 2) {  // swap two shortcuts, as the shortcut editor does
            auto a = looks[0], b = looks[1];
            auto shortcutA = *c.fetchOne<std::int64_t>("SELECT shortcut FROM projectLooks WHERE id = ?", a);
            auto shortcutB = *c.fetchOne<std::int64_t>("SELECT shortcut FROM projectLooks WHERE id = ?", b);
            // The first look gives up its shortcut before the second takes it, so the two don't
            // hold the same one in between. With 1 and 2 the steps are a empty, b 1, a 2.
            c.execute("UPDATE projectLooks SET shortcut = NULL WHERE id = ?", a);
            c.execute("UPDATE projectLooks SET shortcut = ? WHERE id = ?", shortcutA, b);
            c.execute("UPDATE projectLooks SET shortcut = ? WHERE id = ?", shortcutB, a);
          }
          break;
        }
        case 9:
          if (auto edit = anyOf(c, "SELECT id FROM projectEdits")) {
            // The version is the largest signed 64-bit integer. A double can't hold it exactly, so
            // a replay that passed it through floating point would change it.
            c.execute("UPDATE projectEdits SET balanceExposure = " + pick(reals) + ", editsGraph1 = " + pick(texts) +
                          ", editVersion = 9223372036854775807 WHERE id = ?",
                      *edit);
          }
          break;
        case 10:
          // The selection is emptied, refilled without naming a primary and then given one, which
          // makes three dependent changes for undo to take back in reverse.
          c.execute("DELETE FROM itemSelection");
          c.execute("INSERT INTO itemSelection (projectItemId, position) SELECT id, id FROM projectItems "
                    "WHERE id % 11 = ?",
                    std::int64_t(random() % 11));
          if (auto item = anyOf(c, "SELECT projectItemId FROM itemSelection")) {
            c.execute("UPDATE itemSelection SET isPrimary = 1 WHERE projectItemId = ?", *item);
          }
          break;
        case 11:
          c.execute("UPDATE projects SET sidebarItemId = " + pick(texts) + ", sortOrder = " + pick(texts) +
                    ", sortInvert = NOT sortInvert, groupFilter = " + pick(texts));
          break;
        case 12:  // bulk changes over more than 500 rows
          // Ratings -1 and 5 both become 0, so the old values can't be worked out from the new
          // ones and have to come from the log.
          c.execute("UPDATE projectItems SET rating = (rating + 1) % 6");
          c.execute("UPDATE projectEdits SET balanceExposure = " + pick(reals));
          break;
        case 13:
          // An image from addPhoto already has a current edit, so the insert meets one in the same
          // place. The second part promotes an edit without a status, if there is one.
          if (auto image = anyOf(c, "SELECT id FROM projectImages")) {
            c.execute("INSERT INTO projectEdits (dataVersion, projectImageId, status) VALUES (4, ?, 'current')",
                      *image);
          }
          if (auto edit = anyOf(c, "SELECT id FROM projectEdits WHERE status IS NULL")) {
            c.execute("UPDATE projectEdits SET status = 'current' WHERE id = ?", *edit);
          }
          break;
      }
    };

    auto before = dump();
    int steps = 0;
    for (int i = 0; i < 24; ++i) {
      int kind = static_cast<int>(random() % 15);
      std::string name = "Step " + std::to_string(i);
      // The inner step opens while the outer one is still running, after the outer one's first
      // write. The fixture's undoable can't express this, as it wraps its whole body in a single
      // database write.
      if (kind == 14) {  // nested steps
        withDependencies(values, [&] {
          pelora::undoable(name, [&] {
            database.write([&](Connection& c) { operation(c, 2); });
            pelora::undoable(name + " inner", [&] { database.write([&](Connection& c) { operation(c, 3); }); });
          });
        });
      } else {
        undoable(name, [&](Connection& c) { operation(c, kind); });
      }
      ++steps;
    }
    auto after = dump();
    // If the round had changed nothing, the comparisons after undo and redo would pass without
    // proving anything. Both loops below run until the manager has no more to offer, not for a
    // fixed count, so they don't depend on how many steps changed a row.
    ASSERT_NE(before, after);
    while (manager->canUndo()) manager->undo();
    EXPECT_EQ(dump(), before);
    while (manager->canRedo()) manager->redo();
    EXPECT_EQ(dump(), after);
    // The check returns a row for each reference without a parent. An empty result shows that
    // replaying the steps left no reference hanging.
    database.read([](Connection& c) {
      EXPECT_TRUE(c.fetchAll<std::string>("SELECT \"table\" FROM pragma_foreign_key_check").empty());
    });
    (void)steps;
  }
}

}  // namespace
}  // namespace pelora
