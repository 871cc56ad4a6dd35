// A project's looks as the looks column and the photo editor's look buttons
// list them: first the looks bound to number keys, in key order, then the
// others in the order the photographer arranged them (`position`, then name).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DatabaseTables/TableColumns.h"
#include "LookDocument/LookDocument.h"
#include "ProjectModel/Editing/ComponentFields.h"
#include "ProjectModel/Editing/EditVersion.h"

namespace pelora {

class Connection;

// The columns of one `projectLooks` row that a look list needs, in this
// order. A row shape only: it is selected, never written.
struct LookListItemSelection {
  std::int64_t id = 0;
  std::optional<std::string> name;
  LookComponentFields lookComponentFields;
  std::optional<LookShortcut> shortcut;

  static constexpr std::string_view tableName = "projectLooks";
  static constexpr auto tableColumns() {
    using R = LookListItemSelection;
    return std::tuple{column("id", &R::id), column("name", &R::name),
                      columnGroup("lookComponentFields", &R::lookComponentFields), column("shortcut", &R::shortcut)};
  }
  bool operator==(const LookListItemSelection&) const = default;
};

// The stable document identifier of a look row: the UUID whose text is
// "00000000-0000-000" + ("0" for id >= 0, "1" below) + "-" + |id| as 16 hex
// digits with a "-" after the fourth. Every int64 (the smallest included)
// has its own identifier.
UUID lookDocumentId(std::int64_t lookId);

// One look as a list shows it.
struct LookListItem {
  std::int64_t lookId = 0;
  std::optional<LookShortcut> shortcut;
  LookDocument document;

  LookListItem(std::int64_t lookId, std::optional<LookShortcut> shortcut, LookDocument document)
      : lookId(lookId), shortcut(shortcut), document(std::move(document)) {}
  // The row's look resolved (absent formations and graph take their
  // defaults) into a document named as the row and identified by its id.
  explicit LookListItem(const LookListItemSelection& selection);

  // The name to display: the document's, or "Untitled".
  std::string name() const;

  bool operator==(const LookListItem&) const = default;
};

// The order of items by shortcut (one first). Items without a shortcut are
// not ordered against any item: `isShortcutBefore` is false for them and
// `isShortcutBeforeOrTied` true. This is not a strict weak order over such
// items, so it is offered by name and never as operator<.
bool isShortcutBefore(const LookListItem& a, const LookListItem& b);
bool isShortcutBeforeOrTied(const LookListItem& a, const LookListItem& b);

// The first item, in list order, bound to `shortcut` / with `lookId`.
const LookListItem* item(const std::vector<LookListItem>& items, LookShortcut shortcut);
const LookListItem* item(const std::vector<LookListItem>& items, std::int64_t lookId);

// The observed request of one project's looks list. It reads `projectLooks`
// only, so observers re-run after every committed change of that table, once
// per transaction.
struct LooksList {
  std::int64_t projectId = 0;

  struct Value {
    std::vector<LookListItem> items;      // no shortcut; position, then name
    std::vector<LookListItem> shortcuts;  // by shortcut, one first

    // Both lists empty: what observers hold until the first fetch delivers.
    static const Value empty;
    // The shortcut looks followed by the others.
    std::vector<LookListItem> allItems() const;
    bool operator==(const Value&) const = default;
  };

  // One statement; a row that does not read fails the whole fetch.
  Value fetch(Connection& connection) const;
  bool operator==(const LooksList&) const = default;
};

}  // namespace pelora

template <>
struct std::hash<pelora::LooksList> {
  std::size_t operator()(const pelora::LooksList& request) const noexcept {
    return std::hash<std::int64_t>{}(request.projectId);
  }
};
