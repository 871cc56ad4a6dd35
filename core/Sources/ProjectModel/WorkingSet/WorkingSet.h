// The read side of the working set (observed fetch keys), the state that
// populations share (`WorkingSetClient`), and the operations through which
// user actions change the selection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Coding/Frozen.h"
#include "Concurrency/LockIsolated.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora {

class Connection;
struct WorkingSetSelection;
struct WorkingSetSelectionValue;

// A selection that a population pushed out of view, kept so that it comes
// back when the view is undone.
struct DisplacedSelection {
  std::int64_t primaryId = 0;
  WorkingSetIds selectedIds;  // in selection order
  bool operator==(const DisplacedSelection&) const = default;
};

// What the populations of one project window remember between them: the
// sidebar item of the last population and the selections they displaced
// (oldest first). Each field has its own lock. One client per project window:
// the window installs its own in its dependency scope, so populations in one
// project never touch another's state.
class WorkingSetClient {
 public:
  LockIsolated<std::optional<SidebarItemID>> lastPopulatedSidebarItemId;
  LockIsolated<std::vector<DisplacedSelection>> displacedSelections;

  void forgetDisplacedSelections() {
    displacedSelections.withValue([](auto& selections) { selections.clear(); });
  }

  // The registry key `workingSetClient`; every value is a fresh client.
  struct Key {
    using Value = std::shared_ptr<WorkingSetClient>;
    static constexpr std::string_view dependencyName = "workingSetClient";
    static Value liveValue() { return std::make_shared<WorkingSetClient>(); }
    static Value testValue() { return std::make_shared<WorkingSetClient>(); }
    static Value previewValue() { return std::make_shared<WorkingSetClient>(); }
  };
};

// The working set and the selection, observed. Also the namespace of the
// working-set operations below.
struct WorkingSet {
  // The ids are shared by the copies of a value, never copied with it: each
  // menu item and view that reads the working set on the main thread holds
  // one, and there are 100,000 ids in a large project.
  struct Value {
    Frozen<WorkingSetIds> allIds;       // working-set order
    Frozen<WorkingSetIds> selectedIds;  // selection order; may hold photos outside the working set
    std::optional<std::int64_t> primaryId;

    // An absent primary becomes the first selected id, so the primary is
    // absent exactly when nothing is selected.
    Value(Frozen<WorkingSetIds> allIds = {}, Frozen<WorkingSetIds> selectedIds = {},
          std::optional<std::int64_t> primaryId = {});

    WorkingSetIds primaryIds() const;
    WorkingSetIds ids(WorkingSetScope scope) const;
    WorkingSetSelectionValue selection() const;
    bool operator==(const Value&) const = default;

    static const Value empty;
  };

  Value fetch(Connection& connection) const;
  bool operator==(const WorkingSet&) const = default;

  // Operations: each runs inside the caller's write and first forgets the
  // displaced selections of the `WorkingSetClient` in effect (except where
  // said).
  static void setSelection(Connection& connection, const WorkingSetIds& ids, std::optional<std::int64_t> primary);
  static void selectFirst(Connection& connection);
  static void selectAll(Connection& connection);
  static void appendToSelection(Connection& connection, const WorkingSetIds& ids);
  static void removeFromSelection(Connection& connection, const WorkingSetIds& ids);
  static void setPrimary(Connection& connection, std::optional<std::int64_t> id);
  static void clearSelection(Connection& connection);
  // One already selected id becomes primary; otherwise the ids are appended.
  static void addToSelection(Connection& connection, const WorkingSetIds& ids);
  // Range selection from the primary towards the clicked ids, in the order of
  // `candidates` (the working set when absent); the primary stays.
  static void extendSelection(Connection& connection, const WorkingSetIds& ids,
                              const std::optional<WorkingSetIds>& candidates = std::nullopt);
  static void selectNext(Connection& connection, const std::optional<WorkingSetIds>& candidates = std::nullopt);
  static void selectPrevious(Connection& connection, const std::optional<WorkingSetIds>& candidates = std::nullopt);
  // After rating the primary in a grouped working set: selects the next photo
  // after it (wrapping) that is not selected. Forgets the displaced
  // selections only when it writes.
  static void selectNextUnselected(Connection& connection);
  // Selects the first photo when `value` has no primary, in a write of its
  // own on the default database; errors are reported, never thrown.
  static void ensurePrimary(const Value& value);

 private:
  static void moveSelection(Connection& connection, const std::optional<WorkingSetIds>& candidates, bool forward);
  static void moveSelectionWithin(Connection& connection, const WorkingSetIds& candidates, bool forward);
};

// The selection alone, with the same primary rule as `WorkingSet::Value`.
// Its ids are shared by its copies, as the working set's are.
struct WorkingSetSelectionValue {
  Frozen<WorkingSetIds> selectedIds;
  std::optional<std::int64_t> primaryId;

  WorkingSetSelectionValue(Frozen<WorkingSetIds> selectedIds = {}, std::optional<std::int64_t> primaryId = {});
  WorkingSetIds primaryIds() const;
  bool operator==(const WorkingSetSelectionValue&) const = default;
  static const WorkingSetSelectionValue empty;
};

// The selection, observed. It reads `itemSelection` alone, so it re-runs
// after writes to that table, not after those that only change `itemSet`.
struct WorkingSetSelection {
  using Value = WorkingSetSelectionValue;
  Value fetch(Connection& connection) const;
  bool operator==(const WorkingSetSelection&) const = default;
};

// The ids of the working set in a scope, in working-set order.
struct WorkingSetIDs {
  using Value = WorkingSetIds;
  WorkingSetScope scope = WorkingSetScope::all;
  Value fetch(Connection& connection) const;
  bool operator==(const WorkingSetIDs&) const = default;
};

// The number of working-set photos in a scope.
struct WorkingSetCount {
  using Value = std::int64_t;
  WorkingSetScope scope = WorkingSetScope::all;
  Value fetch(Connection& connection) const;
  bool operator==(const WorkingSetCount&) const = default;
};

// Declared beside the working-set types; it has no values.
enum class WorkingItem {};

}  // namespace pelora

template <>
struct std::hash<pelora::WorkingSet> {
  std::size_t operator()(const pelora::WorkingSet&) const noexcept { return 0; }
};
template <>
struct std::hash<pelora::WorkingSetSelection> {
  std::size_t operator()(const pelora::WorkingSetSelection&) const noexcept { return 1; }
};
template <>
struct std::hash<pelora::WorkingSetIDs> {
  std::size_t operator()(const pelora::WorkingSetIDs& key) const noexcept {
    return 2 + static_cast<std::size_t>(key.scope);
  }
};
template <>
struct std::hash<pelora::WorkingSetCount> {
  std::size_t operator()(const pelora::WorkingSetCount& key) const noexcept {
    return 8 + static_cast<std::size_t>(key.scope);
  }
};
