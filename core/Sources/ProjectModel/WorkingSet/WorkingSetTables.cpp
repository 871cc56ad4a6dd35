#include "ProjectModel/WorkingSet/WorkingSetTables.h"

#include <string>

#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "Database/TableDefinition.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/SidebarItemID.h"

namespace pelora {

namespace {

struct SelectionTrigger {
  const char* name;
  const char* definition;  // after the name
};

constexpr SelectionTrigger selectionTriggers[] = {
    // A row inserted as primary is the only primary. None of the four acts
    // while the undo engine replays: the replayed changes already hold their
    // effects, and a second election would leave two primaries.
    // The primary is looked for as `isPrimary = 1`, the condition of the
    // partial index that holds it: one look-up, where a bare `isPrimary`
    // scans the selection, once per inserted row for the claim below.
    {"itemSelectionClearPrimaryOnInsert",
     "BEFORE INSERT ON itemSelection\n"
     "FOR EACH ROW WHEN NEW.isPrimary AND NOT sqliteundo_isReplaying()\n"
     "BEGIN\n"
     "  UPDATE itemSelection SET isPrimary = 0 WHERE isPrimary = 1;\n"
     "END"},
    // Making a row primary moves the primary to it. Only a row that is not
    // primary yet fires it, so the trigger never writes the row that its own
    // UPDATE is changing.
    {"itemSelectionClearPrimaryOnUpdate",
     "BEFORE UPDATE OF isPrimary ON itemSelection\n"
     "FOR EACH ROW WHEN NEW.isPrimary AND OLD.isPrimary = 0 AND NOT sqliteundo_isReplaying()\n"
     "BEGIN\n"
     "  UPDATE itemSelection SET isPrimary = 0 WHERE isPrimary = 1;\n"
     "END"},
    // A selection without a primary takes the row inserted first.
    {"itemSelectionClaimPrimary",
     "AFTER INSERT ON itemSelection\n"
     "FOR EACH ROW WHEN NOT EXISTS (SELECT 1 FROM itemSelection WHERE isPrimary = 1) AND NOT sqliteundo_isReplaying()\n"
     "BEGIN\n"
     "  UPDATE itemSelection SET isPrimary = 1 WHERE projectItemId = NEW.projectItemId;\n"
     "END"},
    // The primary removed, the selected photo first in the working set takes
    // over; with none in the working set the selection has no primary. Each
    // election reads the working set in order up to a selected photo: writes
    // that delete many rows clear the primary first and elect once
    // (WorkingSetSelectedItem::clear and remove), instead of electing again
    // for every elected row they delete next.
    {"itemSelectionHandOffPrimary",
     "AFTER DELETE ON itemSelection\n"
     "FOR EACH ROW WHEN OLD.isPrimary AND NOT sqliteundo_isReplaying()\n"
     "BEGIN\n"
     "  UPDATE itemSelection SET isPrimary = 1 WHERE projectItemId IS (\n"
     "    SELECT itemSet.projectItemId FROM itemSet\n"
     "    WHERE itemSet.projectItemId IN (SELECT projectItemId FROM itemSelection)\n"
     "    ORDER BY itemSet.position LIMIT 1\n"
     "  );\n"
     "END"},
};

}  // namespace

void createWorkingSetTables(Connection& connection, std::string_view schema) {
  const std::string in = quoteIdentifier(schema) + ".";
  connection.execute("DROP TABLE IF EXISTS " + in + "itemSet");
  connection.execute("DROP TABLE IF EXISTS " + in + "itemSetContext");
  connection.execute("CREATE TABLE " + in +
                     "itemSet (\n"
                     "  projectItemId INTEGER NOT NULL PRIMARY KEY,\n"
                     "  position INTEGER NOT NULL UNIQUE,\n"
                     "  groupKey TEXT,\n"
                     "  FOREIGN KEY (projectItemId) REFERENCES projectItems(id) ON DELETE CASCADE\n"
                     ")");
  // Holds the group key too, so that the whole working set in order (ids
  // and keys, read after every change of it) comes from this index alone,
  // without a look-up of each row in the table.
  connection.execute("CREATE INDEX " + in + "idx_itemSet_position ON itemSet(position, groupKey)");
  connection.execute("CREATE TABLE " + in +
                     "itemSetContext (\n"
                     "  id INTEGER NOT NULL PRIMARY KEY CHECK (id = 1),\n"
                     "  sidebarItemId TEXT NOT NULL,\n"
                     "  sortOrder TEXT NOT NULL,\n"
                     "  sortInvert INTEGER NOT NULL DEFAULT 0,\n"
                     "  grouping TEXT\n"
                     ")");
  connection.execute("INSERT INTO " + in +
                         "itemSetContext (id, sidebarItemId, sortOrder, sortInvert, grouping) "
                         "VALUES (1, ?, ?, 0, NULL)",
                     encodeColumnJSON(SidebarItemID{SidebarItemID::AllPhotos{}}),
                     encodeColumnJSON(WorkingSetSort::originalDateTime));
}

void createWorkingSetTriggers(Connection& connection) {
  for (const auto& trigger : selectionTriggers) {
    connection.execute(std::string("DROP TRIGGER IF EXISTS temp.") + trigger.name);
    connection.execute(std::string("CREATE TEMPORARY TRIGGER IF NOT EXISTS ") + trigger.name + "\n" +
                       trigger.definition);
  }
}

}  // namespace pelora
