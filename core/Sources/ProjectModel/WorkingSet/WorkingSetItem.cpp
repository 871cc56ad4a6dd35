#include "ProjectModel/WorkingSet/WorkingSetItem.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/WorkingSet/JSONIdArray.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "SQLiteUndo/UndoLog.h"

namespace pelora {

std::string jsonIdArray(const WorkingSetIds& ids) {
  std::string text = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(ids[i]);
  }
  return text + "]";
}

namespace {

// Inserts one unselected row per id, at positions first, first + 1 ...
void insertSelectedRows(Connection& connection, const WorkingSetIds& ids, std::int64_t first) {
  connection.execute(
      "INSERT INTO \"itemSelection\" (projectItemId, isPrimary, position)\n"
      "SELECT value, 0, ? + key FROM json_each(?) ORDER BY key",
      first, jsonIdArray(ids));
}

std::optional<std::int64_t> fetchId(Connection& connection, std::string_view sql, std::int64_t argument) {
  return connection.fetchOne<std::int64_t>(sql, argument);
}

}  // namespace

// -- Working set --------------------------------------------------------------

SQLFragment WorkingSetItem::inScope(WorkingSetScope scope) {
  const SQLFragment item = SQLFragment::column("itemSet", "projectItemId");
  switch (scope) {
    case WorkingSetScope::all:
      return sqlTrue();
    case WorkingSetScope::selected:
      return item + " IN (SELECT " + SQLFragment::column("itemSelection", "projectItemId") + " FROM " +
             SQLFragment::table("itemSelection") + ")";
    case WorkingSetScope::primary:
      return item + " IN (SELECT " + SQLFragment::column("itemSelection", "projectItemId") + " FROM " +
             SQLFragment::table("itemSelection") + " WHERE " + SQLFragment::column("itemSelection", "isPrimary") +
             ")";
  }
  return sqlFalse();
}

namespace {

struct Population {
  WorkingSetContext context;
  bool isSameSidebarItem = true;
};

// The context `query` builds, and whether its sidebar item is the last
// population's: a changed one forgets the displaced selections first.
Population prepare(const ProjectFilterQuery& query) {
  const auto client = dependency<WorkingSetClient::Key>();
  const bool sidebarChanged = client->lastPopulatedSidebarItemId.withValue([&](auto& last) {
    const bool changed = last.has_value() && *last != query.sidebarItemId;
    last = query.sidebarItemId;
    return changed;
  });
  if (sidebarChanged) client->forgetDisplacedSelections();
  return Population{.context = WorkingSetContext{.id = 1,
                                                 .sidebarItemId = query.sidebarItemId,
                                                 .sortOrder = query.sortOrder,
                                                 .sortInvert = query.sortInvert,
                                                 .grouping = query.grouping},
                    .isSameSidebarItem = !sidebarChanged};
}

}  // namespace

void WorkingSetItem::populate(Connection& connection, const ProjectFilterQuery& query) {
  const Population population = prepare(query);
  const SQLFragment statement = query.sortedIdsQuery();
  populateFromStatement(connection, statement.text, statement.arguments, population.context,
                        population.isSameSidebarItem);
}

void WorkingSetItem::populate(Connection& connection, const ProjectFilterQuery& query, const WorkingSetIds& ids) {
  const Population population = prepare(query);
  populateFromStatement(connection,
                        "SELECT value AS id FROM json_each(?)\n"
                        "WHERE EXISTS (SELECT 1 FROM \"projectItems\" WHERE \"projectItems\".id = value)\n"
                        "ORDER BY key",
                        StatementArguments{DatabaseValue(jsonIdArray(ids))}, population.context,
                        population.isSameSidebarItem);
}

namespace {
void writeContext(Connection& connection, const WorkingSetContext& context) {
  auto statement = connection.prepare(
      "INSERT INTO \"itemSetContext\" (id, sidebarItemId, sortOrder, sortInvert, grouping)\n"
      "VALUES (?, ?, ?, ?, ?)\n"
      "ON CONFLICT (id) DO UPDATE SET sidebarItemId = excluded.sidebarItemId, sortOrder = excluded.sortOrder,\n"
      "  sortInvert = excluded.sortInvert, grouping = excluded.grouping");
  bindColumns(statement, 1, context);
  statement.execute();
}
}  // namespace

