// The grid's picture of its data at one moment: the working-set items, the
// selection and the primary photo, with flags that say what changed since
// the picture before, so whoever shows the grid redoes only that.
#pragma once

#include <cstdint>
#include <optional>

#include "PhotoGridFeature/WorkingSetItems.h"

namespace pelora {

struct MergedSnapshot {
  // Whether the new items update the old list or replace it.
  enum class ContentChange { incremental, reset };

  WorkingSetItems::Value items;
  WorkingSetIds selectedIds;  // selection order
  std::optional<std::int64_t> primaryId;
  bool itemsChanged = false;      // the groups or their ids
  bool selectionChanged = false;  // the selected ids or their order
  bool primaryChanged = false;
  // `reset` when the sidebar item, the sort order or its direction changed.
  ContentChange contentChange = ContentChange::reset;
  // The list switched between grouped and ungrouped.
  bool groupingChanged = false;

  MergedSnapshot() = default;
  // The snapshot after `previous` for the new values.
  MergedSnapshot(const MergedSnapshot& previous, WorkingSetItems::Value items, WorkingSetIds selectedIds,
                 std::optional<std::int64_t> primaryId);

  // The snapshot after `previous` when only the selection may have changed:
  // the same as the constructor given `previous`'s own items, which are
  // moved along instead of copied (a working set can hold 100,000 photos).
  static MergedSnapshot selectionChange(MergedSnapshot previous, WorkingSetIds selectedIds,
                                        std::optional<std::int64_t> primaryId);

  // Grouped: more than one group, or one group with a key.
  static bool isGrouped(const std::vector<WorkingSetItems::Group>& groups);

  // Empty items, nothing selected, nothing changed, `reset`.
  static const MergedSnapshot initial;

  bool operator==(const MergedSnapshot&) const = default;
};

}  // namespace pelora
