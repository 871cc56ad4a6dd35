// The records of the working set (`itemSet`, `itemSetContext`) and of the
// persistent selection (`itemSelection`), and the statements that rebuild the
// working set and write the selection. Everything here runs inside the
// caller's write transaction and opens none of its own; the first database
// error is thrown unchanged.
//
// The selection keeps one primary row through the temporary triggers of
// WorkingSetTables.h: a row inserted into a selection without a primary
// becomes primary, setting `isPrimary` on a row moves the primary to it, and
// deleting the primary hands it to the selected photo first in the working
// set. The writes below rely on them; only the two that delete many rows
// clear `isPrimary` first and elect the new primary once themselves. Each
// write reads and writes by key or by position index: its work follows the
// rows it changes, not the size of the selection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Coding.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/Browsing/Ratings.h"

namespace pelora {

class Connection;
struct WorkingSetContext;

// Which photos an action applies to: the working set, its selected photos or
// the primary photo.
enum class WorkingSetScope { all, selected, primary };
PELORA_ENUM_TEXTS(WorkingSetScope, {all, "all"}, {selected, "selected"}, {primary, "primary"})

// An ordered list of photo ids without repeats.
using WorkingSetIds = std::vector<std::int64_t>;

// One photo of the working set, at its display position.
struct WorkingSetItem {
  std::int64_t projectItemId = 0;
  std::int64_t position = 0;
  // The rating text ("-1" ... "5") when grouped by rating; else absent.
  std::optional<std::string> groupKey;

  static constexpr std::string_view tableName = "itemSet";
  // A template, as PELORA_FIELDS makes field lists: only the units that read
  // or write the table build its column descriptors.
  template <class R = WorkingSetItem>
  static constexpr auto tableColumns() {
    return std::tuple{column("projectItemId", &R::projectItemId).primaryKey(), column("position", &R::position),
                      column("groupKey", &R::groupKey)};
  }
  bool operator==(const WorkingSetItem&) const = default;

  // A condition on an `itemSet` row (the table named "itemSet" in the
  // statement): true for `all`; for `selected` and `primary` its photo is in
  // the selection, or is its primary.
  static SQLFragment inScope(WorkingSetScope scope);

  // Rebuilds the working set from `query` (its photos, once each, in its
  // order), carrying the selection over. Reads and updates the sidebar item
  // of the last population in the `WorkingSetClient` in effect; a changed
  // sidebar item forgets the displaced selections first.
  static void populate(Connection& connection, const ProjectFilterQuery& query);
  // Rebuilds the working set with `ids`, what `query` gave when it was read
  // (in its order), as `populate` does otherwise. The set is then the value
  // its observer follows even when the project changed since (a change
  // undone and redone in between is seen by the observer as no change at
  // all); ids of photos deleted since are left out.
  static void populate(Connection& connection, const ProjectFilterQuery& query, const WorkingSetIds& ids);
  // Rebuilds from `statement`, which yields one column of photo ids in the
  // wanted order (values bound from `arguments`).
  static void populateFromStatement(Connection& connection, std::string_view statement,
                                    const StatementArguments& arguments, const WorkingSetContext& context,
                                    bool isSameSidebarItem = true);
  // Rebuilds from explicit ids, in their order; a repeated id fails.
  static void populateFromIds(Connection& connection, const WorkingSetIds& ids, const WorkingSetContext& context);
  // Sets every `groupKey` to its photo's rating text when grouped by rating;
  // does nothing when not grouped.
  static void assignGroupKeys(Connection& connection, std::optional<WorkingSetGrouping> grouping);

  // The working set in display order.
  static std::vector<WorkingSetItem> inOrder(Connection& connection);
};

// The one row (id 1) that says what produced the working set.
struct WorkingSetContext {
  std::int64_t id = 1;
  SidebarItemID sidebarItemId{};
  WorkingSetSort sortOrder = WorkingSetSort::originalDateTime;
  bool sortInvert = false;
  std::optional<WorkingSetGrouping> grouping;

  static constexpr std::string_view tableName = "itemSetContext";
  template <class R = WorkingSetContext>
  static constexpr auto tableColumns() {
    return std::tuple{column("id", &R::id).primaryKey(), column("sidebarItemId", &R::sidebarItemId).json(),
                      column("sortOrder", &R::sortOrder).json(), column("sortInvert", &R::sortInvert),
                      column("grouping", &R::grouping)};
  }
  bool operator==(const WorkingSetContext&) const = default;

  // The insert form: the same columns, the id optional.
  struct Draft {
    std::optional<std::int64_t> id;
    SidebarItemID sidebarItemId{};
    WorkingSetSort sortOrder = WorkingSetSort::originalDateTime;
    bool sortInvert = false;
    std::optional<WorkingSetGrouping> grouping;

    static constexpr std::string_view tableName = "itemSetContext";
    template <class R = Draft>
    static constexpr auto tableColumns() {
      return std::tuple{column("id", &R::id).primaryKey(), column("sidebarItemId", &R::sidebarItemId).json(),
                        column("sortOrder", &R::sortOrder).json(), column("sortInvert", &R::sortInvert),
                        column("grouping", &R::grouping)};
    }
    bool operator==(const Draft&) const = default;
  };

  // The group of an `itemSet` row: the photo's rating, when grouped by it.
  struct GroupKey {
    XMPRating rating = XMPRating::zero;