void WorkingSetItem::populateFromStatement(Connection& connection, std::string_view statement,
                                           const StatementArguments& arguments, const WorkingSetContext& context,
                                           bool isSameSidebarItem) {
  const auto oldPrimary = WorkingSetSelectedItemSnapshot::take(connection);
  connection.execute(
      "INSERT INTO \"itemSet\" (\n"
      "  projectItemId,\n"
      "  position\n"
      ")\n"
      "SELECT\n"
      "  id,\n"
      "  ROW_NUMBER() OVER () - 1 as position\n"
      "FROM (\n" +
          std::string(statement) + "\n) AS subquery",
      arguments);
  assignGroupKeys(connection, context.grouping);
  writeContext(connection, context);
  WorkingSetSelectedItemSnapshot::restore(connection, oldPrimary, isSameSidebarItem);
}

void WorkingSetItem::populateFromIds(Connection& connection, const WorkingSetIds& ids,
                                     const WorkingSetContext& context) {
  const auto oldPrimary = WorkingSetSelectedItemSnapshot::take(connection);
  if (!ids.empty()) {
    connection.execute(
        "INSERT INTO \"itemSet\" (projectItemId, position, groupKey)\n"
        "SELECT value, key, NULL FROM json_each(?) ORDER BY key",
        jsonIdArray(ids));
  }
  assignGroupKeys(connection, context.grouping);
  writeContext(connection, context);
  WorkingSetSelectedItemSnapshot::restore(connection, oldPrimary, true);
}

void WorkingSetItem::assignGroupKeys(Connection& connection, std::optional<WorkingSetGrouping> grouping) {
  if (!grouping) return;
  connection.execute(
      "UPDATE \"itemSet\"\n"
      "SET\n"
      "  groupKey = (\n"
      "    SELECT CAST(rating AS TEXT)\n"
      "    FROM \"projectItems\"\n"
      "    WHERE id = \"itemSet\".\"projectItemId\"\n"
      "  )");
}

std::vector<WorkingSetItem> WorkingSetItem::inOrder(Connection& connection) {
  return Select<WorkingSetItem>::all().orderBy("\"position\" ASC").fetchAll(connection);
}

// -- Context ------------------------------------------------------------------

const WorkingSetContext WorkingSetContext::defaultValue{};

std::optional<WorkingSetContext> WorkingSetContext::fetch(Connection& connection) {
  return Select<WorkingSetContext>::all().where("\"id\" = 1").fetchOne(connection);
}

std::optional<WorkingSetContext::GroupKey> WorkingSetContext::GroupKey::parse(
    const std::optional<std::string>& text, std::optional<WorkingSetGrouping> grouping) {
  if (!grouping || !text) return std::nullopt;
  std::string_view digits = *text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  // from_chars takes no sign of its own, so "+-1" and "--1" fail here.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (magnitude > (negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1)) return std::nullopt;
  const std::int64_t number = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  if (number < -1 || number > 5) return std::nullopt;
  return GroupKey{static_cast<XMPRating>(number + 1)};
}

// -- Selection writes -----------------------------------------------------------

void WorkingSetSelectedItem::replaceAll(Connection& connection, const WorkingSetIds& ids,
                                        std::optional<std::int64_t> primary) {
  clear(connection);
  if (ids.empty()) return;
  insertSelectedRows(connection, ids, 0);
  if (primary) connection.execute("UPDATE \"itemSelection\" SET isPrimary = 1 WHERE projectItemId = ?", *primary);
}

void WorkingSetSelectedItem::selectFirstItem(Connection& connection) {
  clear(connection);
  connection.execute(
      "INSERT INTO \"itemSelection\" (projectItemId, position)\n"
      "SELECT projectItemId, 0 FROM \"itemSet\" ORDER BY position LIMIT 1");
}

bool WorkingSetSelectedItem::contains(Connection& connection, std::int64_t id) {
  return fetchId(connection, "SELECT 1 FROM \"itemSelection\" WHERE projectItemId = ?", id).has_value();
}

std::int64_t WorkingSetSelectedItem::lastPosition(Connection& connection) {
  // The position index answers it without a pass over the selection.
  return connection.fetchOne<std::int64_t>("SELECT COALESCE(MAX(position), -1) FROM \"itemSelection\"").value_or(-1);
}

