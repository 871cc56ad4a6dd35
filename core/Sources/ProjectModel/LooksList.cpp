/*
 * Turns a project's look rows into list items and splits them by whether a shortcut is set.
 * LooksList::fetch reads the rows in display order, and each becomes a LookListItem whose document
 * gets its identifier from lookDocumentId and its missing parts from defaults. The comparison and
 * search functions then work on those items in memory, without the database.
 */
#include "ProjectModel/LooksList.h"

#include <algorithm>
#include <cstdio>

#include "Database/Connection.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {

UUID lookDocumentId(std::int64_t lookId) {
  // The magnitude is taken unsigned, so the smallest int64 has one too.
  std::uint64_t magnitude =
      lookId < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(lookId) : static_cast<std::uint64_t>(lookId);
  // Sixteen hex digits and the terminating zero.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(magnitude));
  // The sign has its own digit, so 5 and -5 differ: -5 gives
  // "00000000-0000-0001-0000-000000000005", and 5 the same with "0000" as third group.
  std::string text = "00000000-0000-000";
  text += lookId < 0 ? '1' : '0';
  text += '-';
  text.append(digits, 4);
  text += '-';
  text.append(digits + 4, 12);
  // The text has 36 characters in the 8-4-4-4-12 layout whatever the id, so the parse yields a
  // value to dereference.
  return *UUID::fromString(text);
}

namespace {

ResolvedLook resolvedLook(const LookComponentFields& fields) {
  ResolvedLook look;
  look.formationType = fields.formationType;
  look.formations = fields.formations.value_or(EditFormations::defaultValue());
  look.graph = fields.graph.value_or(IntermediateGraph::defaultValue());
  return look;
}

}  // namespace

LookListItem::LookListItem(const LookListItemSelection& selection)
    : lookId(selection.id),
      shortcut(selection.shortcut),
      document(lookDocumentId(selection.id), selection.name, resolvedLook(selection.lookComponentFields)) {}

std::string LookListItem::name() const { return document.name.value_or("Untitled"); }

bool isShortcutBefore(const LookListItem& a, const LookListItem& b) {
  return a.shortcut && b.shortcut && static_cast<int>(*a.shortcut) < static_cast<int>(*b.shortcut);
}

// The exact negation of isShortcutBefore with its arguments swapped; change both together.
bool isShortcutBeforeOrTied(const LookListItem& a, const LookListItem& b) {
  return !a.shortcut || !b.shortcut || static_cast<int>(*a.shortcut) <= static_cast<int>(*b.shortcut);
}

// The pointer refers into `items` and is good only while that vector lives unchanged; an item
// without a shortcut never matches.
const LookListItem* item(const std::vector<LookListItem>& items, LookShortcut shortcut) {
  auto found = std::find_if(items.begin(), items.end(), [&](const LookListItem& i) { return i.shortcut == shortcut; });
  return found == items.end() ? nullptr : &*found;
}

const LookListItem* item(const std::vector<LookListItem>& items, std::int64_t lookId) {
  auto found = std::find_if(items.begin(), items.end(), [&](const LookListItem& i) { return i.lookId == lookId; });
  return found == items.end() ? nullptr : &*found;
}

const LooksList::Value LooksList::Value::empty{};

std::vector<LookListItem> LooksList::Value::allItems() const {
  std::vector<LookListItem> all = shortcuts;
  all.insert(all.end(), items.begin(), items.end());
  return all;
}

LooksList::Value LooksList::fetch(Connection& connection) const {
  // SQLite sorts NULL first, so at equal positions an unnamed look precedes the named ones.
  auto rows = Select<LookListItemSelection>::all()
                  .where(R"("projectId" = ?)", projectId)
                  .orderBy(R"("position" ASC, "name" ASC)")
                  .fetchAll(connection);
  Value value;
  // Only rows with a shortcut enter `shortcuts`, which lets the sort below dereference it
  // unchecked; `items` keeps the query's order.
  for (const auto& row : rows) (row.shortcut ? value.shortcuts : value.items).emplace_back(row);
  // Shortcuts are unique, so ordering by the raw key is a total order here.
  std::stable_sort(value.shortcuts.begin(), value.shortcuts.end(),
                   [](const LookListItem& a, const LookListItem& b) { return static_cast<int>(*a.shortcut) < static_cast<int>(*b.shortcut); });
  return value;
}

}  // namespace pelora