    // The key of a stored `groupKey` text under `grouping`: a decimal integer
    // (optional sign, ASCII digits only, within 64 bits) naming an XMP
    // rating. Absent when not grouped, without text, or for any other text.
    static std::optional<GroupKey> parse(const std::optional<std::string>& text,
                                         std::optional<WorkingSetGrouping> grouping);
    bool operator==(const GroupKey&) const = default;
  };

  // All photos, by capture time, not inverted, not grouped: the row the
  // tables start with.
  static const WorkingSetContext defaultValue;

  // The context row (id 1), if any.
  static std::optional<WorkingSetContext> fetch(Connection& connection);
};

// One selected photo. `position` orders the selection; at most one row is
// primary.
struct WorkingSetSelectedItem {
  std::int64_t projectItemId = 0;
  bool isPrimary = false;
  std::int64_t position = 0;

  static constexpr std::string_view tableName = "itemSelection";
  template <class R = WorkingSetSelectedItem>
  static constexpr auto tableColumns() {
    return std::tuple{column("projectItemId", &R::projectItemId).primaryKey(),
                      column("isPrimary", &R::isPrimary).defaulted(), column("position", &R::position)};
  }
  bool operator==(const WorkingSetSelectedItem&) const = default;

  // The selection becomes `ids` at positions 0, 1, 2 ...; `primary` is made
  // primary when it is among them, else the first id is. No id is checked
  // against the working set.
  static void replaceAll(Connection& connection, const WorkingSetIds& ids, std::optional<std::int64_t> primary);
  // The selection becomes the first photo of the working set (or nothing).
  static void selectFirstItem(Connection& connection);
  // Adds, after the selection and in the given order, those of `ids` that are
  // in the working set and not selected yet.
  static void append(Connection& connection, const WorkingSetIds& ids);
  // Adds, after the selection, the photos of the working set at positions
  // `from` to `through` that are not selected yet, in working-set order.
  static void appendRange(Connection& connection, std::int64_t from, std::int64_t through);
  // Whether `id` is selected: one look-up by key.
  static bool contains(Connection& connection, std::int64_t id);
  // The largest selection position; -1 without a selection.
  static std::int64_t lastPosition(Connection& connection);
  // Adds `id` if it is in the working set, then makes it primary if selected.
  static void makePrimary(Connection& connection, std::optional<std::int64_t> id);
  // Selects every photo of the working set; the selection order becomes the
  // working-set order. Selected photos outside the working set stay selected,
  // after the working set, in their old order.
  static void selectAllItems(Connection& connection);
  // Removes `ids` from the selection; when the primary is among them, the
  // selected photo that stays and comes first in the working set becomes
  // primary.
  static void remove(Connection& connection, const WorkingSetIds& ids);
  // Deletes every row.
  static void clear(Connection& connection);

  // The selection in selection order.
  static std::vector<WorkingSetSelectedItem> inOrder(Connection& connection);
};

// Where the primary photo was before a rebuild of the working set.
struct OldPrimaryInfo {
  std::int64_t projectItemId = 0;
  std::int64_t setPosition = 0;        // in the old working set
  std::int64_t selectionPosition = 0;  // in the old selection

  template <class R = OldPrimaryInfo>
  static constexpr auto tableColumns() {
    return std::tuple{column("projectItemId", &R::projectItemId), column("setPosition", &R::setPosition),
                      column("selectionPosition", &R::selectionPosition)};
  }
  bool operator==(const OldPrimaryInfo&) const = default;
};

// The selection across a rebuild of the working set. It stays in its table
// meanwhile; afterwards only the rows of photos that left the working set
// are deleted, so a rebuild writes what it changes.
struct WorkingSetSelectedItemSnapshot {
  // Answers the old primary, when it was in the working set, then empties
  // the working set.
  static std::optional<OldPrimaryInfo> take(Connection& connection);

  // After the working set was rebuilt: deletes the selected photos that are
  // not in it (a primary among them hands over to the first that stays, in
  // selection order), then, for the same sidebar item, repairs a primary
  // that left: a displaced selection whose primary is back is restored,
  // else the next surviving selected photo, or the photo now at the old
  // primary's place, becomes primary.
  static void restore(Connection& connection, const std::optional<OldPrimaryInfo>& oldPrimary,
                      bool isSameSidebarItem);
};

// Restrictions of other tables' rows to a scope of the working set, given
// the column that names the photo (or, for edits, the image). The same
// conditions serve queries that outer-join the table: a missing joined row
// (NULL) never matches a working-set row, and an edit condition then matches
// photos of the scope without a primary image.
std::string projectItemInWorkingSetScope(WorkingSetScope scope,
                                         std::string_view idColumn = "\"projectItems\".\"id\"");
std::string projectImageInWorkingSetScope(WorkingSetScope scope,
                                          std::string_view projectItemIdColumn = "\"projectImages\".\"projectItemId\"");
std::string projectGroupItemInWorkingSetScope(
    WorkingSetScope scope, std::string_view projectItemIdColumn = "\"projectGroupsItems\".\"projectItemId\"");
std::string projectEditInWorkingSetScope(WorkingSetScope scope,
                                         std::string_view projectImageIdColumn = "\"projectEdits\".\"projectImageId\"");

}  // namespace pelora

template <>
struct std::hash<pelora::WorkingSetContext::GroupKey> {
  std::size_t operator()(const pelora::WorkingSetContext::GroupKey& key) const noexcept {
    // One case: its index, combined with the rating's raw value.
    return std::hash<int>{}(static_cast<int>(key.rating)) * 31u;
  }
};