void WorkingSetSelectedItem::append(Connection& connection, const WorkingSetIds& ids) {
  if (ids.empty()) return;
  const std::int64_t last = lastPosition(connection);
  // Each given id looked up by key in both tables: the work follows the ids
  // given, not the size of the selection or of the working set.
  const auto addable = connection.fetchAll<std::int64_t>(
      "SELECT projectItemId FROM \"itemSet\"\n"
      "WHERE projectItemId IN (SELECT value FROM json_each(?))\n"
      "  AND NOT EXISTS (SELECT 1 FROM \"itemSelection\" WHERE \"itemSelection\".projectItemId = \"itemSet\".projectItemId)",
      jsonIdArray(ids));
  const std::unordered_set<std::int64_t> addableSet(addable.begin(), addable.end());
  WorkingSetIds kept;
  std::unordered_set<std::int64_t> seen;
  for (auto id : ids) {
    if (addableSet.contains(id) && seen.insert(id).second) kept.push_back(id);
  }
  if (kept.empty()) return;
  insertSelectedRows(connection, kept, last + 1);
}

void WorkingSetSelectedItem::appendRange(Connection& connection, std::int64_t from, std::int64_t through) {
  if (through < from) return;
  connection.execute(
      "INSERT INTO \"itemSelection\" (projectItemId, isPrimary, position)\n"
      "SELECT projectItemId, 0, ? + ROW_NUMBER() OVER (ORDER BY position) FROM \"itemSet\"\n"
      "WHERE position BETWEEN ? AND ?\n"
      "  AND NOT EXISTS (SELECT 1 FROM \"itemSelection\" WHERE \"itemSelection\".projectItemId = \"itemSet\".projectItemId)\n"
      "ORDER BY position",
      lastPosition(connection), from, through);
}

void WorkingSetSelectedItem::makePrimary(Connection& connection, std::optional<std::int64_t> id) {
  if (!id) return;
  append(connection, {*id});
  connection.execute("UPDATE \"itemSelection\" SET isPrimary = 1 WHERE projectItemId = ?", *id);
}

void WorkingSetSelectedItem::selectAllItems(Connection& connection) {
  // Selected photos outside the working set have no working-set position:
  // they keep their order after the last one (positions need not be
  // contiguous). Both bounds are read before the update changes positions.
  // Only rows whose position changes are written, so selecting all again
  // writes nothing (and leaves no undo step).
  const std::int64_t lastInSet =
      connection.fetchOne<std::int64_t>("SELECT COALESCE(MAX(position), -1) FROM \"itemSet\"").value_or(-1);
  const std::int64_t firstOutside =
      connection
          .fetchOne<std::int64_t>(
              "SELECT COALESCE(MIN(position), 0) FROM \"itemSelection\"\n"
              "WHERE NOT EXISTS (SELECT 1 FROM \"itemSet\" WHERE \"itemSet\".projectItemId = \"itemSelection\".projectItemId)")
          .value_or(0);
  connection.execute(
      "UPDATE \"itemSelection\" SET position = \"moved\".position\n"
      "FROM (\n"
      "  SELECT \"itemSelection\".projectItemId AS id,\n"
      "    COALESCE(\"itemSet\".position, ? + 1 + \"itemSelection\".position - ?) AS position\n"
      "  FROM \"itemSelection\" LEFT JOIN \"itemSet\" ON \"itemSet\".projectItemId = \"itemSelection\".projectItemId\n"
      ") AS \"moved\"\n"
      "WHERE \"moved\".id = \"itemSelection\".projectItemId AND \"moved\".position IS NOT \"itemSelection\".position",
      lastInSet, firstOutside);
  connection.execute(
      "INSERT INTO \"itemSelection\" (projectItemId, isPrimary, position)\n"
      "SELECT projectItemId, 0, position\n"
      "FROM \"itemSet\"\n"
      "WHERE NOT EXISTS (\n"
      "  SELECT 1 FROM \"itemSelection\" WHERE \"itemSelection\".projectItemId = \"itemSet\".projectItemId\n"
      ")\n"
      "ORDER BY position");
}

namespace {
// The selected photo first in the working set becomes primary, as the
// trigger elects after the primary's row is deleted; none when no selected
// photo is in the working set.
void electPrimary(Connection& connection) {
  connection.execute(
      "UPDATE \"itemSelection\" SET isPrimary = 1 WHERE projectItemId IS (\n"
      "  SELECT \"itemSet\".projectItemId FROM \"itemSet\"\n"
      "  WHERE EXISTS (SELECT 1 FROM \"itemSelection\" WHERE \"itemSelection\".projectItemId = \"itemSet\".projectItemId)\n"
      "  ORDER BY \"itemSet\".position LIMIT 1\n"
      ")");
}
}  // namespace

void WorkingSetSelectedItem::remove(Connection& connection, const WorkingSetIds& ids) {
  if (ids.empty()) return;
  const std::string list = jsonIdArray(ids);
  // Deleting the primary with others would elect a primary for each elected
  // row deleted after it: the primary is cleared first and elected once,
  // among the rows that stay.
  const bool removesPrimary =
      connection
          .fetchOne<std::int64_t>(
              "SELECT 1 FROM \"itemSelection\" WHERE isPrimary = 1 AND projectItemId IN (SELECT value FROM json_each(?))",
              list)
          .has_value();
  if (removesPrimary) connection.execute("UPDATE \"itemSelection\" SET isPrimary = 0 WHERE isPrimary = 1");
  connection.execute("DELETE FROM \"itemSelection\" WHERE projectItemId IN (SELECT value FROM json_each(?))", list);
  if (removesPrimary) electPrimary(connection);
}

void WorkingSetSelectedItem::clear(Connection& connection) {
  // Without a primary, deleting the rows elects none (see remove).
  connection.execute("UPDATE \"itemSelection\" SET isPrimary = 0 WHERE isPrimary = 1");
  deleteAllRows(connection, "itemSelection");
}

std::vector<WorkingSetSelectedItem> WorkingSetSelectedItem::inOrder(Connection& connection) {
  return Select<WorkingSetSelectedItem>::all().orderBy("\"position\" ASC").fetchAll(connection);
}

// -- Snapshot and restore -------------------------------------------------------

// The selection stays in its table while the working set is rebuilt: only
// the rows of photos that left it are deleted afterwards, so a rebuild
// writes what it changes, not the whole selection (100,000 rows deleted and
// written again for every filter, with all of them selected).
std::optional<OldPrimaryInfo> WorkingSetSelectedItemSnapshot::take(Connection& connection) {
  auto oldPrimary = connection.fetchOne<OldPrimaryInfo>(
      "SELECT \"itemSelection\".projectItemId AS projectItemId, \"itemSet\".position AS setPosition,\n"
      "  \"itemSelection\".position AS selectionPosition\n"
      "FROM \"itemSelection\" JOIN \"itemSet\" ON \"itemSet\".projectItemId = \"itemSelection\".projectItemId\n"
      "WHERE \"itemSelection\".isPrimary = 1 LIMIT 1");
  connection.execute("DELETE FROM \"itemSet\"");
  return oldPrimary;
}

namespace {

bool isInSet(Connection& connection, std::int64_t id) {
  return fetchId(connection, "SELECT 1 FROM \"itemSet\" WHERE projectItemId = ?", id).has_value();
}

// Deletes the selected photos that are not in the working set. A primary
// among them hands over to the first that stays in selection order (as the
// selection put back in that order would elect it): its flag is cleared
// first, so the deletion elects nobody on the way.
void keepSelectionInSet(Connection& connection) {
  const auto primary = connection.fetchOne<std::int64_t>(
      "SELECT projectItemId FROM \"itemSelection\" WHERE isPrimary = 1 LIMIT 1");
  const bool primaryLeaves = primary && !isInSet(connection, *primary);
  if (primaryLeaves) connection.execute("UPDATE \"itemSelection\" SET isPrimary = 0 WHERE isPrimary = 1");
  connection.execute(
      "DELETE FROM \"itemSelection\"\n"
      "WHERE NOT EXISTS (SELECT 1 FROM \"itemSet\" WHERE \"itemSet\".projectItemId = \"itemSelection\".projectItemId)");
  // Elected as the selection's triggers would, so not while the undo engine
  // replays either.
  if (!primary || primaryLeaves) {
    connection.execute(
        "UPDATE \"itemSelection\" SET isPrimary = 1 WHERE NOT sqliteundo_isReplaying() AND projectItemId IS (\n"
        "  SELECT projectItemId FROM \"itemSelection\" ORDER BY position LIMIT 1)");
  }
}

}  // namespace

void WorkingSetSelectedItemSnapshot::restore(Connection& connection, const std::optional<OldPrimaryInfo>& oldPrimary,
                                             bool isSameSidebarItem) {
  const bool repairs = oldPrimary && isSameSidebarItem;
  // The old primary left: the selection as it was is displaced below, read
  // before the rows that left are deleted (and only then).
  const bool primaryLeft = repairs && !isInSet(connection, oldPrimary->projectItemId);
  const WorkingSetIds oldSelection =
      primaryLeft ? connection.fetchAll<std::int64_t>("SELECT projectItemId FROM \"itemSelection\" ORDER BY position")
                  : WorkingSetIds();
  keepSelectionInSet(connection);
  if (!repairs) return;

  // Each displaced selection's primary is looked up in the working set by
  // key, newest first; only the one brought back is read whole.
  const auto client = dependency<WorkingSetClient::Key>();
  const std::optional<DisplacedSelection> broughtBack =
      client->displacedSelections.withValue([&](auto& selections) -> std::optional<DisplacedSelection> {
        for (auto entry = selections.rbegin(); entry != selections.rend(); ++entry) {
          if (!isInSet(connection, entry->primaryId)) continue;
          DisplacedSelection taken = std::move(*entry);
          selections.erase(std::prev(entry.base()), selections.end());
          return taken;
        }
        return std::nullopt;
      });

  if (broughtBack) {
    WorkingSetSelectedItem::clear(connection);
    // Its photos still in the working set, in their order.
    connection.execute(
        "INSERT INTO \"itemSelection\" (projectItemId, isPrimary, position)\n"
        "SELECT s.value, 0, ROW_NUMBER() OVER (ORDER BY s.key) - 1 FROM json_each(?) AS s\n"
        "WHERE EXISTS (SELECT 1 FROM \"itemSet\" WHERE \"itemSet\".projectItemId = s.value)\n"
        "ORDER BY s.key",
        jsonIdArray(broughtBack->selectedIds));
    if (isInSet(connection, broughtBack->primaryId)) {
      connection.execute("UPDATE \"itemSelection\" SET isPrimary = 1 WHERE projectItemId = ?", broughtBack->primaryId);
    }
    return;
  }

  if (!primaryLeft) return;
  client->displacedSelections.withValue([&](auto& selections) {
    selections.push_back(DisplacedSelection{oldPrimary->projectItemId, oldSelection});
  });
  if (!connection.fetchOne<std::int64_t>("SELECT 1 FROM \"itemSelection\" LIMIT 1")) {
    auto chosen = fetchId(connection,
                          "SELECT projectItemId FROM \"itemSet\" WHERE position >= ? ORDER BY position ASC LIMIT 1",
                          oldPrimary->setPosition);
    if (!chosen) {
      chosen = connection.fetchOne<std::int64_t>(
          "SELECT projectItemId FROM \"itemSet\" ORDER BY position DESC LIMIT 1");
    }
    if (!chosen) return;
    const auto position = fetchId(connection, "SELECT position FROM \"itemSet\" WHERE projectItemId = ?", *chosen);
    connection.execute("INSERT INTO \"itemSelection\" (projectItemId, isPrimary, position) VALUES (?, 0, ?)", *chosen,
                       position.value_or(0));
    return;
  }
  auto next = fetchId(connection,
                      "SELECT projectItemId FROM \"itemSelection\" WHERE position > ? ORDER BY position ASC LIMIT 1",
                      oldPrimary->selectionPosition);
  if (!next) {
    next = connection.fetchOne<std::int64_t>("SELECT projectItemId FROM \"itemSelection\" ORDER BY position ASC LIMIT 1");
  }
  if (!next) return;
  connection.execute("UPDATE \"itemSelection\" SET isPrimary = 1 WHERE projectItemId = ?", *next);
}

// -- Scope conditions for other tables ---------------------------------------------

std::string projectItemInWorkingSetScope(WorkingSetScope scope, std::string_view idColumn) {
  return "EXISTS (SELECT 1 FROM \"itemSet\" WHERE " + WorkingSetItem::inScope(scope).text +
         " AND \"itemSet\".\"projectItemId\" IS " + std::string(idColumn) + ")";
}

std::string projectImageInWorkingSetScope(WorkingSetScope scope, std::string_view projectItemIdColumn) {
  return projectItemInWorkingSetScope(scope, projectItemIdColumn);
}

std::string projectGroupItemInWorkingSetScope(WorkingSetScope scope, std::string_view projectItemIdColumn) {
  return projectItemInWorkingSetScope(scope, projectItemIdColumn);
}

std::string projectEditInWorkingSetScope(WorkingSetScope scope, std::string_view projectImageIdColumn) {
  return "EXISTS (SELECT 1 FROM \"projectItems\" AS \"scopedItems\" WHERE " +
         projectItemInWorkingSetScope(scope, "\"scopedItems\".\"id\"") +
         " AND \"scopedItems\".\"primaryImageId\" IS " + std::string(projectImageIdColumn) + ")";
}

}  // namespace pelora
